// The plug-in's collections observed from other processes: a viewer that takes the
// events (the queue tests' peer), processes that hold a transfer file open or are in the
// middle of their own hand-over, and the lumora-queue tool reading what was written.

#include "plugin/PageScanner.h"
#include "plugin/tests/PluginTestSupport.h"

#include "qelcom1/QelCom1.h"
#include "qelcom1/TransferNames.h"

#include "platform/com/ComPtr.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using lumora::testing::ChildProcess;
using plugintest::addressesInFile;
using plugintest::makeHost;
using plugintest::picture;
using plugintest::transferFolder;

namespace {

using Events = std::vector<std::pair<int, int>>;

// The queue tests' peer as a viewer that is ready for every event: it registers a
// thumbnail view and a viewer view, and prints "event C S" for each event it receives.
struct ReadyViewer {
    ReadyViewer()
        : process(lumora::testing::builtFile("QueuePeer").string(), { "consumer", "1" })
    {
        EXPECT_TRUE(process.waitForOutput("ready"));
    }

    Events events()
    {
        Events seen;
        std::istringstream lines(process.output());
        std::string word;
        while (lines >> word) {
            if (word == "event") {
                int collectorId = 0, sequence = 0;
                lines >> collectorId >> sequence;
                seen.emplace_back(collectorId, sequence);
            }
        }
        return seen;
    }

    bool waitForEvents(std::size_t count)
    {
        return lumora::testing::waitFor([&] { return events().size() >= count; });
    }

    ChildProcess process;
};

void collect(PageScanner& scanner, const std::string& description)
{
    auto host = makeHost(description);
    ASSERT_TRUE(host);
    scanner.Connect(host->browser());
    scanner.CollectPage();
    scanner.Disconnect();
}

std::string page(const std::string& content)
{
    return "document url=http://a.test/\n" + content;
}

// Uses up `count` sequence numbers with a document without pictures.
void skipDocuments(PageScanner& scanner, int count)
{
    auto host = makeHost(page(""));
    ASSERT_TRUE(host);
    CComPtr<IDispatch> dispatch;
    host->browser()->get_Document(&dispatch);
    CComQIPtr<IHTMLDocument2> document(dispatch.p);
    for (int i = 0; i < count; ++i)
        scanner.CollectDocument(document);
}

class PluginProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugintest::setCollectingOptions();
        std::filesystem::create_directories(transferFolder());
    }
};

} // namespace

TEST_F(PluginProcessTest, completedPageReachesTheViewerAndReadsBackWithTheTool)
{
    ReadyViewer viewer;
    auto host = makeHost(
        page(picture("http://a.test/top.png") + "frame url=f0 {\n" + picture("http://a.test/0.png")
            + "}\nframe url=f1 {\n" + picture("http://a.test/1.png") + "}\nframe url=f2 {\n"
            + picture("http://a.test/2.png") + picture("http://a.test/2b.png") + "}\n"));
    ASSERT_TRUE(host);
    PageScanner scanner;
    scanner.Connect(host->browser());

    host->completePage();

    ASSERT_TRUE(viewer.waitForEvents(4));
    EXPECT_EQ(viewer.events(), (Events { { 1, 0 }, { 1, 1 }, { 1, 2 }, { 1, 3 } }));
    EXPECT_EQ(ComIsThereImages(), 0);
    ChildProcess tool(lumora::testing::builtFile("lumora-queue").string(), { "show", "12.tmp" });
    EXPECT_EQ(tool.wait(), 0);
    EXPECT_EQ(tool.output(),
        transferFolder() + "12.tmp: 2 addresses\nhttp://a.test/2.png\nhttp://a.test/2b.png\n");
}

TEST_F(PluginProcessTest, fileHeldOpenElsewhereMakesTheSequenceAdvance)
{
    lumora::testing::writeFile(transferFolder() + "10.tmp", "held");
    ChildProcess holder(
        lumora::testing::builtFile("PluginPeer").string(), { "open", transferFolder() + "10.tmp" });
    ASSERT_TRUE(holder.waitForOutput("holding"));
    ReadyViewer viewer;
    PageScanner scanner;

    collect(scanner, page(picture("http://a.test/first.png")));
    collect(scanner, page(picture("http://a.test/second.png")));

    ASSERT_TRUE(viewer.waitForEvents(2));
    EXPECT_EQ(viewer.events(), (Events { { 1, 1 }, { 1, 2 } }));
    EXPECT_EQ(lumora::testing::readFile(transferFolder() + "10.tmp"), "held");
    EXPECT_EQ(addressesInFile(transferFolder() + "11.tmp"),
        std::vector<std::string> { "http://a.test/first.png" });
    EXPECT_EQ(addressesInFile(transferFolder() + "12.tmp"),
        std::vector<std::string> { "http://a.test/second.png" });
}

TEST_F(PluginProcessTest, fileHandedToTheViewerIsKeptUntilTheViewerTakesIt)
{
    ReadyViewer viewer;
    // Collector 12 at sequence 3 and collector 1 at sequence 23 both name "123.tmp".
    PageScanner first;
    for (int i = 0; i < 10; ++i)
        ComGetID();
    PageScanner twelfth;
    ASSERT_EQ(twelfth.collectorId(), 12);
    skipDocuments(first, 23);
    skipDocuments(twelfth, 3);

    collect(twelfth, page(picture("http://a.test/twelfth.png")));
    ASSERT_TRUE(viewer.waitForEvents(1));
    // The viewer has the event and has not read the file yet: the name is not free.
    collect(first, page(picture("http://a.test/first.png")));
    ASSERT_TRUE(viewer.waitForEvents(2));
    EXPECT_EQ(viewer.events(), (Events { { 12, 3 }, { 1, 24 } }));
    EXPECT_EQ(addressesInFile(transferFolder() + "123.tmp"),
        std::vector<std::string> { "http://a.test/twelfth.png" });

    // Once the viewer has taken the event, a file of that name is a leftover like any other.
    qelcom1::ReleaseTransferName(12, 3);
    skipDocuments(first, 65536 - 2); // from 25 round to 23
    ASSERT_EQ(first.documentSequence(), 23);
    collect(first, page(picture("http://a.test/again.png")));
    ASSERT_TRUE(viewer.waitForEvents(3));
    EXPECT_EQ(viewer.events().back(), std::make_pair(1, 23));
    EXPECT_EQ(addressesInFile(transferFolder() + "123.tmp"),
        std::vector<std::string> { "http://a.test/again.png" });
}

TEST_F(PluginProcessTest, fileOfAnotherCollectorNotYetQueuedIsNeverTouched)
{
    // The other collector has written "10.tmp" and holds the transfer names until its
    // event is queued. This collection waits its full bound for them (about ten
    // seconds), then gives the document up rather than deleting that file.
    const std::string file = transferFolder() + "10.tmp";
    ChildProcess other(lumora::testing::builtFile("PluginPeer").string(), { "names", file });
    ASSERT_TRUE(other.waitForOutput("holding"));
    PageScanner scanner;

    collect(scanner, page(picture("http://a.test/p.png")));

    EXPECT_EQ(lumora::testing::readFile(file), "written, event not yet queued");
    EXPECT_EQ(ComIsThereImages(), 0);
    EXPECT_EQ(scanner.documentSequence(), 1);
}

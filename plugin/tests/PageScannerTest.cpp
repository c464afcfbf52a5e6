/*
 * Drives a scanner through the events of a scripted browser host and checks which completed
 * documents start a collection, which documents the walk then reaches, and how the scanner behaves
 * as an event sink. A typical test connects the scanner, lets the host complete a page or a single
 * document, and reads the queued events. Tests of the walk alone call CollectPage directly. The
 * documents' pictures have telling addresses, so an event's address list shows which document it
 * came from. Options, compaction status and visited addresses are shared state outside the
 * scanner.
 */
#include "plugin/PageScanner.h"
#include "plugin/tests/PluginTestSupport.h"

#include "qelcom1/QelCom1.h"

#include "platform/com/ComPtr.h"
#include "platform/com/ComVariant.h"

#include <gtest/gtest.h>

#include <functional>

using plugintest::Collected;
using plugintest::makeHost;
using plugintest::picture;
using plugintest::queuedCollections;

namespace {

using Addresses = std::vector<std::string>;

// Keeps a viewer window open for the whole test, since automatic collection is refused without one
// unless a compaction is under way.
class PageScannerTest : public ::testing::Test {
protected:
    void SetUp() override { plugintest::setCollectingOptions(); }

    plugintest::ViewerWindow viewer;
};

// Which documents each queued event carries, by their one picture's address.
std::vector<Addresses> collectedAddresses()
{
    // Drops collector and sequence numbers, for tests where only the order of the documents
    // matters.
    std::vector<Addresses> seen;
    for (const Collected& collected : queuedCollections())
        seen.push_back(collected.addresses);
    return seen;
}

// Three direct frames, the first with a frame of its own inside. Each of the five documents has
// one picture, so a walk that went too deep would show up as an event for inner.png.
const std::string threeFramePage = "document url=http://a.test/\n"
    + picture("http://a.test/top.png") + "frame url=http://a.test/f0.html {\n"
    + picture("http://a.test/f0.png") + "  frame url=http://a.test/f0-inner.html {\n"
    + picture("http://a.test/inner.png") + "  }\n" + "}\n" + "frame url=http://a.test/f1.html {\n"
    + picture("http://a.test/f1.png") + "}\n" + "frame url=http://a.test/f2.html {\n"
    + picture("http://a.test/f2.png") + "}\n";

} // namespace

TEST_F(PageScannerTest, threeFramesAreCollectedAsFourDocumentsInOrder)
{
    auto host = makeHost(threeFramePage);
    ASSERT_TRUE(host);
    PageScanner scanner;
    ASSERT_EQ(scanner.Connect(host->browser()), S_OK);

    host->completePage();

    // Only the top document's event comes at READYSTATE_COMPLETE, so the page is walked
    // once; frames within frames are not visited.
    EXPECT_EQ(queuedCollections(),
        (std::vector<Collected> { { 1, 0, { "http://a.test/f0.png" } },
            { 1, 1, { "http://a.test/f1.png" } }, { 1, 2, { "http://a.test/f2.png" } },
            { 1, 3, { "http://a.test/top.png" } } }));
    // Four documents used 0 to 3; the inner frame took no number.
    EXPECT_EQ(scanner.documentSequence(), 4);
}

namespace {

// NeverOpened creates no window at all, while Closed creates one and closes it before the page
// completes, so a window that once existed must not count as alive.
enum class Viewer { Open, NeverOpened, Closed };

struct GateCase {
    const char* name;
    std::string description;
    Viewer viewer;
    // Changes made on top of the collecting options before the page completes.
    std::function<void(TAG_SAVETHUMBOPTIONS&)> options;
    bool compacting;
    bool collected;
};

void PrintTo(const GateCase& row, std::ostream* out)
{
    *out << row.name;
}

// Not derived from PageScannerTest, whose viewer window is open in every test; here the row
// decides whether there is one.
class AutomaticCollection : public ::testing::TestWithParam<GateCase> {
protected:
    void SetUp() override { plugintest::setCollectingOptions(); }
};

std::string pageAt(const std::string& address, const std::string& extra = "")
{
    // The extra lines go before the document line, where a row can lower the ready state with
    // "ready 3".
    return extra + "document url=\"" + address + "\"\n" + picture("http://a.test/p.png");
}

const auto keep = [](TAG_SAVETHUMBOPTIONS&) {};

} // namespace

TEST_P(AutomaticCollection, collectsOnlyWhenEveryConditionHolds)
{
    const GateCase& row = GetParam();
    // Declared outside the condition so that an opened window stays alive until the page has
    // completed. It stays null for NeverOpened.
    std::unique_ptr<plugintest::ViewerWindow> viewer;
    if (row.viewer != Viewer::NeverOpened)
        viewer = std::make_unique<plugintest::ViewerWindow>();
    if (row.viewer == Viewer::Closed)
        viewer->close();
    row.options(*GetComSaveThumbOptions());
    ComSetCompactStatus(row.compacting);
    auto host = makeHost(row.description);
    ASSERT_TRUE(host);
    PageScanner scanner;
    scanner.Connect(host->browser());

    host->completePage();

    EXPECT_EQ(queuedCollections().size(), row.collected ? 1u : 0u);
}

// The first row meets every condition, and each refused row breaks just one of them, so a refusal
// can be traced to its cause. The last two rows show that the blank address is compared whole and
// with case: "about:Blank" and "about:blank#top" are collected.
INSTANTIATE_TEST_SUITE_P(PageScanner, AutomaticCollection,
    ::testing::Values(
        GateCase { "completePage", pageAt("http://a.test/"), Viewer::Open, keep, false, true },
        GateCase { "readyStateBelowComplete", pageAt("http://a.test/", "ready 3\n"), Viewer::Open,
            keep, false, false },
        GateCase { "autoSaveOff", pageAt("http://a.test/"), Viewer::Open,
            [](TAG_SAVETHUMBOPTIONS& o) { o.StopSavingValue = 1; }, false, false },
        GateCase { "viewerNeverOpened", pageAt("http://a.test/"), Viewer::NeverOpened, keep, false,
            false },
        GateCase { "viewerClosed", pageAt("http://a.test/"), Viewer::Closed, keep, false, false },
        GateCase { "viewerClosedWhileCompacting", pageAt("http://a.test/"), Viewer::Closed, keep,
            true, true },
        GateCase { "aboutBlank", pageAt("about:blank"), Viewer::Open, keep, false, false },
        GateCase {
            "aboutBlankInOtherCase", pageAt("about:Blank"), Viewer::Open, keep, false, true },
        GateCase {
            "aboutBlankWithMore", pageAt("about:blank#top"), Viewer::Open, keep, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

// A late frame's event arrives when the browser is already complete, so it passes the tests like
// the page's own. The walk starts from the browser's page, not from the completed document, which
// is why the top picture is collected a second time too.
TEST_F(PageScannerTest, frameCompletingAfterThePageCollectsTheWholePageAgain)
{
    auto host = makeHost("document url=http://a.test/\n" + picture("http://a.test/top.png")
        + "frame url=http://a.test/late.html {\n" + picture("http://a.test/late.png") + "}\n");
    ASSERT_TRUE(host);
    PageScanner scanner;
    scanner.Connect(host->browser());

    host->completePage();
    ASSERT_EQ(queuedCollections().size(), 2u);
    host->completeDocument("http://a.test/late.html");

    EXPECT_EQ(collectedAddresses(),
        (std::vector<Addresses> { { "http://a.test/late.png" }, { "http://a.test/top.png" },
            { "http://a.test/late.png" }, { "http://a.test/top.png" } }));
}

// The address looked up is that of the completed document, but a new one collects the whole page.
// The first load gives 2 events, the reload 0, the frame's first late completion 2, its second 0
// and the other window 0, which makes 4.
TEST_F(PageScannerTest, ignoringVisitedPagesCollectsEachAddressOnceOnTheMachine)
{
    GetComSaveThumbOptions()->IgnoreValue = 1;
    auto host = makeHost("document url=http://a.test/\n" + picture("http://a.test/top.png")
        + "frame url=http://a.test/late.html {\n" + picture("http://a.test/late.png") + "}\n");
    ASSERT_TRUE(host);
    PageScanner scanner;
    scanner.Connect(host->browser());

    host->completePage(); // the top document's address is new
    host->completePage(); // a reload
    // The frame's address was not listed while the page loaded (its event came before the
    // page was complete), so its first late completion still counts as new.
    host->completeDocument("http://a.test/late.html");
    host->completeDocument("http://a.test/late.html");
    // Another browser window on the same page.
    auto other = makeHost("document url=http://a.test/\n" + picture("http://a.test/top.png"));
    PageScanner otherScanner;
    otherScanner.Connect(other->browser());
    other->completePage();

    EXPECT_EQ(queuedCollections().size(), 4u);
}

// Counterpart of the test above: without IgnoreValue set, the same address is collected on each
// load.
TEST_F(PageScannerTest, everyLoadCollectsWhileVisitedPagesAreCollected)
{
    auto host = makeHost(pageAt("http://a.test/"));
    ASSERT_TRUE(host);
    PageScanner scanner;
    scanner.Connect(host->browser());
    host->completePage();
    host->completePage();
    EXPECT_EQ(queuedCollections().size(), 2u);
}

TEST_F(PageScannerTest, eventWithoutADocumentIsIgnored)
{
    auto host = makeHost(pageAt("http://a.test/"));
    ASSERT_TRUE(host);
    PageScanner scanner;
    scanner.Connect(host->browser());

    // The address alone would pass every test, so only the null document can be the reason that
    // nothing is queued.
    host->fireDocumentComplete(nullptr, u"http://a.test/");
    EXPECT_TRUE(queuedCollections().empty());

    CComPtr<IDispatch> document;
    host->browser()->get_Document(&document);
    // The same event with a document is collected, which shows that the ignored one left nothing
    // behind that blocks it.
    host->fireDocumentComplete(document, u"http://a.test/");
    EXPECT_EQ(queuedCollections().size(), 1u);
}

namespace {

struct WalkCase {
    const char* name;
    std::string description;
    // Sequence numbers are compared as well, so a row also tells which skipped documents used one
    // up.
    std::vector<Collected> expected;
};

void PrintTo(const WalkCase& row, std::ostream* out)
{
    *out << row.name;
}

class PageWalk : public PageScannerTest, public ::testing::WithParamInterface<WalkCase> { };

const std::string topPicture = picture("http://a.test/top.png");

} // namespace

TEST_P(PageWalk, skipsWhatItCannotReach)
{
    auto host = makeHost(GetParam().description);
    ASSERT_TRUE(host);
    PageScanner scanner;
    scanner.Connect(host->browser());
    // Called directly, so the conditions for automatic collection play no part and only the walk
    // is tested.
    scanner.CollectPage();
    EXPECT_EQ(queuedCollections(), GetParam().expected);
}

// A missing document ends the walk with nothing queued, but refused frames do not stop the top
// document, which then gets sequence 0. In the last row the empty frame uses 0, so frame f gets 1
// and the top document 2.
INSTANTIATE_TEST_SUITE_P(PageScanner, PageWalk,
    ::testing::Values(WalkCase { "noDocument", "document none\n", {} },
        WalkCase { "framesRefused",
            "document url=a frames=refused\n" + topPicture + "frame url=f {\n"
                + picture("http://a.test/f.png") + "}\n",
            { { 1, 0, { "http://a.test/top.png" } } } },
        // The cross-origin frame and the refused images give no document and no file; the
        // refused collection does not use up a sequence number, the empty frame does.
        WalkCase { "unreachableFramesAndCollections",
            "document url=a\n" + topPicture + "frame cross-origin url=x {\n"
                + picture("http://x.test/ad.png") + "}\n" + "frame url=r images=refused {\n"
                + picture("http://a.test/r.png") + "}\n" + "frame url=empty\n" + "frame url=f {\n"
                + picture("http://a.test/f.png") + "}\n",
            { { 1, 1, { "http://a.test/f.png" } }, { 1, 2, { "http://a.test/top.png" } } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageScannerTest, connectsToOneBrowserAtATime)
{
    auto first = makeHost(pageAt("http://a.test/"));
    auto second = makeHost(pageAt("http://b.test/"));
    ASSERT_TRUE(first && second);
    {
        PageScanner scanner;
        EXPECT_EQ(scanner.Connect(first->browser()), S_OK);
        EXPECT_EQ(first->connectionCount(), 1u);
        // There is no Disconnect before this: connecting to the second browser must itself cancel
        // the first connection, or events of both would be collected.
        EXPECT_EQ(scanner.Connect(second->browser()), S_OK);
        EXPECT_EQ(first->connectionCount(), 0u);
        EXPECT_EQ(second->connectionCount(), 1u);
        EXPECT_TRUE(scanner.IsConnected());

        first->completePage();
        EXPECT_TRUE(queuedCollections().empty());
        second->completePage();
        EXPECT_EQ(queuedCollections().size(), 1u);

        scanner.Disconnect();
        EXPECT_FALSE(scanner.IsConnected());
        EXPECT_EQ(second->connectionCount(), 0u);
        // Connected again so that the scanner is still connected when the scope ends and its
        // destructor has a connection to cancel.
        scanner.Connect(second->browser());
    }
    // Destroying the scanner cancels its connection.
    EXPECT_EQ(second->connectionCount(), 0u);
}

TEST_F(PageScannerTest, sinkAnswersItsThreeInterfacesAndOnlyDocumentComplete)
{
    auto host = makeHost(pageAt("http://a.test/"));
    ASSERT_TRUE(host);
    PageScanner scanner;
    scanner.Connect(host->browser());
    void* unknown = nullptr;
    void* dispatch = nullptr;
    void* events = nullptr;
    // Starts non-null so that the check below proves a refused interface clears the result.
    void* other = &scanner;
    EXPECT_EQ(scanner.QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(scanner.QueryInterface(IID_IDispatch, &dispatch), S_OK);
    EXPECT_EQ(scanner.QueryInterface(DIID_DWebBrowserEvents2, &events), S_OK);
    EXPECT_EQ(scanner.QueryInterface(IID_IWebBrowser2, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // All three interfaces are answered with the same pointer, and none of them needs a Release,
    // since the scanner does not count references.
    EXPECT_TRUE(unknown == dispatch && dispatch == events);
    EXPECT_EQ(scanner.AddRef(), 1u);
    EXPECT_EQ(scanner.Release(), 1u);
    UINT count = 0;
    EXPECT_EQ(scanner.GetTypeInfoCount(&count), E_NOTIMPL);

    // Another event with DocumentComplete's arguments starts nothing.
    CComPtr<IDispatch> document;
    host->browser()->get_Document(&document);
    CComVariant address(u"http://a.test/");
    // Automation passes arguments in reverse order: the address, DocumentComplete's second
    // argument, is at index 0 and the document at index 1.
    VARIANTARG arguments[2];
    arguments[0].vt = VT_BSTR;
    // Both arguments are borrowed. The string stays owned by address and the object by document,
    // so the array must not be cleared.
    arguments[0].bstrVal = address.bstrVal;
    arguments[1].vt = VT_DISPATCH;
    arguments[1].pdispVal = document;
    DISPPARAMS params { arguments, nullptr, 2, 0 };
    EXPECT_EQ(scanner.Invoke(250, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_TRUE(queuedCollections().empty());
    // DocumentComplete also takes the address given directly rather than by reference.
    EXPECT_EQ(scanner.Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &params,
                  nullptr, nullptr, nullptr),
        S_OK);
    // The same arguments that did nothing under the other event number now queue one event, so the
    // member number alone made the difference.
    EXPECT_EQ(queuedCollections().size(), 1u);
}

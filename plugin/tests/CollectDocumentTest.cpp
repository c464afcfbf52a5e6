/*
 * Builds pages from short text descriptions, collects them by direct calls rather than browser
 * events, and compares the queued image events and the bytes of the transfer files with what is
 * expected. A test passes its page through the fixture's collect(), which connects a scanner,
 * collects and disconnects. Results are then read back through queuedCollections(), which gives
 * collector number, sequence number and addresses, or straight from the file. The expected names
 * such as "10.tmp" rely on the test's first scanner receiving collector number 1 and starting at
 * sequence 0.
 */
#include "plugin/PageScanner.h"
#include "plugin/tests/PluginTestSupport.h"

#include "qelcom1/QelCom1.h"

#include "platform/com/ComPtr.h"
#include "platform/kernel/Files.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

using plugintest::Collected;
using plugintest::makeHost;
using plugintest::picture;
using plugintest::queuedCollections;
using plugintest::transferFolder;

namespace {

using Addresses = std::vector<std::string>;

class CollectDocumentTest : public ::testing::Test {
protected:
    // The options are reached through one global pointer and several tests change them, so each
    // test sets them again before it starts.
    void SetUp() override { plugintest::setCollectingOptions(); }

    // Collects the page of `description` with `scanner` (a new one when none is given).
    void collect(const std::string& description, PageScanner* scanner = nullptr)
    {
        auto host = makeHost(description);
        ASSERT_TRUE(host);
        // Constructing a scanner takes a collector number, so one is built here only when the
        // caller passed none; an unconditional one would shift the numbers the tests expect.
        std::optional<PageScanner> own;
        PageScanner& used = scanner ? *scanner : own.emplace();
        used.Connect(host->browser());
        used.CollectPage();
        // A scanner passed in outlives the host, which ends with this function, so it must let go
        // of the browser here. Its sequence number carries on into the next call.
        used.Disconnect();
    }
};

std::string bytes(std::initializer_list<int> values)
{
    // Appending value by value keeps zero bytes, which a C string would cut off, and taking int
    // allows values above 0x7F without a narrowing error.
    std::string out;
    for (int value : values)
        out += static_cast<char>(value);
    return out;
}

std::string page(const std::string& content)
{
    return "document url=http://a.test/\n" + content;
}

} // namespace

namespace {

struct SizeCase {
    const char* name;
    bool filterOn;
    // True skips a picture when either side is below its minimum, false only when both are. At 49
    // by 50 with minimum 50 by 50, the first skips and the second lists.
    bool orRule;
    LONG minimumWidth;
    LONG minimumHeight;
    const char* width; // as the page gives it: a number, or ? for unreadable
    const char* height;
    bool listed;
};

// Makes the test framework print the row's name in failure messages instead of the raw bytes of
// the struct.
void PrintTo(const SizeCase& row, std::ostream* out)
{
    *out << row.name;
}

class SizeFilter : public CollectDocumentTest, public ::testing::WithParamInterface<SizeCase> { };

} // namespace

TEST_P(SizeFilter, appliesItsRuleToTheLaidOutSize)
{
    const SizeCase& row = GetParam();
    TAG_SAVETHUMBOPTIONS& options = *GetComSaveThumbOptions();
    options.DontSaveValue = row.filterOn ? 1 : 0;
    options.OrAndImages = row.orRule ? 1 : 0;
    options.WidthValue = row.minimumWidth;
    options.HeightValue = row.minimumHeight;
    collect(page(std::string("img src=http://a.test/p.png width=") + row.width
        + " height=" + row.height + "\n"));
    // The page has one picture, and a document with nothing to list queues no event, so the number
    // of events tells whether the filter let it through.
    EXPECT_EQ(queuedCollections().size(), row.listed ? 1u : 0u);
}

// The first four rows fix the boundary: a side equal to its minimum is enough, one less is not. An
// unreadable side counts as 0, so "?" by "60" still passes the second rule through its height.
// With the filter off, neither zero nor unreadable sizes matter.
INSTANTIATE_TEST_SUITE_P(CollectDocument, SizeFilter,
    ::testing::Values(SizeCase { "orSkipsOneSideBelow", true, true, 50, 50, "49", "50", false },
        SizeCase { "orListsBothAtTheMinimum", true, true, 50, 50, "50", "50", true },
        SizeCase { "andListsOneSideEnough", true, false, 50, 50, "49", "50", true },
        SizeCase { "andSkipsBothBelow", true, false, 50, 50, "49", "49", false },
        SizeCase { "orUnreadableSizeIsZero", true, true, 1, 1, "?", "?", false },
        SizeCase { "andUnreadableSizeIsZero", true, false, 1, 1, "?", "?", false },
        SizeCase { "andUnreadableWidthHeightEnough", true, false, 50, 50, "?", "60", true },
        // A negative laid-out width is below any minimum: the comparison is signed.
        SizeCase { "comparisonIsSigned", true, true, 10, 10, "-1", "100", false },
        SizeCase { "filterOffListsZeroSize", false, true, 50, 50, "0", "0", true },
        SizeCase { "filterOffListsUnreadableSize", false, true, 50, 50, "?", "?", true }),
    [](const auto& info) { return std::string(info.param.name); });

// Entries that are no picture, cannot be read or have no readable address are passed over without
// ending the walk. The picture given twice stays listed twice: duplicates are not merged.
TEST_F(CollectDocumentTest, listsPicturesInCollectionOrderAndSkipsTheRest)
{
    collect(page(picture("http://a.test/1.png") + "element div\nopaque\nhole\nerror\n"
        + "img src=? width=100 height=100\n" + picture("http://a.test/2.png")
        + picture("http://a.test/1.png")));
    EXPECT_EQ(queuedCollections(),
        (std::vector<Collected> {
            { 1, 0, { "http://a.test/1.png", "http://a.test/2.png", "http://a.test/1.png" } } }));
}

// Reusing one scanner makes the numbers visible: the empty page uses 0, the page whose picture is
// too small uses 1, the refused collection uses none, and the last page therefore gets 2.
TEST_F(CollectDocumentTest, documentWithoutPicturesUsesUpItsNumberButARefusedCollectionDoesNot)
{
    PageScanner scanner;
    collect(page("element div\n"), &scanner);
    EXPECT_EQ(scanner.documentSequence(), 1);
    GetComSaveThumbOptions()->DontSaveValue = 1;
    GetComSaveThumbOptions()->OrAndImages = 1;
    GetComSaveThumbOptions()->WidthValue = 1000;
    collect(page(picture("http://a.test/small.png")), &scanner);
    EXPECT_EQ(scanner.documentSequence(), 2);
    collect("document url=a images=refused\n" + picture("http://a.test/x.png"), &scanner);
    EXPECT_EQ(scanner.documentSequence(), 2);
    GetComSaveThumbOptions()->DontSaveValue = 0;
    collect(page(picture("http://a.test/p.png")), &scanner);

    EXPECT_EQ(
        queuedCollections(), (std::vector<Collected> { { 1, 2, { "http://a.test/p.png" } } }));
    // The two numbers used up without a listed picture must leave no file behind, not even an
    // empty list.
    EXPECT_FALSE(std::filesystem::exists(transferFolder() + "10.tmp"));
    EXPECT_FALSE(std::filesystem::exists(transferFolder() + "11.tmp"));
}

namespace {

struct LayoutCase {
    const char* name;
    std::string address; // as written in the page description
    std::string record; // the bytes expected for its one address record
};

void PrintTo(const LayoutCase& row, std::ostream* out)
{
    *out << row.name;
}

class TransferFileLayout : public CollectDocumentTest,
                           public ::testing::WithParamInterface<LayoutCase> { };

std::string addressOfLength(std::size_t length)
{
    return "http://a/" + std::string(length - 9, 'x');
}

} // namespace

TEST_P(TransferFileLayout, isTheArchivedStringArray)
{
    collect(page("img src=" + GetParam().address + "\n"));
    // Count 1 in 2 bytes, then the record.
    EXPECT_EQ(lumora::testing::readFile(transferFolder() + "10.tmp"),
        bytes({ 0x01, 0x00 }) + GetParam().record);
}

// The length prefix counts bytes after conversion, not characters: the accented address has 15
// UTF-16 units but 16 bytes, hence 0x10. Up to 254 the length takes one byte; from 255 it is 0xFF
// and two bytes, low byte first, so 300 becomes 0x2C 0x01. The lengths chosen lie on both sides of
// these changes.
INSTANTIATE_TEST_SUITE_P(CollectDocument, TransferFileLayout,
    ::testing::Values(
        LayoutCase { "shortAddress", "http://a/1.png", bytes({ 0x0E }) + "http://a/1.png" },
        // e-acute becomes its two UTF-8 bytes; a lone surrogate the default character '?'
        LayoutCase { "textInTheAnsiCodePage", "\"http://a/\\u00E9\\uD800.png\"",
            bytes({ 0x10 }) + "http://a/" + bytes({ 0xC3, 0xA9 }) + "?.png" },
        LayoutCase { "length254", addressOfLength(254), bytes({ 0xFE }) + addressOfLength(254) },
        LayoutCase {
            "length255", addressOfLength(255), bytes({ 0xFF, 0xFF, 0x00 }) + addressOfLength(255) },
        LayoutCase {
            "length300", addressOfLength(300), bytes({ 0xFF, 0x2C, 0x01 }) + addressOfLength(300) },
        // 65534 would read as the 16-bit marker 0xFFFE in 2 bytes: it takes the 4-byte form.
        LayoutCase { "length65534", addressOfLength(65534),
            bytes({ 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00 }) + addressOfLength(65534) }),
    [](const auto& info) { return std::string(info.param.name); });

// Records have no terminator or padding between them: 14 bytes follow 0x0E, and the next length
// byte, 0x0F for 15, comes at once.
TEST_F(CollectDocumentTest, twoAddressesFollowEachOther)
{
    collect(page(picture("http://a/1.png") + picture("http://a/22.png")));
    EXPECT_EQ(lumora::testing::readFile(transferFolder() + "10.tmp"),
        bytes({ 0x02, 0x00, 0x0E }) + "http://a/1.png" + bytes({ 0x0F }) + "http://a/22.png");
}

// 65535 is the smallest count that needs the long form, because 0xFFFF in the two-byte count is
// itself the marker for it.
TEST_F(CollectDocumentTest, manyPicturesUseTheExtendedCount)
{
    std::string content;
    for (int i = 0; i < 65535; ++i)
        content += "img src=a\n";
    collect(page(content));
    const std::string file = lumora::testing::readFile(transferFolder() + "10.tmp");
    // 0xFFFF, then 65535 in 4 bytes, then 65535 records of 2 bytes.
    EXPECT_EQ(file.substr(0, 8), bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 'a' }));
    // 6 bytes of count and 131070 bytes of records make 131076, so a list cut short would show
    // here.
    EXPECT_EQ(file.size(), 6u + 65535u * 2u);
}

// No queued event names the old file, so the name search may remove it and keep sequence 0 rather
// than move on.
TEST_F(CollectDocumentTest, leftoverFileOfTheNameIsReplaced)
{
    std::filesystem::create_directories(transferFolder());
    lumora::testing::writeFile(transferFolder() + "10.tmp", "an old file nobody took");
    collect(page(picture("http://a.test/new.png")));
    EXPECT_EQ(
        queuedCollections(), (std::vector<Collected> { { 1, 0, { "http://a.test/new.png" } } }));
}

TEST_F(CollectDocumentTest, fileOfAQueuedEventIsNeverDeletedByTheNameSearch)
{
    // Collector 1 with sequence 23 and collector 12 with sequence 3 share "123.tmp".
    std::filesystem::create_directories(transferFolder());
    // The file has to be a valid list of one 5-byte address, because queuedCollections() reads it
    // back below as the content of the first event.
    const std::string queuedFile = bytes({ 0x01, 0x00, 0x05 }) + "first";
    lumora::testing::writeFile(transferFolder() + "123.tmp", queuedFile);
    ComSaveImageEvent(1, 23);
    // Eleven numbers are taken here so that the scanner receives the twelfth.
    for (int i = 0; i < 11; ++i)
        ComGetID();
    PageScanner scanner;
    ASSERT_EQ(scanner.collectorId(), 12);

    // Three frames without pictures use up sequences 0 to 2; the top document has 3.
    collect(page(picture("http://a.test/second.png") + "frame\nframe\nframe\n"), &scanner);

    EXPECT_EQ(lumora::testing::readFile(transferFolder() + "123.tmp"), queuedFile);
    // The top document starts its search at 3, finds "123.tmp" claimed by the queued event and
    // moves on to 4, which leaves 5 as the next number.
    EXPECT_EQ(queuedCollections(),
        (std::vector<Collected> {
            { 1, 23, { "first" } }, { 12, 4, { "http://a.test/second.png" } } }));
    EXPECT_EQ(scanner.documentSequence(), 5);
}

namespace {

struct BlockedNamesCase {
    const char* name;
    // Counted from sequence 0, so 99 blocks "10.tmp" to "198.tmp" and leaves "199.tmp" for the
    // hundredth attempt.
    int blocked; // names 10.tmp, 11.tmp, ... that cannot be removed
    // Empty when the search fails and no event is expected.
    std::optional<int> eventSequence;
    // One past the last number used. After 100 refused names the sequence stands at 100, and the
    // failed document still uses up one more, giving 101.
    int nextSequence;
};

void PrintTo(const BlockedNamesCase& row, std::ostream* out)
{
    *out << row.name;
}

class BlockedNames : public CollectDocumentTest,
                     public ::testing::WithParamInterface<BlockedNamesCase> { };

} // namespace

TEST_P(BlockedNames, searchGivesUpAfterOneHundredNames)
{
    const BlockedNamesCase& row = GetParam();
    // A folder of the name is a file that cannot be removed.
    for (int i = 0; i < row.blocked; ++i)
        std::filesystem::create_directories(transferFolder() + "1" + std::to_string(i) + ".tmp");
    PageScanner scanner;
    collect(page(picture("http://a.test/p.png")), &scanner);

    std::vector<Collected> expected;
    if (row.eventSequence)
        expected.push_back({ 1, *row.eventSequence, { "http://a.test/p.png" } });
    EXPECT_EQ(queuedCollections(), expected);
    EXPECT_EQ(scanner.documentSequence(), row.nextSequence);
}

INSTANTIATE_TEST_SUITE_P(CollectDocument, BlockedNames,
    ::testing::Values(BlockedNamesCase { "ninetyNineBlocked", 99, 99, 100 },
        BlockedNamesCase { "hundredBlocked", 100, std::nullopt, 101 }),
    [](const auto& info) { return std::string(info.param.name); });

// The document is collected directly because it has no pictures: each call uses up a number
// without writing a file. After 0 to 32767 the SHORT sequence continues at -32768, and the minus
// sign becomes part of the file name.
TEST_F(CollectDocumentTest, sequenceWrapsToMinus32768)
{
    auto empty = makeHost(page(""));
    ASSERT_TRUE(empty);
    CComPtr<IDispatch> dispatch;
    empty->browser()->get_Document(&dispatch);
    CComQIPtr<IHTMLDocument2> document(dispatch.p);
    PageScanner scanner;
    for (int i = 0; i < 32768; ++i)
        scanner.CollectDocument(document);
    ASSERT_EQ(scanner.documentSequence(), -32768);

    collect(page(picture("http://a.test/p.png")), &scanner);

    EXPECT_TRUE(std::filesystem::exists(transferFolder() + "1-32768.tmp"));
    EXPECT_EQ(
        queuedCollections(), (std::vector<Collected> { { 1, -32768, { "http://a.test/p.png" } } }));
}

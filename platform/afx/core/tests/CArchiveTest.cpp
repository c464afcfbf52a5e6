/*
 * Checks CStringArray::Serialize and CArchive against file bytes spelled out by hand. One helper
 * writes an array to a temporary file and returns its bytes; another goes the opposite way and
 * reports the texts and whether the load was complete. The same layout rows drive both directions,
 * so a mistake shared by writer and reader still shows. Further tests feed damaged files, bound
 * the memory a load may take, and check number layout, the file position after a load, and when a
 * failed write is reported.
 */
#include "platform/afx/core/CArchive.h"
#include "platform/afx/core/CFile.h"
#include "platform/afx/core/CStringArray.h"

#include "platform/afx/core/tests/AllocationWatch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace lumora::testing;

namespace {

using Texts = std::vector<std::string>;

// Bytes written out by hand, so that a fixture never comes from the code it checks.
std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    // Values come as int because braces would reject 0xFF as a narrowing to char where char is
    // signed.
    for (int value : values)
        result += static_cast<char>(value);
    return result;
}

// A text of `length` bytes whose content shows any shift by a byte.
std::string payload(std::size_t length)
{
    std::string text;
    // The pattern repeats every 23 bytes, which divides no power of two, so a shift by 256 or 4096
    // bytes shows as well.
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>('a' + i % 23);
    return text;
}

std::string fixturePath()
{
    return (makeTempDir("archive") / "312.tmp").string();
}

std::string stored(const Texts& texts)
{
    CStringArray array;
    for (const std::string& text : texts)
        array.Add(CString(text));
    std::string path = fixturePath();
    CFile file;
    EXPECT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    CArchive archive(&file, CArchive::store);
    EXPECT_TRUE(array.Serialize(archive));
    // Closed before the file is read back, because written bytes may still be in the archive's
    // buffer until then.
    EXPECT_TRUE(archive.Close());
    file.Close();
    return readFile(path);
}

struct Loaded {
    Texts texts;
    bool complete = false;
};

Loaded loaded(const std::string& fileBytes)
{
    std::string path = fixturePath();
    writeFile(path, fileBytes);
    CFile file;
    EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive archive(&file, CArchive::load);
    CStringArray array;
    Loaded result;
    result.complete = array.Serialize(archive);
    // Serialize's answer and the archive's state must agree, for good and damaged files alike.
    EXPECT_EQ(archive.IsBroken(), !result.complete);
    for (const CString& text : array)
        result.texts.push_back(text.str());
    return result;
}

struct LayoutRow {
    const char* name;
    Texts texts;
    std::string fileBytes;
};

// Rows sit on both sides of each change of prefix. A length up to 254 takes one byte; from 255,
// 0xFF and two bytes, low byte first, so 300 (0x012C) is FF 2C 01; from 65534, FF FF FF and four
// bytes. The two-byte form stops at 65533 because 65534 would be written FF FE FF, the bytes that
// the damaged-file rows use as the wide text marker.
std::vector<LayoutRow> layoutRows()
{
    // The count takes two bytes up to 65534; 0xFFFF announces a four-byte count, so 65535 itself
    // needs the long form. Texts(n) is n empty texts, each stored as a single zero byte.
    return {
        { "emptyArray", {}, bytes({ 0x00, 0x00 }) },
        { "emptyText", { "" }, bytes({ 0x01, 0x00, 0x00 }) },
        { "oneByte", { "a" }, bytes({ 0x01, 0x00, 0x01, 'a' }) },
        { "threeInOrderWithRepeat", { "b", "a", "b" },
            bytes({ 0x03, 0x00, 0x01, 'b', 0x01, 'a', 0x01, 'b' }) },
        { "utf8BytesAsTheyAre", { "\xC3\xA9" }, bytes({ 0x01, 0x00, 0x02, 0xC3, 0xA9 }) },
        { "longestOneBytePrefix", { payload(254) }, bytes({ 0x01, 0x00, 0xFE }) + payload(254) },
        { "firstTwoBytePrefix", { payload(255) },
            bytes({ 0x01, 0x00, 0xFF, 0xFF, 0x00 }) + payload(255) },
        { "address300", { payload(300) }, bytes({ 0x01, 0x00, 0xFF, 0x2C, 0x01 }) + payload(300) },
        { "longestTwoBytePrefix", { payload(65533) },
            bytes({ 0x01, 0x00, 0xFF, 0xFD, 0xFF }) + payload(65533) },
        { "wideMarkerLengthTakesFourBytes", { payload(65534) },
            bytes({ 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00 }) + payload(65534) },
        { "escapeLengthTakesFourBytes", { payload(65535) },
            bytes({ 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00 }) + payload(65535) },
        { "length70000", { payload(70000) },
            bytes({ 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00 }) + payload(70000) },
        { "mixedPrefixes", { "x", payload(300), "" },
            bytes({ 0x03, 0x00, 0x01, 'x', 0xFF, 0x2C, 0x01 }) + payload(300) + bytes({ 0x00 }) },
        { "largestTwoByteCount", Texts(65534), bytes({ 0xFE, 0xFF }) + std::string(65534, '\0') },
        { "firstExtendedCount", Texts(65535),
            bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00 }) + std::string(65535, '\0') },
        { "extendedCount", Texts(65536),
            bytes({ 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00 }) + std::string(65536, '\0') },
    };
}

TEST(CArchive, storesTheTransferFileLayout)
{
    for (const LayoutRow& row : layoutRows()) {
        SCOPED_TRACE(row.name);
        // Compared as a bool, so a mismatch does not print tens of thousands of bytes; the trace
        // names the row.
        EXPECT_TRUE(stored(row.texts) == row.fileBytes);
    }
}

TEST(CArchive, loadsTheTransferFileLayout)
{
    for (const LayoutRow& row : layoutRows()) {
        SCOPED_TRACE(row.name);
        Loaded result = loaded(row.fileBytes);
        EXPECT_TRUE(result.complete);
        EXPECT_TRUE(result.texts == row.texts);
    }
}

// The writer uses one byte for lengths 3 and 1; here they come in the two-byte and four-byte
// forms, and the reader must take them too.
TEST(CArchive, loadsLongerPrefixesThanNeeded)
{
    Loaded result = loaded(bytes({ 0x02, 0x00, 0xFF, 0x03, 0x00, 'a', 'b', 'c', 0xFF, 0xFF, 0xFF,
        0x01, 0x00, 0x00, 0x00, 'd' }));
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.texts, (Texts { "abc", "d" }));
}

// A load that fails keeps the texts read whole before the damage and drops the one it broke in:
// cutInText promises 3 bytes, holds 2, and leaves just "a".
TEST(CArchive, damagedFilesEndWithWhatWasRead)
{
    // Some rows cut the file inside a count, prefix or text, others claim more than it holds.
    // cutInLongText is short by a single byte: its prefix says 70000 and 69999 follow.
    struct Row {
        const char* name;
        std::string fileBytes;
        Texts expected;
    } rows[] = {
        { "emptyFile", "", {} },
        { "cutInCount", bytes({ 0x01 }), {} },
        { "cutInCountExtension", bytes({ 0xFF, 0xFF, 0x02, 0x00 }), {} },
        { "countBeyondEnd", bytes({ 0x03, 0x00, 0x01, 'a', 0x01, 'b' }), { "a", "b" } },
        { "hugeCountTinyFile", bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'a' }), { "a" } },
        { "lengthBeyondEnd", bytes({ 0x01, 0x00, 0x05, 'a', 'b' }), {} },
        { "twoByteLengthBeyondEnd", bytes({ 0x02, 0x00, 0x01, 'a', 0xFF, 0x2C, 0x01, 'b' }),
            { "a" } },
        { "hugeLengthTinyFile",
            bytes({ 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'a' }), {} },
        { "sixtyFourBitLength",
            bytes({ 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0,
                'a' }),
            {} },
        { "wideTextMarker", bytes({ 0x02, 0x00, 0x01, 'a', 0xFF, 0xFE, 0xFF, 0x01, 'b', 0x00 }),
            { "a" } },
        // Room enough after the marker for a text of 0xFFFE bytes: the marker still ends it.
        { "wideTextMarkerWithRoomAfter",
            bytes({ 0x02, 0x00, 0x01, 'a', 0xFF, 0xFE, 0xFF }) + payload(70000), { "a" } },
        { "cutAfterEscape", bytes({ 0x01, 0x00, 0xFF }), {} },
        { "cutInTwoBytePrefix", bytes({ 0x01, 0x00, 0xFF, 0x2C }), {} },
        { "cutInFourBytePrefix", bytes({ 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x70, 0x11 }), {} },
        { "cutInText", bytes({ 0x02, 0x00, 0x01, 'a', 0x03, 'b', 'c' }), { "a" } },
        { "cutInLongText",
            bytes({ 0x02, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00 }) + payload(69999),
            { "" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Loaded result = loaded(row.fileBytes);
        EXPECT_FALSE(result.complete);
        EXPECT_EQ(result.texts, row.expected);
    }
}

TEST(CArchive, neverAllocatesMoreThanTheFileHolds)
{
    struct Row {
        const char* name;
        std::string fileBytes;
    } rows[] = {
        { "hugeLength", bytes({ 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'a' }) },
        { "twoByteLength", bytes({ 0x01, 0x00, 0xFF, 0xFD, 0xFF, 'a' }) },
        { "hugeCount", bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00 }) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = fixturePath();
        writeFile(path, row.fileBytes);
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        CArchive archive(&file, CArchive::load);
        CStringArray array;
        // Started last, so that opening the file and building the archive do not count.
        AllocationWatch watch;
        EXPECT_FALSE(array.Serialize(archive));
        // The hugeLength row has 10 bytes and claims a text of 2147483646, yet the largest single
        // allocation may be no more than 74 bytes.
        EXPECT_LE(watch.largest(), row.fileBytes.size() + 64);
    }
}

TEST(CArchive, numbersAreLittleEndian)
{
    std::string path = fixturePath();
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive archive(&file, CArchive::store);
        // The types choose the widths: 1, 1, 2, 4, 4 and 4 bytes, 16 in all, with -2 as FE FF FF
        // FF.
        archive << BYTE(0xAB) << 'c' << WORD(0x1234) << LONG(-2) << DWORD(0x01020304) << 7;
        EXPECT_TRUE(archive.Close());
    }
    EXPECT_EQ(readFile(path),
        bytes({ 0xAB, 'c', 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x07, 0x00,
            0x00, 0x00 }));

    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive archive(&file, CArchive::load);
    BYTE byte = 0;
    char ch = 0;
    WORD word = 0;
    LONG signedLong = 0;
    DWORD doubleWord = 0;
    int integer = 0;
    archive >> byte >> ch >> word >> signedLong >> doubleWord >> integer;
    EXPECT_FALSE(archive.IsBroken());
    EXPECT_EQ(byte, 0xAB);
    EXPECT_EQ(ch, 'c');
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(signedLong, -2);
    EXPECT_EQ(doubleWord, 0x01020304u);
    EXPECT_EQ(integer, 7);

    // All 16 bytes are used up, so this read fails; it must set word to 0 rather than leave 0x1234
    // in it.
    archive >> word;
    EXPECT_TRUE(archive.IsBroken());
    EXPECT_EQ(word, 0);
    EXPECT_FALSE(archive.Close());
}

TEST(CArchive, roundTripAcrossBufferBoundaries)
{
    Texts texts;
    // 37 and 700 share no factor, so 700 texts in a row have every length from 0 to 699 once, and
    // prefixes fall at many different file offsets.
    for (std::size_t i = 0; i < 2000; ++i)
        texts.push_back(payload((i * 37) % 700));
    texts.push_back(payload(100000));
    texts.push_back("");
    Loaded result = loaded(stored(texts));
    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(result.texts == texts);
}

TEST(CArchive, closeLeavesTheFileAfterWhatWasRead)
{
    std::string path = fixturePath();
    writeFile(path, bytes({ 0x01, 0x00, 0x02, 'a', 'b', 'X', 'Y', 'Z' }));
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    {
        // The archive goes without an explicit Close, so its destructor must leave the file right
        // after the 5 bytes of the array, even if it read ahead.
        CArchive archive(&file, CArchive::load);
        CStringArray array;
        EXPECT_TRUE(array.Serialize(archive));
    }
    char rest[4] = {};
    EXPECT_EQ(file.Read(rest, sizeof rest), 3u);
    EXPECT_EQ(std::string(rest, 3), "XYZ");
}

TEST(CArchive, failedStoreIsReported)
{
    std::string path = fixturePath();
    writeFile(path, "");
    CFile file;
    // Opened for reading, so that writes to it fail.
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive archive(&file, CArchive::store);
    CStringArray array;
    // Large enough that the failure is expected during Serialize, unlike the short text of the
    // next test.
    array.Add(CString(payload(5000)));
    array.Add("b");
    EXPECT_FALSE(array.Serialize(archive));
    EXPECT_FALSE(archive.Close());
    EXPECT_TRUE(archive.IsBroken());

    // An archive over a file that was never opened: the read must fail and also clear the old
    // text.
    CFile closed;
    CArchive overNothing(&closed, CArchive::load);
    CString text("stale");
    overNothing >> text;
    EXPECT_TRUE(overNothing.IsBroken());
    EXPECT_TRUE(text.IsEmpty());
}

TEST(CArchive, storeFailureOfABufferedTailShowsAtClose)
{
    std::string path = fixturePath();
    writeFile(path, "");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive archive(&file, CArchive::store);
    archive << CString("short");
    EXPECT_FALSE(archive.IsBroken()); // still in the buffer
    // The short text goes to the file only now, so a caller who stops at IsBroken and ignores this
    // result would miss the failure.
    EXPECT_FALSE(archive.Close());
}

} // namespace

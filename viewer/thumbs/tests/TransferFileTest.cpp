/*
 * Checks a binary reader by writing hand-built bytes to a temporary file, reading them back and
 * comparing the addresses, the well-formed flag and the problem text. The table rows all pass
 * through one parameterised test, so a new layout or damage case needs only a new row. Separate
 * tests cover a file that does not exist, a count too large for the short form, and the way file
 * and folder names are built.
 */
#include "viewer/thumbs/TransferFile.h"

#include "platform/kernel/TempFiles.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;
using Addresses = std::vector<std::string>;

// Going through a list of numbers lets zero bytes into the content; a plain string literal would
// be cut at its first zero when turned into a std::string.
Bytes bytes(std::initializer_list<int> values)
{
    Bytes out;
    for (int value : values)
        out += static_cast<char>(value);
    return out;
}

Addresses addressesOf(const TransferFile& file)
{
    Addresses out;
    for (const CString& address : file.Addresses())
        out.push_back(address.str());
    return out;
}

TransferFile readBytes(const Bytes& content)
{
    const auto path = lumora::testing::makeTempDir("transfer") / "1-1.tmp";
    lumora::testing::writeFile(path, content);
    return TransferFile::Read(path.c_str());
}

struct FileCase {
    const char* name;
    Bytes content;
    Addresses expected;
    // Must not be null, since the test reads its first character to choose between the well-formed
    // and the damaged checks.
    const char* problem; // part of Problem(); empty for a well-formed file
};

// GoogleTest finds this through the namespace of FileCase, so it has to stay beside the type. A
// failing row then shows its name instead of its content, which can exceed 65000 bytes.
void PrintTo(const FileCase& row, std::ostream* out)
{
    *out << row.name;
}

class ReadsTransferFile : public ::testing::TestWithParam<FileCase> { };

const std::string long300(300, 'p');
// 65534 is 0xFFFE, which after 0xFF would read as the 16-bit text marker, so this length needs the
// 4-byte form.
const std::string long65534(65534, 'q');

} // namespace

TEST_P(ReadsTransferFile, keepsWhatIsWholeAndSaysWhatIsWrong)
{
    const FileCase& row = GetParam();
    const TransferFile file = readBytes(row.content);
    // Compared for damaged rows too: addresses read before the fault must survive. With count 2
    // and only "a" present, the list is still { "a" } while the problem names address 2 of 2.
    EXPECT_EQ(addressesOf(file), row.expected);
    if (*row.problem == '\0') {
        EXPECT_TRUE(file.IsWellFormed()) << file.Problem();
    } else {
        EXPECT_FALSE(file.IsWellFormed());
        // A substring match, so a row fixes only the part of the message it cares about.
        EXPECT_NE(file.Problem().find(row.problem), std::string::npos) << file.Problem();
    }
}

// Counts and lengths are stored low byte first: 0x2C, 0x01 is 44 + 1 * 256 = 300. A count takes 2
// bytes, or 0xFFFF and then 4; a length takes 1 byte, or 0xFF and then 2, or 0xFF, 0xFFFF and then
// 4.
INSTANTIATE_TEST_SUITE_P(TransferFile, ReadsTransferFile,
    ::testing::Values(
        // count 1 | length 14 | text
        FileCase { "oneAddress", bytes({ 0x01, 0x00, 0x0E }) + "http://a/1.png",
            { "http://a/1.png" }, "" },
        // count 2 | "abc" | an empty text
        FileCase { "emptyTextIsAnAddress", bytes({ 0x02, 0x00, 0x03 }) + "abc" + bytes({ 0x00 }),
            { "abc", "" }, "" },
        // 8-bit text is kept byte for byte (UTF-8 e-acute)
        FileCase { "utf8Bytes", bytes({ 0x01, 0x00, 0x02, 0xC3, 0xA9 }), { "\xC3\xA9" }, "" },
        // count 1 | 0xFF, length 300 in 2 bytes | text
        FileCase {
            "length300", bytes({ 0x01, 0x00, 0xFF, 0x2C, 0x01 }) + long300, { long300 }, "" },
        // count 1 | 0xFF, 0xFFFF, length 65534 in 4 bytes | text
        FileCase { "length65534",
            bytes({ 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00 }) + long65534,
            { long65534 }, "" },
        // 0xFFFF, count 1 in 4 bytes | "x"
        FileCase { "extendedCount", bytes({ 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x01, 'x' }),
            { "x" }, "" },
        FileCase { "emptyFile", Bytes(), {}, "ends before its address count" },
        FileCase { "countCutShort", bytes({ 0x01 }), {}, "ends before its address count" },
        FileCase { "extendedCountCutShort", bytes({ 0xFF, 0xFF, 0x01, 0x00 }), {},
            "ends before its address count" },
        FileCase { "zeroCount", bytes({ 0x00, 0x00 }), {}, "holds no address" },
        // count 2, but only one address follows
        FileCase {
            "countAboveAddresses", bytes({ 0x02, 0x00, 0x01, 'a' }), { "a" }, "address 2 of 2" },
        // length 5, two bytes of text
        FileCase { "textCutShort", bytes({ 0x01, 0x00, 0x05, 'a', 'b' }), {}, "address 1 of 1" },
        // 0xFF, 0xFFFE: the 16-bit text marker, then a length and UTF-16 "a"
        FileCase { "sixteenBitText", bytes({ 0x01, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0x00 }), {},
            "not 8-bit text" },
        // 0xFF, 0xFFFF, length 65536, one byte of text
        FileCase { "longLengthBeyondFile",
            bytes({ 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 'a' }), {},
            "address 1 of 1" },
        // a count of 4294967295 over one address: read to the file's end, nothing more
        FileCase { "hugeCount", bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'a' }), { "a" },
            "address 2 of 4294967295" },
        FileCase { "bytesAfterTheLastAddress", bytes({ 0x01, 0x00, 0x01, 'a', 'z', 'z' }), { "a" },
            "2 bytes follow the last address" }));

TEST(TransferFile, missingFileSaysSo)
{
    const TransferFile file
        = TransferFile::Read((lumora::testing::sandboxDir() / "none.tmp").c_str());
    EXPECT_FALSE(file.IsWellFormed());
    // The system error code is kept apart from the readable text, and both are checked in full
    // here.
    EXPECT_EQ(file.OpenError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(file.Problem(), "cannot be opened: no such file");
    EXPECT_EQ(file.Addresses().GetSize(), 0);
}

// 65535 is the smallest count that needs the long form, because 0xFFFF in the 2-byte field is the
// marker itself.
TEST(TransferFile, manyAddressesUseTheExtendedCount)
{
    // 65535 one-letter addresses: 0xFFFF, then the count in 4 bytes.
    Bytes content = bytes({ 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00 });
    for (int i = 0; i < 65535; ++i)
        content += bytes({ 0x01, 'a' + i % 26 });
    const TransferFile file = readBytes(content);
    EXPECT_TRUE(file.IsWellFormed()) << file.Problem();
    // Stops the test on a wrong size, as the next line indexes the last element.
    ASSERT_EQ(file.Addresses().GetSize(), 65535);
    // The letters cycle, so a shifted list would show here: 65534 % 26 is 14, which gives 'o'.
    EXPECT_EQ(file.Addresses()[65534].str(), std::string(1, static_cast<char>('a' + 65534 % 26)));
}

TEST(TransferFile, namesAreTheTwoSignedNumbersWithoutSeparator)
{
    EXPECT_EQ(TransferFile::NameFor(3, 12).str(), "312.tmp");
    EXPECT_EQ(TransferFile::NameFor(3, -5).str(), "3-5.tmp");
    EXPECT_EQ(TransferFile::NameFor(-1, -32768).str(), "-1-32768.tmp");
    // Both give "123.tmp", so a name does not identify its pair of numbers and cannot be split
    // back into them.
    EXPECT_EQ(TransferFile::NameFor(1, 23).str(), TransferFile::NameFor(12, 3).str());
}

TEST(TransferFile, folderIsQelInTheTemporaryFolder)
{
    char temp[MAX_PATH];
    const DWORD length = GetTempPath(sizeof temp, temp);
    ASSERT_GT(length, 0u);
    // GetTempPath returns the length without the terminating zero, and its path ends in a
    // backslash, so "QEL/" follows directly.
    EXPECT_EQ(TransferFile::Folder().str(), std::string(temp, length) + "QEL/");
}

/*
 * Runs the built lumora-queue on transfer files put together byte by byte and checks its exit
 * status and both output streams. A table of file contents drives the text listing, and separate
 * tests cover the folder lookup, the JSON form and wrong arguments. The byte helper and the file
 * writer at the top build the inputs for most of them.
 */
#include "viewer/thumbs/TransferFile.h"

#include "platform/kernel/Files.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

using lumora::testing::ChildProcess;

namespace {

// Builds a string from byte values, including zeros. A plain literal would not do, since its
// conversion to std::string stops at the first null byte.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int value : values)
        out += static_cast<char>(value);
    return out;
}

using lumora::testing::ToolRun;

ToolRun runTool(const std::vector<std::string>& args)
{
    return lumora::testing::runBuiltProgram("lumora-queue", args);
}

std::string writeTransferFile(const std::string& name, const std::string& content)
{
    const auto path = lumora::testing::makeTempDir("files") / name;
    lumora::testing::writeFile(path, content);
    return path.string();
}

// One file content with the result expected for it. The expected output leaves out the path, which
// is known only once the file has been written.
struct ShowCase {
    const char* name;
    std::string content;
    int exitCode;
    std::string listing; // what follows the "<path>: " of the first output line
    const char* problem; // part of the message on standard error; empty for none
};

// GoogleTest finds this through the namespace of ShowCase and prints the row's name in failures,
// instead of a dump of the object's bytes.
void PrintTo(const ShowCase& row, std::ostream* out)
{
    *out << row.name;
}

class ShowsTransferFile : public ::testing::TestWithParam<ShowCase> { };

} // namespace

TEST_P(ShowsTransferFile, listsAddressesAndFailsOnMalformedFiles)
{
    const ShowCase& row = GetParam();
    const std::string path = writeTransferFile("15.tmp", row.content);
    const ToolRun run = runTool({ "show", path });
    EXPECT_EQ(run.exitCode, row.exitCode);
    // Compares the whole output, so each listing must include its final newline and a stray extra
    // line fails the test.
    EXPECT_EQ(run.out, path + ": " + row.listing);
    if (*row.problem == '\0') {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.err, "lumora-queue: " + path + ": " + row.problem + "\n");
    }
}

// The contents start with a two-byte count, low byte first, and then give each address as a length
// byte followed by its text: 02 00 announces two addresses and 0E one of 14 bytes. In the case
// that is cut short, the second address claims 5 bytes but has just one. The last case has a
// single byte left over after its one address.
INSTANTIATE_TEST_SUITE_P(LumoraQueueShow, ShowsTransferFile,
    ::testing::Values(
        ShowCase { "twoAddresses",
            bytes({ 0x02, 0x00, 0x0E }) + "http://a/1.png" + bytes({ 0x0E }) + "http://a/2.png", 0,
            "2 addresses\nhttp://a/1.png\nhttp://a/2.png\n", "" },
        ShowCase { "controlBytesAreShownEscaped",
            bytes({ 0x01, 0x00, 0x07, 'a', 0x1B, '[', '2', 'J', '\\', 'b' }), 0,
            "1 address\na\\x1B[2J\\x5Cb\n", "" },
        ShowCase { "cutShortListsWhatWasRead", bytes({ 0x03, 0x00, 0x01, 'a', 0x05, 'b' }), 1,
            "1 address\na\n", "address 2 of 3 is cut short or not 8-bit text" },
        ShowCase { "emptyFile", "", 1, "0 addresses\n", "the file ends before its address count" },
        ShowCase { "trailingBytes", bytes({ 0x01, 0x00, 0x01, 'a', 0x00 }), 1, "1 address\na\n",
            "1 bytes follow the last address" }),
    [](const auto& info) { return std::string(info.param.name); });

// Passes the bare name and expects the full path in the output, which shows that the file was
// found in the transfer folder and not in the current one.
TEST(LumoraQueueShow, showFindsABareNameInTheTransferFolder)
{
    const std::string folder = TransferFile::Folder().str();
    ASSERT_FALSE(folder.empty());
    // The result is not checked because the folder may already exist; if it cannot be used, the
    // assertions on the tool's output fail.
    CreateDirectory(folder.c_str(), nullptr);
    lumora::testing::writeFile(folder + "312.tmp", bytes({ 0x01, 0x00, 0x03 }) + "x/y");
    const ToolRun run = runTool({ "show", "312.tmp" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, folder + "312.tmp: 1 address\nx/y\n");
}

TEST(LumoraQueueShow, showAsJsonCarriesTheProblem)
{
    // count 2: a valid address, then one marked as 16-bit text
    const std::string path = writeTransferFile(
        "1-2.tmp", bytes({ 0x02, 0x00, 0x02, 0xC3, 0xA9, 0xFF, 0xFE, 0xFF, 0x01, 'a', 0x00 }));
    const ToolRun run = runTool({ "--json", "show", path });
    EXPECT_EQ(run.exitCode, 1);
    // With exceptions turned off, bad JSON gives a discarded value, so the next line can fail with
    // the tool's output in its message.
    const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out;
    EXPECT_EQ(document["file"], path);
    EXPECT_EQ(document["declaredCount"], 2);
    // The two bytes C3 A9 are one UTF-8 character and must come through unchanged. The second
    // address is not listed, although the declared count remains 2.
    EXPECT_EQ(document["addresses"], nlohmann::json::array({ "\xC3\xA9" }));
    EXPECT_EQ(document["wellFormed"], false);
    EXPECT_EQ(document["problem"], "address 2 of 2 is cut short or not 8-bit text");
    EXPECT_NE(run.err.find("address 2 of 2"), std::string::npos);
}

TEST(LumoraQueueShow, showRefusesMissingFilesAndWrongArguments)
{
    // The path contains slashes, so the tool uses it as given and does not search the transfer
    // folder.
    const std::string missing = (lumora::testing::sandboxDir() / "none.tmp").string();
    ToolRun run = runTool({ "show", missing });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "lumora-queue: " + missing + ": cannot be opened: no such file\n");

    run = runTool({ "show" });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("show takes one FILE"), std::string::npos);
}

/*
 * Runs the built lumora-db as a child process and checks its exit status, both output streams and
 * the database it leaves behind. Every run is a new process, so what one command passes to the
 * next travels through the database file alone. The fixture prepares a database and three small
 * pictures for each test; the last test does without the fixture to see how the program behaves
 * before setup.
 */
#include "platform/imaging/tests/TestPictures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TestSupport.h"
#include "viewer/store/CImageRecordset.h"
#include "viewer/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>

using lumora::testing::ChildProcess;
using namespace lumora::imaging::testing;
using lumora::imaging::ImageFormat;
namespace fs = std::filesystem;

namespace {

using lumora::testing::ToolRun;

ToolRun runDb(const std::vector<std::string>& arguments)
{
    return lumora::testing::runBuiltProgram("lumora-db", arguments);
}

nlohmann::json listing()
{
    // The check is EXPECT because ASSERT cannot be used in a function that returns a value. After
    // a failed run the parse still happens, and output that is not JSON makes it throw, which also
    // fails the test.
    const ToolRun run = runDb({ "--json", "ls" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

std::vector<int> listedIds()
{
    std::vector<int> ids;
    for (const auto& row : listing())
        ids.push_back(row["id"].get<int>());
    return ids;
}

class LumoraDbTest : public ::testing::Test {
protected:
    // The three pictures differ in size and file format, so a listing that mixes up rows or
    // columns shows in the comparisons.
    void SetUp() override
    {
        database = store::testing::setUpDatabase();
        folder = lumora::testing::makeTempDir("pictures");
        png = writePicture(folder, "noise.png", noiseImage(30, 20), ImageFormat::Png, 24).string();
        bmp = writePicture(folder, "red.bmp", solidImage(7, 9, kRed), ImageFormat::Bmp, 8).string();
        gif = writePicture(folder, "2x2.gif", twoByTwo(), ImageFormat::Gif, 8).string();
    }

    void add(const std::vector<std::string>& files)
    {
        std::vector<std::string> arguments { "add" };
        arguments.insert(arguments.end(), files.begin(), files.end());
        const ToolRun run = runDb(arguments);
        // A failed ASSERT leaves only this helper, so the calling test goes on and its later
        // checks may fail as well.
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }

    std::string database;
    fs::path folder;
    std::string png;
    std::string bmp;
    std::string gif;
};

TEST_F(LumoraDbTest, addsPicturesWithWhatTheImagingComponentReads)
{
    const ToolRun run = runDb({ "add", png, bmp, gif });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "added 1 " + png + "\nadded 2 " + bmp + "\nadded 3 " + gif + "\n");

    const nlohmann::json rows = listing();
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        const char* type;
        int width, height, bpp, format;
        std::string file;
    } expected[] = {
        { "PNG", 30, 20, 24, 2, png },
        { "BMP", 7, 9, 8, 6, bmp },
        { "GIF", 2, 2, 8, 11, gif },
    };
    // IDs start at 1 and follow the order of the arguments, so row i must hold ID i + 1. The size
    // column is compared with the source file's length, as pictures are stored in their own
    // format.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].type);
        EXPECT_EQ(rows[i]["id"], i + 1);
        EXPECT_EQ(rows[i]["type"], expected[i].type);
        EXPECT_EQ(rows[i]["width"], expected[i].width);
        EXPECT_EQ(rows[i]["height"], expected[i].height);
        EXPECT_EQ(rows[i]["bpp"], expected[i].bpp);
        EXPECT_EQ(rows[i]["format"], expected[i].format);
        EXPECT_EQ(rows[i]["pages"], 1);
        EXPECT_EQ(rows[i]["size"], fs::file_size(expected[i].file));
    }
    const ToolRun text = runDb({ "ls" });
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
        "      ID  TYPE        SIZE   WIDTH  HEIGHT  BPP  FORMAT  PAGES");
}

// The garbage file has a .png name, so it must be its content that gets it refused. It comes first
// and yet the real picture receives ID 1, which shows that a refused file uses up no number. One
// bad file is enough for exit status 1, although the good one is stored.
TEST_F(LumoraDbTest, refusesWhatIsNoPictureAndStoresTheRest)
{
    const std::string garbage = (folder / "garbage.png").string();
    lumora::testing::writeFile(garbage, "this is not a picture");
    const std::string missing = (folder / "missing.png").string();
    const ToolRun run = runDb({ "add", garbage, png, missing });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "added 1 " + png + "\n");
    EXPECT_NE(run.err.find(garbage + ": not a picture"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(missing + ": no such file"), std::string::npos) << run.err;
    EXPECT_EQ(listedIds(), std::vector<int> { 1 });
}

TEST_F(LumoraDbTest, givesBackTheFileAsItWasAdded)
{
    add({ png, bmp });
    const std::string out = (folder / "out.bin").string();
    ToolRun run = runDb({ "get", "1", out });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(lumora::testing::readFile(out), lumora::testing::readFile(png));
    // With "-" the picture itself goes to standard output, so any extra text there would break the
    // comparison.
    run = runDb({ "get", "2", "-" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, lumora::testing::readFile(bmp));
}

TEST_F(LumoraDbTest, reportsEveryIdItCannotFind)
{
    add({ png, bmp, gif });
    // The unknown ID 9 stands between two good ones to show that the command carries on after it,
    // and that deletions are reported in argument order.
    ToolRun run = runDb({ "rm", "3", "9", "1" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "deleted 3\ndeleted 1\n");
    EXPECT_NE(run.err.find("no picture with ID 9"), std::string::npos) << run.err;
    EXPECT_EQ(listedIds(), std::vector<int> { 2 });

    run = runDb({ "get", "3", (folder / "out.bin").string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no picture with ID 3"), std::string::npos) << run.err;
    // A get that fails must not leave an output file behind.
    EXPECT_FALSE(fs::exists(folder / "out.bin"));
}

// A new picture gets the highest ID in use plus one. With 1, 2 and 3 stored, removing 3 leaves 2
// as the highest, so the next is 3 again. Removing 2 then leaves 1 and 3, so the next is 4 and the
// gap at 2 stays open.
TEST_F(LumoraDbTest, numbersLikeTheViewerAcrossRuns)
{
    add({ png, bmp, gif });
    ASSERT_EQ(runDb({ "rm", "3" }).exitCode, 0);
    // The newest number is handed out again by the next program run.
    const ToolRun run = runDb({ "--json", "add", gif });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)[0]["id"], 3);
    ASSERT_EQ(runDb({ "rm", "2" }).exitCode, 0);
    add({ bmp });
    EXPECT_EQ(listedIds(), (std::vector<int> { 1, 3, 4 }));
}

// The noise picture is stored as 1, 3 and 4. Dedupe deletes 3 and 4, leaving three pictures that
// keep their IDs.
TEST_F(LumoraDbTest, dedupeKeepsTheFirstCopy)
{
    add({ png, bmp, png, png, gif });
    const ToolRun run = runDb({ "--json", "dedupe" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["deleted"], 2);
    EXPECT_EQ(report["after"], 3);
    EXPECT_EQ(report["cancelled"], false);
    EXPECT_EQ(listedIds(), (std::vector<int> { 1, 2, 5 }));
}

TEST_F(LumoraDbTest, compactKeepsThePicturesAndShrinksTheFile)
{
    std::vector<std::string> files;
    // Widths run from 60 to 71, so no two pictures are alike.
    for (int i = 0; i < 12; ++i)
        files.push_back(writePicture(folder, "noise" + std::to_string(i) + ".png",
            noiseImage(60 + i, 40), ImageFormat::Png, 24)
                            .string());
    add(files);
    ASSERT_EQ(runDb({ "rm", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10" }).exitCode, 0);
    // Measured after the deletions, so that any shrinking comes from compact alone.
    const auto sizeBefore = fs::file_size(database);
    const ToolRun run = runDb({ "--json", "compact" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_LT(fs::file_size(database), sizeBefore);
    EXPECT_EQ(nlohmann::json::parse(run.out)["after"], fs::file_size(database));
    EXPECT_EQ(listedIds(), (std::vector<int> { 11, 12 }));
    const ToolRun got = runDb({ "get", "12", "-" });
    // Compaction does not renumber: ID 12 is still the twelfth file added, at index 11.
    EXPECT_EQ(got.out, lumora::testing::readFile(files[11]));
}

TEST_F(LumoraDbTest, compactRefusesADatabaseThatIsInUse)
{
    add({ png });
    const std::string before = lumora::testing::readFile(database);
    store::testing::startNewProgram(database);
    // This recordset stays open until the test ends, so the child process meets a database that is
    // in use.
    CImageRecordset viewer;
    viewer.OpenTable();
    ASSERT_EQ(viewer.openFailed, 0);
    const ToolRun run = runDb({ "compact" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("in use"), std::string::npos) << run.err;
    EXPECT_EQ(lumora::testing::readFile(database), before);
}

// Rows with status 2 are refused for their wording; the last is well formed but names a database
// that does not exist, hence status 1. ID 0 is refused because IDs start at 1, and 99999999999
// because it does not fit a 32-bit LONG. Each error must be exactly one line, not the whole usage
// text.
TEST_F(LumoraDbTest, refusesWrongCommandLines)
{
    const struct {
        std::vector<std::string> line;
        int exitCode;
        const char* message;
    } rows[] = {
        { {}, 2, "no command given" },
        { { "frobnicate" }, 2, "unknown command" },
        { { "get", "1" }, 2, "usage: lumora-db get ID OUT" },
        { { "get", "x", "out" }, 2, "'x' is not a picture ID" },
        { { "rm", "0" }, 2, "'0' is not a picture ID" },
        { { "rm", "99999999999" }, 2, "is not a picture ID" },
        { { "--bogus", "ls" }, 2, "unknown option --bogus" },
        { { "--database" }, 2, "--database needs a path" },
        { { "--database", "/no/such/Images.mdb", "ls" }, 1, "there is no image database" },
    };
    for (const auto& row : rows) {
        const ToolRun run = runDb(row.line);
        EXPECT_EQ(run.exitCode, row.exitCode) << row.message;
        EXPECT_NE(run.err.find(row.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(LumoraDbWithoutSetup, saysThatNoDatabaseIsSetUp)
{
    const ToolRun run = runDb({ "ls" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("run lumora-setup"), std::string::npos) << run.err;
}

} // namespace

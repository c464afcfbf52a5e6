/*
 * Exercises the replacement of the image database by a compacted copy, from deriving the file
 * names to the final swap. The fixture creates a database, makes it the program's current one and
 * remembers its folder. Tests then note the records or bytes and the folder listing, run
 * CompactImageDatabase, or CompactInto and SwapDatabaseFiles directly, and compare again. Success
 * has to keep the records, failure has to keep the database byte for byte, and neither may leave a
 * copy or backup behind.
 */
#include "viewer/store/Compaction.h"

#include "platform/afx/core/CFile.h"
#include "tests/support/TestSupport.h"
#include "viewer/store/CImageRecordset.h"
#include "viewer/store/HeadlessCompactProgress.h"
#include "viewer/store/StoreContext.h"
#include "viewer/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace store::testing;
namespace fs = std::filesystem;

namespace {

struct NamesRow {
    const char* name;
    const char* database;
    const char* compacted;
    const char* backup;
};

void PrintTo(const NamesRow& row, std::ostream* out)
{
    *out << row.name;
}

class CompactionNamesTest : public ::testing::TestWithParam<NamesRow> { };

// The match is on text, not on the file extension. "/a.mdb/Images.mdb" gives
// "/a3.mdb/Images3.mdb", so a matching folder name changes too, while "Images.MDB" has no match
// and comes back unchanged as all three names.
TEST_P(CompactionNamesTest, replaceEveryDotMdbAsWritten)
{
    const CompactionNames names = MakeCompactionNames(GetParam().database);
    EXPECT_EQ(names.database, GetParam().database);
    EXPECT_EQ(names.compacted, GetParam().compacted);
    EXPECT_EQ(names.backup, GetParam().backup);
}

INSTANTIATE_TEST_SUITE_P(Store, CompactionNamesTest,
    ::testing::Values(
        NamesRow { "plain", "/data/Images.mdb", "/data/Images3.mdb", "/data/Images.md1" },
        NamesRow {
            "everyOccurrence", "/a.mdb/Images.mdb", "/a3.mdb/Images3.mdb", "/a.md1/Images.md1" },
        NamesRow { "notAtTheEnd", "/data/Images.mdbx", "/data/Images3.mdbx", "/data/Images.md1x" },
        NamesRow { "none", "/data/pictures.db", "/data/pictures.db", "/data/pictures.db" },
        NamesRow { "otherCase", "/data/Images.MDB", "/data/Images.MDB", "/data/Images.MDB" }),
    [](const auto& info) { return std::string(info.param.name); });

class StoreCompactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = setUpDatabase();
        startNewProgram(database);
        folder = fs::path(database).parent_path();
    }

    // `count` pictures, of which every one but each fifth is deleted again, so that the
    // file has free space to lose.
    void fillWithGaps(int count)
    {
        // Local on purpose of scope: a recordset still open on the database makes
        // CompactImageDatabase fail, as aDatabaseOpenElsewhereIsLeftAsItWas shows.
        CImageRecordset recordset;
        recordset.OpenTable();
        for (int i = 1; i <= count; ++i) {
            const std::string file = pictureFile("p.bin", pictureBytes(20000, i));
            // The returned ID has to equal i, which needs a table that has handed out no IDs yet,
            // so fill a fresh database once. A failed ASSERT leaves this helper but not the
            // calling test.
            ASSERT_EQ(recordset.StorePictureFile(file.c_str(), "PNG", infoOf(i, i)), i);
        }
        for (int i = 1; i <= count; ++i) {
            // With a count of 30 the records 5, 10, 15, 20, 25 and 30 survive; with 5 only record
            // 5 does.
            if (i % 5 != 0)
                recordset.DeleteById(i);
        }
    }

    struct Content {
        std::vector<std::int64_t> ids;
        std::vector<std::string> data;
        // Compares both vectors element by element. Since data[n] belongs to ids[n], a picture
        // that moved to another ID counts as a difference.
        bool operator==(const Content&) const = default;
    };

    Content content()
    {
        RawDatabase raw(database);
        Content content { raw.ids(), {} };
        for (auto id : content.ids)
            content.data.push_back(
                *raw.blob("SELECT [Data] FROM [Images List] WHERE [ID] = " + std::to_string(id)));
        return content;
    }

    std::vector<std::string> files() { return filesIn(folder); }

    std::string path(const char* name) { return (folder / name).string(); }

    std::string database;
    fs::path folder;
    HeadlessCompactProgress dialog;
};

TEST_F(StoreCompactionTest, swapsInASmallerCopyWithTheSameRecords)
{
    fillWithGaps(30);
    const Content before = content();
    const auto sizeBefore = fs::file_size(database);
    // Taken before compaction so that a forgotten copy, backup or journal shows up as an extra
    // name in the later comparison.
    const auto filesBefore = files();

    const lumora::Status status = CompactImageDatabase(dialog);
    ASSERT_TRUE(status) << status.error().message;

    EXPECT_EQ(content(), before);
    EXPECT_LT(fs::file_size(database), sizeBefore);
    EXPECT_EQ(integrityCheck(database), "ok");
    EXPECT_EQ(files(), filesBefore);
    EXPECT_EQ(dialog.caption(), "Compact Repeated Images");
    EXPECT_TRUE(dialog.cancelDisabled());
    EXPECT_FALSE(dialog.visible());
    EXPECT_EQ(dialog.position(), 0);
}

TEST_F(StoreCompactionTest, replacesWhatAnEarlierRunLeftBehind)
{
    fillWithGaps(5);
    const Content before = content();
    const auto filesBefore = files();
    // These are the names MakeCompactionNames derives from Images.mdb, plus a journal for the
    // copy. The listing was taken before they were written, so the test passes only if the run
    // also clears them away.
    lumora::testing::writeFile(path("Images3.mdb"), "half a copy");
    lumora::testing::writeFile(path("Images3.mdb-journal"), "its journal");
    lumora::testing::writeFile(path("Images.md1"), "an old backup");
    ASSERT_TRUE(CompactImageDatabase(dialog));
    EXPECT_EQ(content(), before);
    EXPECT_EQ(files(), filesBefore);
}

TEST_F(StoreCompactionTest, aDatabaseOpenElsewhereIsLeftAsItWas)
{
    fillWithGaps(5);
    const std::string bytesBefore = lumora::testing::readFile(database);
    const auto filesBefore = files();
    CImageRecordset other;
    other.OpenTable();
    // Without this check a recordset that failed to open would hold nothing, and the refusal
    // expected below would have no cause.
    ASSERT_EQ(other.openFailed, 0);
    EXPECT_FALSE(CompactImageDatabase(dialog));
    EXPECT_EQ(lumora::testing::readFile(database), bytesBefore);
    EXPECT_EQ(files(), filesBefore);
}

// Without ".mdb" in the path the database, copy and backup names are all the same, as the "none"
// row above shows. Compacting would then have the database as its own destination, so the call has
// to fail and touch nothing.
TEST_F(StoreCompactionTest, aPathWithoutDotMdbIsNotCompacted)
{
    const std::string other = path("pictures.db");
    fs::copy_file(database, other);
    startNewProgram(other);
    const std::string bytesBefore = lumora::testing::readFile(other);
    const auto filesBefore = files();
    const lumora::Status status = CompactImageDatabase(dialog);
    EXPECT_FALSE(status);
    EXPECT_EQ(lumora::testing::readFile(other), bytesBefore);
    EXPECT_EQ(files(), filesBefore);
}

// Covers a source that does not exist and one whose 8192 bytes are no database. A destination left
// by either could later be taken for a finished copy.
TEST_F(StoreCompactionTest, aFailedCopyLeavesNoDestination)
{
    EXPECT_FALSE(CompactInto(path("Missing.mdb").c_str(), path("Missing3.mdb").c_str()));
    EXPECT_FALSE(CompactInto(
        pictureFile("garbage.mdb", std::string(8192, 'g')).c_str(), path("Garbage3.mdb").c_str()));
    EXPECT_FALSE(fs::exists(path("Missing3.mdb")));
    EXPECT_FALSE(fs::exists(path("Garbage3.mdb")));
}

struct SwapRow {
    const char* name;
    // A plain function pointer, so the rows can only use lambdas without captures. The test owns
    // the holder and passes it in, which keeps a file opened by the row open until after the swap.
    void (*arrange)(const std::string& database, const std::string& backup, CFile& holder);
};

void PrintTo(const SwapRow& row, std::ostream* out)
{
    *out << row.name;
}

// StoreCompactionTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FailedSwap : public StoreCompactionTest, public ::testing::WithParamInterface<SwapRow> { };

TEST_P(FailedSwap, keepsTheOldDatabaseAndRemovesTheCopy)
{
    fillWithGaps(5);
    const std::string copy = path("Images3.mdb");
    const std::string backup = path("Images.md1");
    ASSERT_TRUE(CompactInto(database.c_str(), copy.c_str()));
    const std::string bytesBefore = lumora::testing::readFile(database);
    CFile holder;
    GetParam().arrange(database, backup, holder);
    // Listed after arrange, so the obstacle itself is expected to stay. Only the copy is struck
    // from the list, because a failed swap has to remove it.
    auto expectedFiles = files();
    std::erase(expectedFiles, "Images3.mdb");

    EXPECT_FALSE(SwapDatabaseFiles(database.c_str(), copy.c_str(), backup.c_str()));
    EXPECT_EQ(lumora::testing::readFile(database), bytesBefore);
    EXPECT_EQ(files(), expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(Store, FailedSwap,
    ::testing::Values(SwapRow { "backupNameTaken",
                          [](const std::string&, const std::string& backup, CFile&) {
                              // A folder that DeleteFile cannot remove.
                              fs::create_directories(fs::path(backup) / "inside");
                          } },
        SwapRow { "databaseHeldOpen",
            [](const std::string& database, const std::string&, CFile& holder) {
                ASSERT_TRUE(holder.Open(database.c_str(), CFile::modeRead));
            } },
        SwapRow { "journalBesideTheDatabase",
            [](const std::string& database, const std::string&, CFile&) {
                // SQLite finds a rollback journal by the database's name. A file swapped in beside
                // this one could have the old database's pages rolled back into it, hence the
                // expected refusal.
                lumora::testing::writeFile(database + "-journal", "a hot journal");
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreCompactionTest, swapLeavesTheCopyAsTheDatabaseAndNothingElse)
{
    fillWithGaps(5);
    const auto filesBefore = files();
    const std::string copy = path("Images3.mdb");
    ASSERT_TRUE(CompactInto(database.c_str(), copy.c_str()));
    // Read before the swap, because afterwards the copy no longer exists under its own name.
    const std::string compacted = lumora::testing::readFile(copy);
    const auto permissionsBefore = fs::status(database).permissions();
    EXPECT_TRUE(SwapDatabaseFiles(database.c_str(), copy.c_str(), path("Images.md1").c_str()));
    EXPECT_EQ(lumora::testing::readFile(database), compacted);
    // The swapped-in file is a different file, so it has to be given the access rights the old
    // database had.
    EXPECT_EQ(fs::status(database).permissions(), permissionsBefore);
    EXPECT_EQ(files(), filesBefore);
}

} // namespace

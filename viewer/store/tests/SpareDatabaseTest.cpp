/*
 * Pins how the spare's name follows from the database path, and which files RestoreSpareDatabase
 * leaves behind. Each SpareRow describes a folder before and after as a map from file name to
 * content. The parameterized test writes the first map, runs the function once and compares the
 * whole folder with the second, so a leftover file fails a row just as wrong content does.
 */
#include "viewer/store/SpareDatabase.h"

#include "tests/support/TestSupport.h"
#include "viewer/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

TEST(StoreSpareDatabaseName, replacesTheLastThreeLettersMdb)
{
    EXPECT_EQ(SpareDatabaseName("/data/Images.mdb"), "/data/Images.111");
    EXPECT_EQ(SpareDatabaseName("Imagesmdb"), "Images111");
    // The match is case-sensitive and needs no dot. A path that does not end in "mdb", or is
    // shorter than three letters, gives an empty name.
    EXPECT_EQ(SpareDatabaseName("/data/Images.MDB"), "");
    EXPECT_EQ(SpareDatabaseName("/data/pictures.db"), "");
    EXPECT_EQ(SpareDatabaseName("db"), "");
}

using Files = std::map<std::string, std::string>;

struct SpareRow {
    const char* name;
    const char* database;
    Files before;
    Files after;
};

// GoogleTest finds this by argument-dependent lookup and names the row instead of dumping its
// members.
void PrintTo(const SpareRow& row, std::ostream* out)
{
    *out << row.name;
}

// Has the same name as the function under test and hides it inside the test body, hence the
// leading :: on the call there.
class RestoreSpareDatabase : public ::testing::TestWithParam<SpareRow> { };

TEST_P(RestoreSpareDatabase, leavesTheExpectedFiles)
{
    const fs::path folder = lumora::testing::makeTempDir("data");
    for (const auto& [name, bytes] : GetParam().before)
        lumora::testing::writeFile(folder / name, bytes);
    ::RestoreSpareDatabase((folder / GetParam().database).string().c_str());
    Files after;
    for (const std::string& name : store::testing::filesIn(folder))
        after[name] = lumora::testing::readFile(folder / name);
    EXPECT_EQ(after, GetParam().after);
}

// The spare takes the database's name only when the database is missing, and is removed when both
// exist. A journal beside a lost database has to go with it, since SQLite would otherwise roll it
// back into the restored file; without a spare to restore, it stays.
INSTANTIATE_TEST_SUITE_P(Store, RestoreSpareDatabase,
    ::testing::Values(SpareRow { "databaseMissing", "Images.mdb", { { "Images.111", "spare" } },
                          { { "Images.mdb", "spare" } } },
        SpareRow { "bothPresent", "Images.mdb",
            { { "Images.mdb", "database" }, { "Images.111", "spare" } },
            { { "Images.mdb", "database" } } },
        SpareRow { "lostDatabaseLeftItsJournal", "Images.mdb",
            { { "Images.111", "spare" }, { "Images.mdb-journal", "journal of the lost file" } },
            { { "Images.mdb", "spare" } } },
        SpareRow { "journalOfAPresentDatabaseStays", "Images.mdb",
            { { "Images.mdb", "database" }, { "Images.mdb-journal", "journal" },
                { "Images.111", "spare" } },
            { { "Images.mdb", "database" }, { "Images.mdb-journal", "journal" } } },
        SpareRow { "noSpare", "Images.mdb", { { "Images.mdb-journal", "journal" } },
            { { "Images.mdb-journal", "journal" } } },
        SpareRow { "pathWithoutMdb", "pictures.db", { { "pictures.111", "spare" } },
            { { "pictures.111", "spare" } } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

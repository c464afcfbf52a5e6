/*
 * Exercises CImageRecordset against database files in the test sandbox: storing, reading back,
 * numbering, selecting, deleting, and opens that fail. Most tests write through a recordset and
 * then look at the same file through RawDatabase, so that the stored form is checked apart from
 * the code that reads it back. startNewProgram stands for a restart of the program and matters to
 * the numbering, which continues from StoreContext. Parameterised suites cover picture lengths,
 * numbers too wide for their columns, source files that cannot be stored and databases that cannot
 * be opened.
 */
#include "viewer/store/CImageRecordset.h"

#include "platform/dao/CDaoException.h"
#include "tests/support/TestSupport.h"
#include "viewer/store/ScrambleHead.h"
#include "viewer/store/StoreContext.h"
#include "viewer/store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace store::testing;

namespace {

// Gives each test a database and a newly started program state, so that a test can expect its
// first stored record to get ID 1.
class StoreRecordsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = setUpDatabase();
        startNewProgram(database);
    }

    // Stores `bytes` through a recordset of its own, as a local store would.
    LONG store(const std::string& bytes, const ImageFileInfo& info = infoOf(10, 10),
        const char* type = "PNG")
    {
        // The recordset lives for this call alone, so IDs that go on rising from call to call must
        // come from StoreContext and not from the recordset.
        CImageRecordset recordset;
        recordset.OpenTable();
        EXPECT_EQ(recordset.openFailed, 0);
        return recordset.StorePictureFile(nextFile(bytes).c_str(), type, info);
    }

    // Counts up so that each source file within a test has its own name: picture-1, picture-2 and
    // so on.
    std::string nextFile(const std::string& bytes)
    {
        return pictureFile("picture-" + std::to_string(++m_files), bytes);
    }

    // The picture of `id` as WriteDataToFile gives it back.
    std::string readBack(LONG id)
    {
        // A separate recordset makes the bytes come from the database and not from whatever the
        // storing recordset still holds.
        CImageRecordset recordset;
        recordset.OpenTable();
        recordset.SelectById(id);
        const auto out = lumora::testing::sandboxDir() / "out.bin";
        EXPECT_TRUE(recordset.WriteDataToFile(out.c_str()));
        return lumora::testing::readFile(out);
    }

    std::string database;

private:
    int m_files = 0;
};

struct StoredFormRow {
    const char* name;
    std::size_t length;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const StoredFormRow& row, std::ostream* out)
{
    *out << row.name;
}

class StoredForm : public StoreRecordsetTest,
                   public ::testing::WithParamInterface<StoredFormRow> { };

// The lengths stand on both sides of the limit: 250 bytes must be stored unchanged and 251 with a
// scrambled head, while a single byte covers a file shorter than the head itself.
TEST_P(StoredForm, scramblesOnlyFilesOver250BytesAndGivesTheFileBack)
{
    const std::string bytes = pictureBytes(GetParam().length, 3);
    CImageRecordset recordset;
    recordset.OpenTable();
    const LONG id = recordset.StorePictureFile(nextFile(bytes).c_str(), "PNG", infoOf(5, 5));
    // Stops the test here on failure, because the query below names ID 1.
    ASSERT_EQ(id, 1);

    std::string expected = bytes;
    // The expectation uses ScrambleHead itself, so this test shows when scrambling applies; that
    // it changes the bytes at all is the subject of theScrambledHeadReallyDiffersFromTheFile.
    if (bytes.size() > LargestUnscrambledFile)
        ScrambleHead(reinterpret_cast<BYTE*>(expected.data()), ScrambleMode::Store);
    RawDatabase raw(database);
    EXPECT_EQ(raw.blob("SELECT [Data] FROM [Images List] WHERE [ID] = 1"), expected);
    // [Size] is the length of the picture file, which scrambling does not alter.
    EXPECT_EQ(raw.integers("SELECT [Size] FROM [Images List]"),
        std::vector<std::int64_t> { std::int64_t(bytes.size()) });

    // Twice on the record just stored, and twice after selecting it again.
    const auto first = lumora::testing::sandboxDir() / "first.bin";
    const auto second = lumora::testing::sandboxDir() / "second.bin";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "after the store" : "after SelectById");
        EXPECT_TRUE(recordset.WriteDataToFile(first.c_str()));
        // A second write from the same record must give the same file. If the first one restored
        // the head in place and left it so, this one would transform it once more and write a
        // damaged head.
        EXPECT_TRUE(recordset.WriteDataToFile(second.c_str()));
        EXPECT_EQ(lumora::testing::readFile(first), bytes);
        EXPECT_EQ(lumora::testing::readFile(second), bytes);
        // Each lock on the data must be released by the time WriteDataToFile returns.
        EXPECT_EQ(recordset.dataLockCount, 0);
        // Prepares the second round, in which the bytes come from a selected record and not from
        // the one just stored.
        recordset.SelectById(id);
    }
}

INSTANTIATE_TEST_SUITE_P(Store, StoredForm,
    ::testing::Values(StoredFormRow { "oneByte", 1 }, StoredFormRow { "exactly250", 250 },
        StoredFormRow { "just251", 251 }, StoredFormRow { "large", 70000 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreRecordsetTest, theScrambledHeadReallyDiffersFromTheFile)
{
    const std::string bytes = pictureBytes(251, 9);
    ASSERT_EQ(store(bytes), 1);
    RawDatabase raw(database);
    const auto stored = raw.blob("SELECT [Data] FROM [Images List]");
    // Must hold before the optional is dereferenced below.
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->substr(0, 100), bytes.substr(0, 100));
    // The remaining 151 of the 251 bytes lie behind the head and must be stored as they are.
    EXPECT_EQ(stored->substr(100), bytes.substr(100));
}

// The two sides differ in order: infoOf takes the width first, while stored begins with the
// height, so infoOf(640, 480, 8, 11, 3) is expected as { 480, 640, 8, 11, 3 }.
struct InfoRow {
    const char* name;
    ImageFileInfo info;
    std::vector<std::int64_t> stored; // height, width, bpp, format, total pages
};

void PrintTo(const InfoRow& row, std::ostream* out)
{
    *out << row.name;
}

class FileInformation : public StoreRecordsetTest,
                        public ::testing::WithParamInterface<InfoRow> { };

TEST_P(FileInformation, keepsTheLowBitsOfEachNumber)
{
    ASSERT_EQ(store(pictureBytes(300, 1), GetParam().info, "GIF"), 1);
    RawDatabase raw(database);
    std::vector<std::int64_t> stored;
    // The columns must be listed in the order of InfoRow::stored, because the values are compared
    // by position.
    for (const char* column : { "[Height]", "[Width]", "[BPP]", "[Format]", "[TotalPage]" })
        stored.push_back(
            raw.integers(std::string("SELECT ") + column + " FROM [Images List]").at(0));
    EXPECT_EQ(stored, GetParam().stored);
    EXPECT_EQ(raw.text("SELECT [Type] FROM [Images List]"), "GIF");
    // [v], [c1] and [c2] are expected with the same values for each row, whatever the picture's
    // own numbers are.
    EXPECT_EQ(raw.integers("SELECT [v] FROM [Images List]"), std::vector<std::int64_t> { 1 });
    EXPECT_EQ(raw.text("SELECT [c1] FROM [Images List]"), "c1");
    EXPECT_EQ(raw.text("SELECT [c2] FROM [Images List]"), "c2");

    CImageRecordset recordset;
    recordset.OpenTable();
    recordset.SelectById(1);
    // The narrowed values must also survive the way back through the recordset, including the
    // negative height of the height40000 row.
    EXPECT_EQ(recordset.m_Height, GetParam().stored[0]);
    EXPECT_EQ(recordset.m_Width, GetParam().stored[1]);
    EXPECT_EQ(recordset.m_Size, 300);
}

// Width and height keep 16 bits, the height read as signed: 70000 - 65536 = 4464 and 40000 - 65536
// = -25536. The other three numbers keep 8 bits: depth 280 - 256 = 24, format 267 - 256 = 11, and
// 256 pages become 0.
INSTANTIATE_TEST_SUITE_P(Store, FileInformation,
    ::testing::Values(InfoRow { "plain", infoOf(640, 480, 8, 11, 3), { 480, 640, 8, 11, 3 } },
        InfoRow { "width70000", infoOf(70000, 10), { 10, 4464, 24, 2, 1 } },
        InfoRow { "height40000", infoOf(10, 40000), { -25536, 10, 24, 2, 1 } },
        InfoRow { "depth280", infoOf(1, 1, 280), { 1, 1, 24, 2, 1 } },
        InfoRow { "format267pages256", infoOf(1, 1, 8, 267, 256), { 1, 1, 8, 11, 0 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreRecordsetTest, numbersRecordsAfterTheLastRecordPresentAtStart)
{
    CImageRecordset list;
    list.OpenIdList();
    EXPECT_EQ(list.openFailed, 0);
    EXPECT_TRUE(list.IsEmpty());
    // An empty table leaves the last ID at 0, so the first store below gets 1.
    EXPECT_EQ(StoreContext::program().lastImageId, 0);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(store(pictureBytes(40, i)), i);
    CImageRecordset table;
    table.OpenTable();
    table.DeleteById(3);
    table.DeleteById(4);
    table.CloseQuietly();

    // Records 1, 2, 5 when the program starts.
    startNewProgram(database);
    CImageRecordset ids;
    ids.OpenIdList();
    // Opening the ID list leaves it on the last record, and that record's ID, not the number of
    // records (3), becomes lastImageId.
    EXPECT_EQ(ids.m_ID, 5);
    EXPECT_EQ(StoreContext::program().lastImageId, 5);
    EXPECT_EQ(store(pictureBytes(40, 6)), 6);

    // A deleted newest number is not handed out again by the same program...
    table.OpenTable();
    table.DeleteById(6);
    // The highest ID present is 5 again, but lastImageId is still 6, so the next number is 7.
    EXPECT_EQ(store(pictureBytes(40, 7)), 7);
    table.DeleteById(7);
    table.CloseQuietly();
    // ...but by the next one, which starts from the last record present.
    startNewProgram(database);
    // The list is still open from the previous start; it is closed so that OpenIdList reads the
    // table as it is now.
    ids.CloseQuietly();
    ids.OpenIdList();
    EXPECT_EQ(StoreContext::program().lastImageId, 5);
    // 5 + 1 = 6, a number that the earlier run had already given to a record since deleted.
    EXPECT_EQ(store(pictureBytes(40, 8)), 6);
    RawDatabase raw(database);
    EXPECT_EQ(raw.ids(), (std::vector<std::int64_t> { 1, 2, 5, 6 }));
}

TEST_F(StoreRecordsetTest, idListAndSummaryBindOnlyTheirFields)
{
    ASSERT_EQ(store(pictureBytes(260, 1), infoOf(30, 20, 8, 6, 1), "BMP"), 1);
    ASSERT_EQ(store(pictureBytes(270, 2), infoOf(31, 21, 4, 3, 2), "TIF"), 2);

    CImageRecordset ids;
    ids.OpenIdList();
    EXPECT_EQ(ids.m_ID, 2);
    // Record 2 has a size of 270; the member stays 0 because the ID list does not bind [Size].
    EXPECT_EQ(ids.m_Size, 0);
    std::vector<LONG> walked;
    // The list stands on record 2 after opening, so the walk has to go back to the first record.
    for (ids.MoveFirst(); !ids.IsEOF(); ids.MoveNext())
        walked.push_back(ids.m_ID);
    EXPECT_EQ(walked, (std::vector<LONG> { 1, 2 }));

    CImageRecordset summary;
    summary.OpenSummary();
    EXPECT_EQ(summary.m_ID, 2);
    EXPECT_EQ(summary.m_Type, "TIF");
    EXPECT_EQ(summary.m_Width, 31);
    EXPECT_EQ(summary.m_TotalPage, 2);
    EXPECT_EQ(summary.m_Size, 270);
    // The stored record has both picture bytes and a [c1] text. Their members stay empty because
    // the summary does not fetch them, which spares it from loading whole pictures.
    EXPECT_EQ(summary.m_Data.m_dwDataLength, 0u);
    EXPECT_EQ(summary.m_c1, "");
}

TEST_F(StoreRecordsetTest, deleteByIdTouchesOnlyAnExistingPositiveId)
{
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(store(pictureBytes(20, i)), i);
    CImageRecordset recordset;
    recordset.OpenTable();
    RawDatabase raw(database);
    // 0 and -3 are below the lowest valid ID, and 99 is valid but absent.
    for (LONG id : { 0, -3, 99 }) {
        recordset.DeleteById(id);
        EXPECT_EQ(raw.ids(), (std::vector<std::int64_t> { 1, 2, 3 })) << id;
    }
    recordset.DeleteById(2);
    // Read through a second connection, so the deletion must be visible outside the recordset as
    // soon as DeleteById returns.
    EXPECT_EQ(raw.ids(), (std::vector<std::int64_t> { 1, 3 }));
    // The record is already gone, so a repeated deletion must neither fail nor take a neighbour.
    recordset.DeleteById(2);
    EXPECT_EQ(raw.ids(), (std::vector<std::int64_t> { 1, 3 }));
}

TEST_F(StoreRecordsetTest, selectByIdPassesOverIdsBelowOne)
{
    ASSERT_EQ(store(pictureBytes(20, 1)), 1);
    ASSERT_EQ(store(pictureBytes(20, 2)), 2);
    CImageRecordset recordset;
    recordset.OpenTable();
    recordset.SelectById(2);
    // Neither of these calls may move the selection or rewrite the filter, so record 2 stays
    // current. Callers that need to notice such an ID have to check it before they select.
    recordset.SelectById(0);
    recordset.SelectById(-1);
    EXPECT_EQ(recordset.m_ID, 2);
    EXPECT_EQ(recordset.m_strFilter, "[ID] = 2");
    // 7 is a valid ID without a record: here the filter does change, and the recordset becomes
    // empty instead of keeping record 2.
    recordset.SelectById(7);
    EXPECT_TRUE(recordset.IsEmpty());
}

// Holds a function and not a path, because the rows are built when the suite is registered; the
// file itself must be made while the test runs.
struct FailedStoreRow {
    const char* name;
    std::string (*file)();
};

void PrintTo(const FailedStoreRow& row, std::ostream* out)
{
    *out << row.name;
}

class FailedStore : public StoreRecordsetTest,
                    public ::testing::WithParamInterface<FailedStoreRow> { };

TEST_P(FailedStore, givesMinusOneAndKeepsTheNumbering)
{
    CImageRecordset recordset;
    recordset.OpenTable();
    ASSERT_EQ(recordset.StorePictureFile(nextFile("first").c_str(), "PNG", infoOf(1, 1)), 1);
    // The failing store stands between two good ones, so that a number used up by it would show as
    // a gap: the third file must get 2, not 3.
    EXPECT_EQ(recordset.StorePictureFile(GetParam().file().c_str(), "PNG", infoOf(1, 1)), -1);
    EXPECT_EQ(StoreContext::program().lastImageId, 1);
    EXPECT_EQ(recordset.StorePictureFile(nextFile("third").c_str(), "PNG", infoOf(1, 1)), 2);
    RawDatabase raw(database);
    EXPECT_EQ(raw.ids(), (std::vector<std::int64_t> { 1, 2 }));
}

// Three ways for a source to yield no picture: no file, a file without bytes, and a path that
// names a folder.
INSTANTIATE_TEST_SUITE_P(Store, FailedStore,
    ::testing::Values(FailedStoreRow { "missingFile",
                          [] { return (lumora::testing::sandboxDir() / "missing.png").string(); } },
        FailedStoreRow { "emptyFile", [] { return pictureFile("empty.png", ""); } },
        FailedStoreRow {
            "folder", [] { return lumora::testing::makeTempDir("folder.png").string(); } }),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the FailedStore cases, this store fails after its record has been numbered, and the
// number is then not taken back.
TEST_F(StoreRecordsetTest, aTakenIdFailsTheStoreButStaysHandedOut)
{
    CImageRecordset recordset;
    recordset.OpenTable();
    ASSERT_EQ(recordset.StorePictureFile(nextFile("one").c_str(), "PNG", infoOf(1, 1)), 1);
    // As if the program had not read the last ID before storing.
    StoreContext::program().lastImageId = 0;
    // The counter goes from 0 to 1, and ID 1 already exists, so the record cannot be added.
    // Because the counter stays at 1, the next store gets 2 and succeeds.
    EXPECT_EQ(recordset.StorePictureFile(nextFile("two").c_str(), "PNG", infoOf(1, 1)), -1);
    EXPECT_EQ(StoreContext::program().lastImageId, 1);
    EXPECT_EQ(recordset.StorePictureFile(nextFile("three").c_str(), "PNG", infoOf(1, 1)), 2);
    RawDatabase raw(database);
    EXPECT_EQ(raw.ids(), (std::vector<std::int64_t> { 1, 2 }));
    // The failed store must not have replaced the picture that already owns the ID.
    EXPECT_EQ(readBack(1), "one");
    EXPECT_EQ(readBack(2), "three");
}

TEST_F(StoreRecordsetTest, aClosedRecordsetStoresNothing)
{
    CImageRecordset recordset;
    EXPECT_EQ(recordset.StorePictureFile(nextFile("x").c_str(), "PNG", infoOf(1, 1)), -1);
    // The refusal comes before numbering, so no ID is lost.
    EXPECT_EQ(StoreContext::program().lastImageId, 0);
}

TEST_F(StoreRecordsetTest, writeDataToFileThatFailsLeavesTheRecordIntact)
{
    // 600 bytes is above the scrambling limit, so the write has a head to restore. If the failed
    // attempt left the record's bytes changed, the successful write below would show it.
    const std::string bytes = pictureBytes(600, 4);
    ASSERT_EQ(store(bytes), 1);
    CImageRecordset recordset;
    recordset.OpenTable();
    recordset.SelectById(1);
    // The parent folder does not exist, so the output file cannot be created.
    const auto nowhere = lumora::testing::sandboxDir() / "no-such-folder" / "out.bin";
    EXPECT_FALSE(recordset.WriteDataToFile(nowhere.c_str()));
    // The failure path must release the data lock too.
    EXPECT_EQ(recordset.dataLockCount, 0);
    const auto out = lumora::testing::sandboxDir() / "out.bin";
    EXPECT_TRUE(recordset.WriteDataToFile(out.c_str()));
    EXPECT_EQ(lumora::testing::readFile(out), bytes);
}

TEST_F(StoreRecordsetTest, writeDataToFileOfAnEmptyPictureIsFalse)
{
    RawDatabase raw(database);
    // Inserted with SQL because StorePictureFile refuses an empty file, as the emptyFile row of
    // FailedStore shows.
    raw.execute(
        "INSERT INTO [Images List] ([ID], [Type], [Size], [Data]) VALUES (1, 'PNG', 0, X'')");
    CImageRecordset recordset;
    recordset.OpenTable();
    const auto out = lumora::testing::sandboxDir() / "out.bin";
    EXPECT_FALSE(recordset.WriteDataToFile(out.c_str()));
    EXPECT_EQ(recordset.dataLockCount, 0);
}

struct BrokenDatabaseRow {
    const char* name;
    std::string (*make)();
};

void PrintTo(const BrokenDatabaseRow& row, std::ostream* out)
{
    *out << row.name;
}

// Does not derive from StoreRecordsetTest, whose SetUp would first put a usable database in place.
class BrokenDatabase : public ::testing::TestWithParam<BrokenDatabaseRow> { };

TEST_P(BrokenDatabase, opensFailQuietlyExceptTheSummary)
{
    startNewProgram(GetParam().make());
    // A marker value: a failed OpenIdList must leave the last ID alone, since putting it back to 0
    // would start the numbering over.
    StoreContext::program().lastImageId = 42;
    CImageRecordset table;
    table.OpenTable();
    EXPECT_EQ(table.openFailed, 1);
    EXPECT_FALSE(table.IsOpen());
    CImageRecordset ids;
    ids.OpenIdList();
    EXPECT_EQ(ids.openFailed, 1);
    EXPECT_EQ(StoreContext::program().lastImageId, 42);
    // The table and the ID list report failure through openFailed, while OpenSummary lets the
    // exception out; DeleteRepeatedImages relies on this to return its error.
    CImageRecordset summary;
    bool threw = false;
    try {
        summary.OpenSummary();
    } catch (CDaoException* error) {
        threw = true;
        // The exception arrives as a pointer, and the catcher has to release it with Delete.
        error->Delete();
    }
    EXPECT_TRUE(threw);
}

INSTANTIATE_TEST_SUITE_P(Store, BrokenDatabase,
    ::testing::Values(BrokenDatabaseRow { "missing",
                          [] { return (lumora::testing::sandboxDir() / "Images.mdb").string(); } },
        BrokenDatabaseRow {
            "notADatabase", [] { return pictureFile("Images.mdb", std::string(4096, 'x')); } },
        BrokenDatabaseRow { "withoutTheTable",
            [] {
                // A usable database with a different table, so the failure comes from the missing
                // [Images List] and not from the file.
                const std::string path = pictureFile("Images.mdb", "");
                RawDatabase(path).execute("CREATE TABLE other (a INTEGER)");
                return path;
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreRecordsetPaths, opensTheDatabaseNamedByTheInstallationPaths)
{
    const std::string database = setUpDatabase();
    startNewProgram(database);
    // With the override empty, databasePath has to fall back to the installation paths, which must
    // name the same file.
    StoreContext::program().databasePathOverride.Empty();
    EXPECT_EQ(StoreContext::program().databasePath(), database.c_str());
    CImageRecordset recordset;
    recordset.OpenTable();
    ASSERT_EQ(recordset.openFailed, 0);
    const std::string file = pictureFile("p.png", "picture");
    EXPECT_EQ(recordset.StorePictureFile(file.c_str(), "PNG", infoOf(1, 1)), 1);
    RawDatabase raw(database);
    // Confirms that the record landed in the file named by the installation paths.
    EXPECT_EQ(raw.ids(), std::vector<std::int64_t> { 1 });
}

} // namespace

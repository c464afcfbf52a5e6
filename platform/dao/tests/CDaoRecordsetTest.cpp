/*
 * Exercises recordsets against real SQLite files, from opening and moving to adding, deleting and
 * failing. A test builds a database with makeDatabase, binds an ItemRecordset or ImageRecordset to
 * it, and sets the SQL, m_strFilter or m_nFields before the Open or Requery that is to use them.
 * Results are read from the bound members, which follow the current record, and, where writing
 * matters, from the file through a RawDatabase beside the recordset. Errors are compared by their
 * code through daoErrorOf. Parameterized suites run one body over a table of cases, so a new case
 * usually needs only a new row.
 */
#include "platform/dao/CDaoRecordset.h"
#include "platform/dao/CDaoException.h"
#include "platform/dao/tests/DaoTestSupport.h"
#include "platform/dao/tests/TestRecordsets.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace lumora::dao::testing;

namespace {

// Rows added in the order 5, 1, 3, so table order differs from the order of the IDs.
std::string itemsDatabase(const std::string& extraSql = "")
{
    // extraSql is pasted between the table definition and the first INSERT with nothing added
    // after it, so a caller that passes some must end it with a semicolon. The three Data values
    // are one, two and three bytes long, so a value taken from the wrong record shows in its
    // length too.
    return makeDatabase("items.db",
        std::string(itemsTableSql) + ";" + extraSql
            + "INSERT INTO Items VALUES (5, 'five', 50, 1, x'05');"
              "INSERT INTO Items VALUES (1, 'one', 10, 0, x'0101');"
              "INSERT INTO Items VALUES (3, 'three', 30, 1, x'030303');");
}

// Collects IDs from the current record onward, without moving to the first one. Called after a
// MoveNext it therefore gives only the rest of the set, and it leaves the recordset at its end.
std::vector<LONG> walk(ItemRecordset& items)
{
    std::vector<LONG> ids;
    // The guard turns a MoveNext that never reaches the end into a failed comparison instead of a
    // test that hangs.
    for (int guard = 0; !items.IsEOF() && guard < 1000; ++guard) {
        ids.push_back(items.m_ID);
        items.MoveNext();
    }
    return ids;
}

// The table starts empty; tests that need pictures add them through storePicture, and so through
// the recordset itself.
std::string imagesDatabase()
{
    return makeDatabase("images.db", imagesTableSql);
}

} // namespace

// One way to open the Items recordset: `fields` goes into m_nFields and has to suit the columns
// that `sql` selects, and `ids` lists the expected records in the order the walk must meet them.
struct SelectionCase {
    const char* name;
    const char* sql;
    UINT fields;
    const char* filter;
    std::vector<LONG> ids;
};

class RecordsetSelection : public ::testing::TestWithParam<SelectionCase> { };

TEST_P(RecordsetSelection, opensOnTheRecordsTheSqlAndFilterSelect)
{
    const SelectionCase& row = GetParam();
    ItemRecordset items(itemsDatabase(), row.sql);
    items.m_nFields = row.fields;
    items.m_strFilter = row.filter;
    items.Open();
    EXPECT_EQ(walk(items), row.ids);
    // The walk has just run to the end, so IsEOF is true in every case; IsBOF tells the empty set
    // from one that was merely walked through.
    EXPECT_EQ(items.IsBOF() && items.IsEOF(), row.ids.empty());
}

// In ownConditionAndFilterBothApply the text's own condition leaves 5 and 3, and the filter then
// drops 5, so only 3 remains. The last case ends its filter in an SQL comment, which would swallow
// whatever follows on the same line; the expected 5, 1, 3 shows that the rest of the statement
// still counts.
INSTANTIATE_TEST_SUITE_P(Dao, RecordsetSelection,
    ::testing::Values(SelectionCase { "tableInInsertionOrder", "[Items]", 5, "", { 5, 1, 3 } },
        SelectionCase { "tableNameWithoutBrackets", "Items", 5, "ID = 3", { 3 } },
        SelectionCase { "filterPicksOne", "[Items]", 5, "[ID] = 1", { 1 } },
        SelectionCase { "filterPicksNone", "[Items]", 5, "[ID] = 42", {} },
        SelectionCase { "idListStatement", "Select [ID] FROM [Items]", 1, "", { 5, 1, 3 } },
        SelectionCase { "ownConditionAndFilterBothApply",
            "SELECT [ID], [Name] FROM [Items] WHERE [ID] > 1", 2, "[ID] < 5", { 3 } },
        SelectionCase {
            "ownOrderIsKept", "SELECT * FROM Items ORDER BY ID DESC", 5, "", { 5, 3, 1 } },
        SelectionCase {
            "filterEndingInCommentKeepsTableOrder", "[Items]", 5, "[ID] > 0 -- all", { 5, 1, 3 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDaoRecordset, readsEveryKindOfFieldOfTheCurrentRecord)
{
    ItemRecordset items(itemsDatabase());
    items.Open();
    EXPECT_EQ(items.m_ID, 5);
    EXPECT_STREQ(items.m_Name, "five");
    EXPECT_EQ(items.m_Count, 50);
    EXPECT_EQ(items.m_Flag, 1);
    // The length is given explicitly, here and below, so that the comparison covers the byte count
    // and does not depend on a terminating zero.
    EXPECT_EQ(bytesOf(items.m_Data), std::string("\x05", 1));
    items.MoveLast();
    EXPECT_EQ(items.m_ID, 3);
    EXPECT_STREQ(items.m_Name, "three");
    EXPECT_EQ(bytesOf(items.m_Data), std::string("\x03\x03\x03", 3));
    EXPECT_FALSE(items.IsEOF());
}

TEST(CDaoRecordset, narrowFieldsKeepTheLowBitsOfWiderValues)
{
    // Values wider than the members they are read into lose their high bits. 2147483653 is 2^31 +
    // 5, which a 32-bit LONG shows as -2147483643; 70000 - 65536 gives 4464 for Count; 300 - 256
    // gives 44 for Flag. The second row shows the signs: Count keeps -2, while Flag reads 255 as a
    // positive number.
    const std::string path = makeDatabase("wide.db",
        std::string(itemsTableSql)
            + ";INSERT INTO Items VALUES (2147483653, "
              "'wide', 70000, 300, NULL);"
              "INSERT INTO Items VALUES (-1, 'signed', -2, 255, NULL)");
    ItemRecordset items(path);
    items.Open();
    EXPECT_EQ(items.m_ID, static_cast<LONG>(2147483653LL));
    EXPECT_EQ(items.m_Count, 4464);
    EXPECT_EQ(items.m_Flag, 44);
    EXPECT_EQ(items.m_Data.m_dwDataLength, 0u);
    // A length of 0 alone does not mean null, since a stored value may be empty; IsFieldNull tells
    // the two apart.
    EXPECT_TRUE(items.IsFieldNull(&items.m_Data));
    EXPECT_FALSE(items.IsFieldNull(&items.m_Count));
    items.MoveNext();
    EXPECT_EQ(items.m_ID, -1);
    EXPECT_EQ(items.m_Count, -2);
    EXPECT_EQ(items.m_Flag, 255);
}

TEST(CDaoRecordset, emptySetIsAtBeginningAndEndWithNullMembers)
{
    ItemRecordset items(itemsDatabase());
    items.Open();
    // Makes sure that a real record was loaded first. Without it the checks below could pass on
    // members that had never been filled.
    ASSERT_EQ(items.m_Data.m_dwDataLength, 1u);
    items.m_strFilter = "[ID] = 42";
    items.Requery();
    EXPECT_TRUE(items.IsBOF());
    EXPECT_TRUE(items.IsEOF());
    // No record must not mean "the record read last": a caller that writes out m_Data
    // would otherwise write another record's bytes.
    EXPECT_EQ(items.m_ID, 0);
    EXPECT_TRUE(items.m_Name.IsEmpty());
    EXPECT_EQ(items.m_Data.m_dwDataLength, 0u);
    // Only the length drops to zero. The handle stays valid, so a caller may still pass it to the
    // Global functions without a test for null.
    EXPECT_NE(items.m_Data.m_hData, nullptr);
    EXPECT_EQ(daoErrorOf([&] { items.MoveFirst(); }), DaoError::NoCurrentRecord);
    EXPECT_EQ(daoErrorOf([&] { items.MoveNext(); }), DaoError::NoCurrentRecord);
    EXPECT_EQ(daoErrorOf([&] { items.MoveLast(); }), DaoError::NoCurrentRecord);
}

// The end is a position after the last record, not an error: the first MoveNext gets there and
// clears the members, and only a second one raises. IsBOF stays false because the set has records,
// and MoveFirst brings the recordset back.
TEST(CDaoRecordset, movingPastTheLastRecordReachesTheEnd)
{
    ItemRecordset items(itemsDatabase());
    items.Open();
    items.MoveLast();
    items.MoveNext();
    EXPECT_TRUE(items.IsEOF());
    EXPECT_FALSE(items.IsBOF());
    EXPECT_EQ(items.m_ID, 0);
    EXPECT_EQ(daoErrorOf([&] { items.MoveNext(); }), DaoError::NoCurrentRecord);
    items.MoveFirst();
    EXPECT_EQ(items.m_ID, 5);
    EXPECT_FALSE(items.IsEOF());
}

// The set of records is fixed when the recordset opens, so row 8 stays out of the first walk
// although it is already in the file. Requery builds the set anew and stands on its first record,
// which is why the second walk needs no MoveFirst.
TEST(CDaoRecordset, seesAdditionsOfOthersOnlyAfterRequery)
{
    const std::string path = itemsDatabase();
    ItemRecordset items(path);
    items.Open();
    RawDatabase(path).execute("INSERT INTO Items VALUES (8, 'eight', 80, 0, NULL)");
    EXPECT_EQ(walk(items), (std::vector<LONG> { 5, 1, 3 }));
    items.Requery();
    EXPECT_EQ(walk(items), (std::vector<LONG> { 5, 1, 3, 8 }));
}

// The open set still lists 1 and 3 after another connection removes them. A single MoveNext from 5
// must pass over both and arrive at the end, not stop on a record that is gone.
TEST(CDaoRecordset, skipsRecordsThatOthersDeleted)
{
    const std::string path = itemsDatabase();
    ItemRecordset items(path);
    items.Open();
    RawDatabase(path).execute("DELETE FROM Items WHERE ID IN (1, 3)");
    items.MoveNext();
    EXPECT_TRUE(items.IsEOF());
    items.MoveFirst();
    EXPECT_EQ(walk(items), (std::vector<LONG> { 5 }));
}

// One class serves three selections of the same table. m_nFields tells how many of its fields are
// bound, so it has to be set before Open and agree with the columns selected: eight for the
// summary, one for the list of IDs, and the full count when it is left alone.
TEST(CDaoRecordset, pictureTableBindsTwelveEightOrOneFields)
{
    const std::string path = imagesDatabase();
    {
        ImageRecordset images(path);
        images.Open();
        storePicture(images, 7, std::string(300, 'p'));
    }
    ImageRecordset summary(path);
    summary.m_nFields = 8;
    summary.Open(dbOpenDynaset, imagesSummarySql);
    EXPECT_EQ(summary.m_ID, 7);
    EXPECT_STREQ(summary.m_Type, "PNG");
    EXPECT_EQ(summary.m_Width, 80);
    EXPECT_EQ(summary.m_Size, 300);
    // Unbound members keep what they had: the summary never reads the picture.
    EXPECT_EQ(summary.m_Data.m_dwDataLength, 0u);
    EXPECT_EQ(GlobalSize(summary.m_Data.m_hData), 10u);
    EXPECT_TRUE(summary.m_c1.IsEmpty());

    ImageRecordset ids(path);
    ids.m_nFields = 1;
    ids.Open(dbOpenDynaset, "Select [ID] FROM [Images List]");
    EXPECT_EQ(ids.m_ID, 7);
    EXPECT_TRUE(ids.m_Type.IsEmpty());

    ImageRecordset all(path);
    all.Open();
    EXPECT_EQ(all.m_v, 1);
    EXPECT_STREQ(all.m_c1, "c1");
    EXPECT_STREQ(all.m_c2, "c2");
    EXPECT_EQ(bytesOf(all.m_Data), std::string(300, 'p'));
}

TEST(CDaoRecordset, holdsOnlyTheCurrentRecordsLongBinary)
{
    const std::string path = imagesDatabase();
    // A large, a small and a middling picture, so that the memory block must first shrink from
    // 1048576 bytes to 10 and then grow to 3000.
    const std::vector<std::size_t> sizes = { 1 << 20, 10, 3000 };
    ImageRecordset images(path);
    images.Open();
    for (std::size_t i = 0; i < sizes.size(); ++i)
        storePicture(images, LONG(i + 1), std::string(sizes[i], char('a' + i)));
    images.Requery();
    // The handle is taken once and must stay the same for the three records. The block behind it
    // is resized on each move, so memory follows the current picture rather than the sum of those
    // read.
    const HGLOBAL handle = images.m_Data.m_hData;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(images.IsEOF());
        EXPECT_EQ(images.m_Data.m_dwDataLength, sizes[i]);
        EXPECT_EQ(GlobalSize(images.m_Data.m_hData), sizes[i]);
        EXPECT_EQ(images.m_Data.m_hData, handle);
        EXPECT_EQ(bytesOf(images.m_Data), std::string(sizes[i], char('a' + i)));
        images.MoveNext();
    }
}

struct LongBinaryCase {
    const char* name;
    std::size_t size;
};

class LongBinaryRoundTrip : public ::testing::TestWithParam<LongBinaryCase> { };

TEST_P(LongBinaryRoundTrip, storesAndReadsBackEveryByte)
{
    std::string bytes(GetParam().size, '\0');
    // The pattern makes misplaced bytes visible. Since 37 is odd, 256 bytes in a row hold each
    // value once, and i >> 10 shifts the sequence by one every 1024 bytes: byte 0 is 0, but byte
    // 1024 is 1. Kilobytes that were swapped or repeated side by side would therefore not compare
    // equal.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 37 + (i >> 10)) & 0xFF);
    const std::string path = imagesDatabase();
    {
        ImageRecordset images(path);
        images.Open();
        storePicture(images, 1, bytes);
    }
    RawDatabase raw(path);
    // An empty picture is a zero-length value, not a missing one.
    EXPECT_EQ(raw.bytes("SELECT [Data] FROM [Images List]"), std::optional<std::string>(bytes));
    ImageRecordset images(path);
    images.Open();
    EXPECT_EQ(images.m_Data.m_dwDataLength, bytes.size());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both values on a failure, here up
    // to five megabytes each.
    EXPECT_TRUE(bytesOf(images.m_Data) == bytes);
    EXPECT_FALSE(images.IsFieldNull(&images.m_Data));
}

INSTANTIATE_TEST_SUITE_P(Dao, LongBinaryRoundTrip,
    ::testing::Values(LongBinaryCase { "empty", 0 }, LongBinaryCase { "bytes250", 250 },
        LongBinaryCase { "bytes251", 251 }, LongBinaryCase { "fiveMegabytes", 5u << 20 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDaoRecordset, addedRecordJoinsTheSetAndBecomesCurrent)
{
    const std::string path = itemsDatabase();
    ItemRecordset items(path);
    items.Open();
    items.AddNew();
    items.m_ID = 9;
    items.m_Name = "nine";
    setBytes(items.m_Data, "999");
    // The mark is needed for Data: a long binary is not compared with an earlier copy, so without
    // it the new bytes would not be written.
    items.SetFieldDirty(&items.m_Data);
    items.Update();
    EXPECT_EQ(items.m_ID, 9);
    EXPECT_STREQ(items.m_Name, "nine");
    EXPECT_FALSE(items.IsEOF());
    items.MoveNext();
    EXPECT_TRUE(items.IsEOF());
    items.MoveFirst();
    // The new record stands last in the set without a Requery, after the records that were there
    // when the recordset opened.
    EXPECT_EQ(walk(items), (std::vector<LONG> { 5, 1, 3, 9 }));
    RawDatabase raw(path);
    EXPECT_EQ(raw.text("SELECT Name FROM Items WHERE ID = 9"), "nine");
    EXPECT_EQ(raw.bytes("SELECT Data FROM Items WHERE ID = 9"), std::optional<std::string>("999"));
}

TEST(CDaoRecordset, firstAdditionToAnEmptySetMakesItNonEmpty)
{
    ImageRecordset images(imagesDatabase());
    images.Open();
    ASSERT_TRUE(images.IsBOF() && images.IsEOF());
    storePicture(images, 1, "x");
    EXPECT_FALSE(images.IsBOF());
    EXPECT_FALSE(images.IsEOF());
    EXPECT_EQ(images.m_ID, 1);
}

TEST(CDaoRecordset, writesOnlyChangedOrMarkedFields)
{
    // Defaults make it visible which columns an addition names, because SQLite fills in a default
    // only for a column that the INSERT leaves out. Record 4 writes ID and Flag alone, so Name
    // becomes 'unnamed' and Count 7, and the unmarked Data stays null.
    const std::string path = makeDatabase("defaults.db",
        "CREATE TABLE Items (ID INTEGER, Name TEXT DEFAULT 'unnamed', "
        "Count SMALLINT DEFAULT 7, Flag TINYINT, Data BLOB)");
    ItemRecordset items(path);
    items.Open();
    items.AddNew();
    // Cached fields are found changed without a mark; the uncached long binary is not.
    items.m_ID = 4;
    items.m_Flag = 2;
    setBytes(items.m_Data, "unmarked");
    items.Update();
    items.AddNew();
    items.m_ID = 6;
    items.SetFieldNull(&items.m_Name);
    // Count still has its starting value 0 and would not be found changed. The mark forces it into
    // the INSERT, so the row gets 0 and not the default 7; in the same way the explicit null for
    // Name overrides 'unnamed'.
    items.SetFieldDirty(&items.m_Count);
    items.Update();

    RawDatabase raw(path);
    EXPECT_EQ(raw.text("SELECT Name FROM Items WHERE ID = 4"), "unnamed");
    EXPECT_EQ(
        raw.integers("SELECT Count FROM Items WHERE ID = 4"), (std::vector<std::int64_t> { 7 }));
    EXPECT_EQ(
        raw.integers("SELECT Flag FROM Items WHERE ID = 4"), (std::vector<std::int64_t> { 2 }));
    EXPECT_EQ(raw.bytes("SELECT Data FROM Items WHERE ID = 4"), std::nullopt);
    EXPECT_EQ(raw.text("SELECT Name FROM Items WHERE ID = 6"), "<null>");
    EXPECT_EQ(
        raw.integers("SELECT Count FROM Items WHERE ID = 6"), (std::vector<std::int64_t> { 0 }));
}

TEST(CDaoRecordset, fieldMarksFollowAddNewAndTheCache)
{
    ItemRecordset items(itemsDatabase());
    items.Open();
    items.AddNew();
    EXPECT_TRUE(items.IsFieldNull(&items.m_ID));
    // A null pointer asks about the bound fields as a whole: nothing is changed right after
    // AddNew, although the fields already count as null.
    EXPECT_FALSE(items.IsFieldDirty(nullptr));
    items.m_ID = 12;
    EXPECT_TRUE(items.IsFieldDirty(&items.m_ID));
    // Taking the mark off wins over the comparison: m_ID was set to 12 and never written, yet it
    // no longer counts as changed.
    items.SetFieldDirty(&items.m_ID, FALSE);
    EXPECT_FALSE(items.IsFieldDirty(&items.m_ID));
    items.SetFieldNull(nullptr, FALSE);
    EXPECT_FALSE(items.IsFieldNull(nullptr));
    // Fields are known by the address of their member, so the address of a variable that is not
    // bound names no field and raises ItemNotFound.
    int notBound = 0;
    EXPECT_EQ(daoErrorOf([&] { items.SetFieldDirty(&notBound); }), DaoError::ItemNotFound);
    // A record read after an abandoned addition has no changes.
    items.AddNew();
    items.MoveFirst();
    EXPECT_FALSE(items.IsFieldDirty(nullptr));
    EXPECT_FALSE(items.IsFieldNull(&items.m_ID));
}

struct RefusedAdditionCase {
    const char* name;
    const char* schema;
    LONG code;
};

class RefusedAddition : public ::testing::TestWithParam<RefusedAdditionCase> { };

// The same addition runs against each schema: ID 1 is already taken, Name is null and Count is
// negative. Each schema forbids just one of these, so the code that comes back shows which
// constraint was reported. A refused Update must leave the file unchanged and the addition open,
// so that the caller can correct the members and call Update again without a new AddNew.
TEST_P(RefusedAddition, raisesLeavesNoRecordAndKeepsTheAddition)
{
    const RefusedAdditionCase& row = GetParam();
    const std::string path = makeDatabase(
        "refuse.db", std::string(row.schema) + ";INSERT INTO Items (ID, Name) VALUES (1, 'one')");
    ItemRecordset items(path);
    items.Open();
    items.AddNew();
    items.m_ID = 1;
    items.SetFieldNull(&items.m_Name);
    items.m_Count = -1;
    EXPECT_EQ(daoErrorOf([&] { items.Update(); }), row.code);
    RawDatabase raw(path);
    EXPECT_EQ(raw.integers("SELECT count(*) FROM Items"), (std::vector<std::int64_t> { 1 }));
    // Still adding: the caller may put the record right and write it.
    items.m_ID = 2;
    items.SetFieldNull(&items.m_Name, FALSE);
    items.m_Name = "two";
    items.m_Count = 1;
    items.Update();
    EXPECT_EQ(raw.integers("SELECT ID FROM Items"), (std::vector<std::int64_t> { 1, 2 }));
}

// The row put in beforehand gives no Count. That passes the CHECK of ruleBroken, because SQLite
// refuses a row only when the condition is false, and a comparison with null is neither true nor
// false.
INSTANTIATE_TEST_SUITE_P(Dao, RefusedAddition,
    ::testing::Values(RefusedAdditionCase { "duplicateKey",
                          "CREATE TABLE Items (ID INTEGER UNIQUE, Name TEXT, Count SMALLINT, "
                          "Flag TINYINT, Data BLOB)",
                          DaoError::DuplicateValue },
        RefusedAdditionCase { "requiredFieldNull",
            "CREATE TABLE Items (ID INTEGER, Name TEXT NOT NULL, Count SMALLINT, "
            "Flag TINYINT, Data BLOB)",
            DaoError::NullNotAllowed },
        RefusedAdditionCase { "ruleBroken",
            "CREATE TABLE Items (ID INTEGER, Name TEXT, Count SMALLINT CHECK (Count >= 0), "
            "Flag TINYINT, Data BLOB)",
            DaoError::RuleViolated }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDaoRecordset, updateAndCancelNeedAnAddition)
{
    const std::string path = itemsDatabase();
    ItemRecordset items(path);
    items.Open();
    EXPECT_EQ(daoErrorOf([&] { items.Update(); }), DaoError::UpdateWithoutAddNew);
    EXPECT_EQ(daoErrorOf([&] { items.CancelUpdate(); }), DaoError::UpdateWithoutAddNew);

    items.AddNew();
    items.m_ID = 77;
    items.CancelUpdate();
    // CancelUpdate throws the typed values away and shows the record that was current before
    // AddNew.
    EXPECT_EQ(items.m_ID, 5);
    EXPECT_STREQ(items.m_Name, "five");

    // Moving abandons an addition.
    items.AddNew();
    items.m_ID = 78;
    items.MoveFirst();
    EXPECT_EQ(daoErrorOf([&] { items.Update(); }), DaoError::UpdateWithoutAddNew);
    // Looks for 77 and 78 together, so one query covers both the cancelled and the abandoned
    // addition.
    EXPECT_EQ(RawDatabase(path).integers("SELECT count(*) FROM Items WHERE ID >= 77"),
        (std::vector<std::int64_t> { 0 }));
}

TEST(CDaoRecordset, longBinaryLengthBeyondItsBlockIsRefused)
{
    const std::string path = itemsDatabase();
    ItemRecordset items(path);
    items.Open();
    items.AddNew();
    items.m_ID = 20;
    setBytes(items.m_Data, "abc");
    // The length now claims 4000 bytes for a value of three. Copying that many would read past the
    // block, so Update has to refuse before a row is written.
    items.m_Data.m_dwDataLength = 4000;
    items.SetFieldDirty(&items.m_Data);
    EXPECT_EQ(daoErrorOf([&] { items.Update(); }), DaoError::InvalidArgument);
    EXPECT_EQ(RawDatabase(path).integers("SELECT count(*) FROM Items"),
        (std::vector<std::int64_t> { 3 }));
}

// `movesBeforeDelete` picks the record to delete, counted from the first one of the filtered set.
// `emptyAfterDelete` speaks of that set and not of the table, which keeps two rows in every case.
struct DeleteCase {
    const char* name;
    const char* filter;
    int movesBeforeDelete;
    bool emptyAfterDelete;
    std::vector<LONG> afterMoveNext; // the walk from MoveNext on
};

class RecordsetDelete : public ::testing::TestWithParam<DeleteCase> { };

// Deleting clears the members but keeps the place in the set: a second Delete reports
// RecordDeleted, not NoCurrentRecord, and MoveNext goes on to the record after the deleted one.
TEST_P(RecordsetDelete, removesTheCurrentRecordAndMovesOnFromIt)
{
    const DeleteCase& row = GetParam();
    const std::string path = itemsDatabase();
    ItemRecordset items(path);
    items.m_strFilter = row.filter;
    items.Open();
    for (int i = 0; i < row.movesBeforeDelete; ++i)
        items.MoveNext();
    // Read before the deletion, which sets m_ID to 0.
    const LONG deleted = items.m_ID;
    items.Delete();
    EXPECT_EQ(items.m_ID, 0);
    EXPECT_EQ(items.IsBOF() && items.IsEOF(), row.emptyAfterDelete);
    EXPECT_EQ(daoErrorOf([&] { items.Delete(); }), DaoError::RecordDeleted);
    // When the only record is gone the set is empty, and MoveNext would raise NoCurrentRecord.
    if (!row.emptyAfterDelete) {
        items.MoveNext();
        EXPECT_EQ(walk(items), row.afterMoveNext);
    }
    RawDatabase raw(path);
    EXPECT_EQ(raw.integers("SELECT count(*) FROM Items WHERE ID = " + std::to_string(deleted)),
        (std::vector<std::int64_t> { 0 }));
    EXPECT_EQ(raw.integers("SELECT count(*) FROM Items"), (std::vector<std::int64_t> { 2 }));
}

// In lastRecord two moves lead from 5 over 1 to 3. Records 5 and 1 remain, so the set is not
// empty, but nothing follows the deleted place and the walk after MoveNext finds no records.
INSTANTIATE_TEST_SUITE_P(Dao, RecordsetDelete,
    ::testing::Values(DeleteCase { "firstRecord", "", 0, false, { 1, 3 } },
        DeleteCase { "middleRecord", "", 1, false, { 3 } },
        DeleteCase { "lastRecord", "", 2, false, {} },
        DeleteCase { "onlyRecordOfTheSet", "[ID] = 1", 0, true, {} }),
    [](const auto& info) { return std::string(info.param.name); });

// Covers both ways to have no current record: a set that is empty, and a position past the last
// record of a set that is not.
TEST(CDaoRecordset, deleteWithoutACurrentRecordIsRefused)
{
    const std::string path = itemsDatabase();
    ItemRecordset items(path);
    items.m_strFilter = "[ID] = 42";
    items.Open();
    EXPECT_EQ(daoErrorOf([&] { items.Delete(); }), DaoError::NoCurrentRecord);
    items.m_strFilter.Empty();
    items.Requery();
    items.MoveLast();
    items.MoveNext();
    EXPECT_EQ(daoErrorOf([&] { items.Delete(); }), DaoError::NoCurrentRecord);
    EXPECT_EQ(RawDatabase(path).integers("SELECT count(*) FROM Items"),
        (std::vector<std::int64_t> { 3 }));
}

// The recordset still shows record 5 when another connection removes it. Delete must report that
// instead of passing as a success, and it must keep its place so that MoveNext reaches 1.
TEST(CDaoRecordset, deletingARecordThatOthersDeletedSaysSo)
{
    const std::string path = itemsDatabase();
    ItemRecordset items(path);
    items.Open();
    RawDatabase(path).execute("DELETE FROM Items WHERE ID = 5");
    EXPECT_EQ(daoErrorOf([&] { items.Delete(); }), DaoError::RecordDeleted);
    items.MoveNext();
    EXPECT_EQ(items.m_ID, 1);
}

// `kept` opens while the table is empty and so needs a Requery to see what `writer` added, just as
// `writer` needs one to notice the deletion made through `kept`. The pictures are filled with
// their own ID, so the check on `reader` also proves that its filter chose the right row.
TEST(CDaoRecordset, severalRecordsetsOnOneFileWorkSideBySide)
{
    const std::string path = imagesDatabase();
    ImageRecordset kept(path);
    kept.Open();
    ImageRecordset writer(path);
    writer.Open();
    for (LONG id = 1; id <= 3; ++id)
        storePicture(writer, id, std::string(100000, char(id)));
    ImageRecordset reader(path);
    reader.m_strFilter = "[ID] = 2";
    reader.Open();
    EXPECT_EQ(bytesOf(reader.m_Data), std::string(100000, char(2)));
    kept.Requery();
    kept.MoveLast();
    EXPECT_EQ(kept.m_ID, 3);
    kept.Delete();
    writer.Requery();
    writer.MoveLast();
    EXPECT_EQ(writer.m_ID, 2);
}

struct OpenFailureCase {
    const char* name;
    const char* file; // "items", "missing", "text", "" (no name)
    const char* sql;
    const char* filter;
    int openType;
    int options;
    LONG code;
};

class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> { };

TEST_P(OpenFailure, raisesAndStaysClosed)
{
    const OpenFailureCase& row = GetParam();
    const std::string file = row.file;
    // Stays empty when the case names no file, which is the input that noFileName tests.
    std::string path;
    if (file == "items")
        path = itemsDatabase();
    else if (file == "missing")
        path = (lumora::testing::makeTempDir("missing") / "nothing.db").string();
    else if (file == "text")
        lumora::testing::writeFile(
            path = (lumora::testing::makeTempDir("text") / "notes.db").string(),
            std::string(5000, 'n'));
    ItemRecordset items(path, row.sql);
    items.m_strFilter = row.filter;
    EXPECT_EQ(daoErrorOf([&] { items.Open(row.openType, nullptr, row.options); }), row.code);
    EXPECT_FALSE(items.IsOpen());
    EXPECT_TRUE(items.IsEOF() && items.IsBOF());
    if (file == "missing") {
        EXPECT_FALSE(std::filesystem::exists(path)) << "opening must never create a database";
    }
    // A failed Open must not have changed the table. This matters most for
    // secondStatementInFilter, whose filter contains a DELETE that would leave no rows.
    if (file == "items") {
        EXPECT_EQ(RawDatabase(path).integers("SELECT count(*) FROM Items"),
            (std::vector<std::int64_t> { 3 }));
    }
}

// Some codes are less obvious than others. An unknown column gives TooFewParameters, the code to
// which SQLite's "no such column" is mapped. `Images List` without brackets is two words, neither
// a table name nor a selection, and is reported as a missing table. In boundFieldNotSelected the
// SQL is valid, but it returns two columns for five bound fields.
INSTANTIATE_TEST_SUITE_P(Dao, OpenFailure,
    ::testing::Values(
        OpenFailureCase { "missingFile", "missing", "[Items]", "", -1, 0, DaoError::FileNotFound },
        OpenFailureCase { "noFileName", "", "[Items]", "", -1, 0, DaoError::FileNotFound },
        OpenFailureCase {
            "notADatabase", "text", "[Items]", "", -1, 0, DaoError::UnrecognizedFormat },
        OpenFailureCase {
            "missingTable", "items", "[Pictures]", "", -1, 0, DaoError::TableNotFound },
        OpenFailureCase { "unknownFieldInFilter", "items", "[Items]", "[Colour] = 1", -1, 0,
            DaoError::TooFewParameters },
        OpenFailureCase {
            "badFilter", "items", "[Items]", "[ID] = = 1", -1, 0, DaoError::SyntaxError },
        OpenFailureCase { "secondStatementInFilter", "items", "[Items]",
            "1); DELETE FROM Items; --", -1, 0, DaoError::SyntaxError },
        OpenFailureCase { "boundFieldNotSelected", "items", "SELECT ID, Name FROM Items", "", -1, 0,
            DaoError::ItemNotFound },
        OpenFailureCase { "twoTables", "items", "SELECT * FROM Items, Items AS B", "", -1, 0,
            DaoError::NotSupported },
        OpenFailureCase { "join", "items", "SELECT * FROM Items JOIN Items AS B USING (ID)", "", -1,
            0, DaoError::NotSupported },
        OpenFailureCase {
            "neitherTableNorSelect", "items", "Images List", "", -1, 0, DaoError::TableNotFound },
        OpenFailureCase {
            "snapshotType", "items", "[Items]", "", dbOpenSnapshot, 0, DaoError::NotSupported },
        OpenFailureCase { "options", "items", "[Items]", "", -1, 4, DaoError::NotSupported }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDaoRecordset, fieldCountMustMatchTheBoundFields)
{
    ItemRecordset items(itemsDatabase());
    // ItemRecordset binds five fields; a count of four is refused at Open, before any record is
    // read into the members.
    items.m_nFields = 4;
    EXPECT_EQ(daoErrorOf([&] { items.Open(); }), DaoError::InvalidArgument);
    EXPECT_FALSE(items.IsOpen());
}

// A Requery that fails neither closes the recordset nor leaves the old records in view. It stays
// open and empty with cleared members, so a corrected filter and another Requery are enough to
// recover.
TEST(CDaoRecordset, badFilterOnRequeryLeavesAnEmptyOpenSet)
{
    ItemRecordset items(itemsDatabase());
    items.Open();
    items.m_strFilter = "[ID] = ";
    EXPECT_EQ(daoErrorOf([&] { items.Requery(); }), DaoError::SyntaxError);
    EXPECT_TRUE(items.IsOpen());
    EXPECT_TRUE(items.IsBOF() && items.IsEOF());
    EXPECT_EQ(items.m_ID, 0);
    items.m_strFilter = "[ID] = 3";
    items.Requery();
    EXPECT_EQ(items.m_ID, 3);
}

TEST(CDaoRecordset, closedRecordsetRefusesWorkAndShowsNoRecords)
{
    ItemRecordset items(itemsDatabase());
    items.Open();
    // Opening twice is an error, but it must not disturb the recordset that is already open.
    // Closing twice, in contrast, does nothing the second time.
    EXPECT_EQ(daoErrorOf([&] { items.Open(); }), DaoError::ObjectInvalid);
    EXPECT_TRUE(items.IsOpen());
    items.Close();
    items.Close();
    EXPECT_TRUE(items.IsBOF() && items.IsEOF());
    EXPECT_TRUE(items.GetSQL().IsEmpty());
    // The calls hold `items` by reference and are made one after another on the same closed
    // recordset; none of them may open it or change its state, and the Open below must still
    // succeed.
    for (auto call : std::vector<std::function<void()>> { [&] { items.MoveFirst(); },
             [&] { items.MoveNext(); }, [&] { items.Requery(); }, [&] { items.AddNew(); },
             [&] { items.Delete(); }, [&] { items.SetFieldDirty(nullptr); } })
        EXPECT_EQ(daoErrorOf(call), DaoError::ObjectInvalid);
    items.Open();
    EXPECT_EQ(items.m_ID, 5);
}

TEST(CDaoException, describesTheFailure)
{
    ItemRecordset items((lumora::testing::makeTempDir("gone") / "gone.db").string());
    try {
        items.Open();
        FAIL() << "no exception";
    } catch (CDaoException* error) {
        EXPECT_EQ(error->m_pErrorInfo->m_lErrorCode, DaoError::FileNotFound);
        EXPECT_NE(
            std::string(error->m_pErrorInfo->m_strDescription).find("gone.db"), std::string::npos);
        // Deliberately too small for the description: 16 bytes leave room for 15 characters and
        // the terminating zero, so the message must be cut to the first 15 and still end properly.
        char message[16];
        EXPECT_TRUE(error->GetErrorMessage(message, sizeof message));
        EXPECT_EQ(
            std::string(message), std::string(error->m_pErrorInfo->m_strDescription).substr(0, 15));
        // The exception is thrown as a pointer to an object made with new, so the handler that
        // catches it must release it.
        error->Delete();
    }
}

TEST(CDaoRecordset, leavesNoSideFileBesideTheDatabase)
{
    const std::string path = imagesDatabase();
    // Write-ahead mode is recorded in the database file and outlasts the connection that set it.
    // The recordset thus meets a file in that mode and has to switch it back on opening, or its
    // writes would leave side files next to the database.
    RawDatabase(path).execute("PRAGMA journal_mode=WAL");
    ASSERT_EQ(RawDatabase(path).text("PRAGMA journal_mode"), "wal");
    ImageRecordset images(path);
    images.Open();
    storePicture(images, 1, std::string(50000, 'w'));
    // Checked while the recordset is still open: a finished write must already be in the database
    // file itself, not waiting for Close to put it there.
    EXPECT_EQ(sideFiles(path), std::vector<std::string> {});
    images.Requery();
    images.Delete();
    EXPECT_EQ(sideFiles(path), std::vector<std::string> {});
    images.Close();
    EXPECT_EQ(RawDatabase(path).text("PRAGMA journal_mode"), "delete");
}

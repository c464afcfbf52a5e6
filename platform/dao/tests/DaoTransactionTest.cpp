/*
 * Checks that a workspace's transaction governs the changes recordsets make to their files. Rows
 * are changed through recordsets, and the outcome is read over a separate SQLite connection, which
 * sees committed rows and nothing else. Three parameterised suites run one body over a table of
 * rows: ways to end a transaction, calls that must raise, and inserts refused by a trigger. The
 * tests start from items 1 to 4 and judge by the ids left in the file.
 */
#include "platform/dao/CDaoException.h"
#include "platform/dao/CDaoWorkspace.h"
#include "platform/dao/tests/DaoTestSupport.h"
#include "platform/dao/tests/TestRecordsets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

using namespace lumora::dao::testing;

namespace {

using Ids = std::vector<std::int64_t>;

// Items 1 to 4 in table order.
std::string fourItems(const std::string& extraSql = "")
{
    // The table comes first and extraSql next, so a trigger given there is already active when the
    // four rows go in. TransactionEnding calls this twice and relies on getting two separate files
    // under the one name.
    return makeDatabase("items.db",
        std::string(itemsTableSql) + ";" + extraSql
            + "INSERT INTO Items (ID, Name) VALUES (1, 'one'), (2, 'two'), (3, 'three'), "
              "(4, 'four');");
}

Ids idsIn(const std::string& path)
{
    return RawDatabase(path).integers("SELECT ID FROM Items ORDER BY rowid");
}

Ids walk(ItemRecordset& items)
{
    Ids ids;
    // Starts at the current record without rewinding. The guard stops after 1000 records, so a
    // MoveNext that fails to reach the end shows up as a wrong list rather than a hanging test.
    for (int guard = 0; !items.IsEOF() && guard < 1000; ++guard) {
        ids.push_back(items.m_ID);
        items.MoveNext();
    }
    return ids;
}

void addItem(ItemRecordset& items, LONG id)
{
    items.AddNew();
    items.m_ID = id;
    items.m_Name = "added";
    items.Update();
}

// Finds the record by narrowing the filter to its ID and running the query again, then deletes the
// record it lands on. The filter stays set, so a caller that wants to see the other rows must
// empty it and requery.
void deleteItem(ItemRecordset& items, LONG id)
{
    items.m_strFilter.Format("ID = %d", static_cast<int>(id));
    items.Requery();
    items.Delete();
}

// Another spelling of the same file: recordsets must still share its connection.
std::string otherSpelling(const std::string& path)
{
    // For example, /tmp/items.db becomes /tmp/./items.db, a different string for the same file.
    const std::filesystem::path file(path);
    return (file.parent_path() / "." / file.filename()).string();
}

// One way to end a transaction, with the ids then expected in the two files. The callback gets the
// owning pointer by reference so that a row can destroy the workspace and not just call it.
struct EndingRow {
    const char* name;
    std::function<void(std::unique_ptr<CDaoWorkspace>&)> end;
    Ids first;
    Ids second;
};

void PrintTo(const EndingRow& row, std::ostream* out)
{
    *out << row.name;
}

class TransactionEnding : public ::testing::TestWithParam<EndingRow> { };

// Work on two files, by a recordset opened before BeginTrans and one opened during it,
// both closed before the end: the transaction covers all of it, and other connections
// see none of it until the commit.
TEST_P(TransactionEnding, keepsAllOfTheWorkOrNone)
{
    const std::string first = fourItems();
    const std::string second = fourItems();
    auto workspace = std::make_unique<CDaoWorkspace>();
    workspace->Open();
    {
        ItemRecordset before(first);
        before.Open();
        workspace->BeginTrans();
        deleteItem(before, 1);

        // Opened by another spelling, this recordset must see the uncommitted deletion of item 1,
        // which works if it shares the connection of the first recordset.
        ItemRecordset during(otherSpelling(first));
        during.Open();
        EXPECT_EQ(walk(during), (Ids { 2, 3, 4 })) << "one connection per file";
        addItem(during, 5);

        ItemRecordset elsewhere(second);
        elsewhere.Open();
        deleteItem(elsewhere, 4);
        addItem(elsewhere, 6);
    }
    EXPECT_EQ(idsIn(first), (Ids { 1, 2, 3, 4 }));
    EXPECT_EQ(idsIn(second), (Ids { 1, 2, 3, 4 }));

    GetParam().end(workspace);
    EXPECT_EQ(idsIn(first), GetParam().first);
    EXPECT_EQ(idsIn(second), GetParam().second);
    EXPECT_EQ(integrityCheck(first), "ok");
    EXPECT_EQ(sideFiles(first), std::vector<std::string> {});
    EXPECT_EQ(sideFiles(second), std::vector<std::string> {});
}

// Closing or destroying the workspace with a transaction open has to give the same rows as
// Rollback. On commit the first file loses 1 and gains 5, and the second loses 4 and gains 6.
INSTANTIATE_TEST_SUITE_P(Dao, TransactionEnding,
    ::testing::Values(EndingRow { "committed", [](auto& w) { w->CommitTrans(); }, { 2, 3, 4, 5 },
                          { 1, 2, 3, 6 } },
        EndingRow { "rolledBack", [](auto& w) { w->Rollback(); }, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        EndingRow {
            "workspaceClosed", [](auto& w) { w->Close(); }, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        EndingRow {
            "workspaceDestroyed", [](auto& w) { w.reset(); }, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDaoWorkspaceTransaction, recordsetsStayUsableAfterTheTransactionEnds)
{
    const std::string path = fourItems();
    ItemRecordset items(path);
    items.Open();
    CDaoWorkspace workspace;
    workspace.Open();
    workspace.BeginTrans();
    deleteItem(items, 2);
    workspace.Rollback();

    // deleteItem left the filter at ID = 2; without emptying it the walk would list that one row.
    items.m_strFilter.Empty();
    items.Requery();
    EXPECT_EQ(walk(items), (Ids { 1, 2, 3, 4 }));
    // Outside a transaction each change is durable at once again.
    deleteItem(items, 3);
    EXPECT_EQ(idsIn(path), (Ids { 1, 2, 4 }));
    workspace.BeginTrans();
    deleteItem(items, 4);
    workspace.CommitTrans();
    EXPECT_EQ(idsIn(path), (Ids { 1, 2 }));
}

// A call sequence and the error it must raise. daoErrorOf reports the error but not which call
// threw it, so the steps before the last have to succeed for the row to test what it names.
struct MisuseRow {
    const char* name;
    std::function<void(CDaoWorkspace&)> call;
    LONG code;
};

void PrintTo(const MisuseRow& row, std::ostream* out)
{
    *out << row.name;
}

class TransactionMisuse : public ::testing::TestWithParam<MisuseRow> { };

TEST_P(TransactionMisuse, raisesAndLeavesNoTransactionBehind)
{
    const std::string path = fourItems();
    ItemRecordset items(path);
    items.Open();
    CDaoWorkspace workspace;
    EXPECT_EQ(daoErrorOf([&] { GetParam().call(workspace); }), GetParam().code);
    // Whatever the failed call left open must not hold back the next transaction.
    workspace.Close();
    CDaoWorkspace next;
    next.Open();
    next.BeginTrans();
    deleteItem(items, 1);
    next.CommitTrans();
    EXPECT_EQ(idsIn(path), (Ids { 2, 3, 4 }));
}

INSTANTIATE_TEST_SUITE_P(Dao, TransactionMisuse,
    ::testing::Values(MisuseRow { "beginOnAClosedWorkspace",
                          [](CDaoWorkspace& w) { w.BeginTrans(); }, DaoError::ObjectInvalid },
        MisuseRow { "beginOnAWorkspaceOfItsOwn",
            [](CDaoWorkspace& w) {
                w.Create("Kestra", "Admin", "");
                w.BeginTrans();
            },
            DaoError::NotSupported },
        MisuseRow { "beginTwice",
            [](CDaoWorkspace& w) {
                w.Open();
                w.BeginTrans();
                w.BeginTrans();
            },
            DaoError::TooManyTransactions },
        MisuseRow { "beginWhileAnotherWorkspaceHasOne",
            [](CDaoWorkspace& w) {
                // The exception from w.BeginTrans unwinds this scope and destroys other, which has
                // to end its transaction before the test body begins the next one.
                CDaoWorkspace other;
                other.Open();
                other.BeginTrans();
                w.Open();
                w.BeginTrans();
            },
            DaoError::TooManyTransactions },
        MisuseRow { "commitWithoutBegin",
            [](CDaoWorkspace& w) {
                w.Open();
                w.CommitTrans();
            },
            DaoError::NoTransaction },
        MisuseRow { "rollbackWithoutBegin",
            [](CDaoWorkspace& w) {
                w.Open();
                w.Rollback();
            },
            DaoError::NoTransaction },
        MisuseRow { "commitAnotherWorkspacesTransaction",
            [](CDaoWorkspace& w) {
                w.Open();
                w.BeginTrans();
                // The commit must not reach across workspaces: w still has its transaction when
                // this raises, and the Close in the test body has to discard it.
                CDaoWorkspace other;
                other.Open();
                other.CommitTrans();
            },
            DaoError::NoTransaction },
        MisuseRow { "openAWorkspaceThatDoesNotExist", [](CDaoWorkspace& w) { w.Open("Elsewhere"); },
            DaoError::ItemNotFound },
        MisuseRow { "openTwice",
            [](CDaoWorkspace& w) {
                w.Open();
                w.Open();
            },
            DaoError::ObjectInvalid }),
    [](const auto& info) { return std::string(info.param.name); });

// A trigger's way of refusing a row and what must follow. A laterCode of 0 means that the later
// change and the commit succeed.
struct TriggerRow {
    const char* name;
    const char* raise; // what the trigger does to an addition of ID 666
    LONG laterCode; // what a later change and the commit raise
    Ids remaining;
};

void PrintTo(const TriggerRow& row, std::ostream* out)
{
    *out << row.name;
}

class RefusedChangeInATransaction : public ::testing::TestWithParam<TriggerRow> { };

// A refused statement leaves the transaction going; a refusal that makes SQLite roll the
// whole transaction back must not let later changes through one by one, nor let the
// commit report success.
TEST_P(RefusedChangeInATransaction, keepsTheTransactionWholeOrLosesAllOfIt)
{
    const std::string path = fourItems(std::string("CREATE TRIGGER refuse BEFORE INSERT ON Items "
                                                   "WHEN NEW.ID = 666 BEGIN SELECT RAISE(")
        + GetParam().raise + ", 'refused'); END;");
    ItemRecordset items(path);
    items.Open();
    CDaoWorkspace workspace;
    workspace.Open();
    workspace.BeginTrans();
    deleteItem(items, 1);
    EXPECT_EQ(daoErrorOf([&] { addItem(items, 666); }), DaoError::RuleViolated);
    items.CancelUpdate();
    EXPECT_EQ(daoErrorOf([&] { deleteItem(items, 2); }), GetParam().laterCode);
    EXPECT_EQ(daoErrorOf([&] { workspace.CommitTrans(); }), GetParam().laterCode);
    EXPECT_EQ(idsIn(path), GetParam().remaining);
    EXPECT_EQ(integrityCheck(path), "ok");
}

// ABORT undoes the one insert, so deleting 1 and 2 commits and leaves 3 and 4. ROLLBACK also
// undoes the deletion of 1, and the deletion of 2 is refused, so the four rows remain.
INSTANTIATE_TEST_SUITE_P(Dao, RefusedChangeInATransaction,
    ::testing::Values(TriggerRow { "statementAborted", "ABORT", 0, { 3, 4 } },
        TriggerRow {
            "transactionRolledBack", "ROLLBACK", DaoError::NoTransaction, { 1, 2, 3, 4 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CDaoWorkspaceTransaction, anotherWritersLockRefusesTheBeginAfterTheBusyTimeOut)
{
    const std::string path = fourItems();
    ItemRecordset items(path);
    items.Open();
    RawDatabase other(path);
    // BEGIN IMMEDIATE takes SQLite's write lock without changing a row. The workspace therefore
    // has to ask for that lock in BeginTrans itself, not at its first change.
    other.execute("BEGIN IMMEDIATE");
    CDaoWorkspace workspace;
    workspace.Open();
    EXPECT_EQ(daoErrorOf([&] { workspace.BeginTrans(); }), DaoError::RecordLocked);
    EXPECT_EQ(daoErrorOf([&] { workspace.CommitTrans(); }), DaoError::NoTransaction);
    other.execute("COMMIT");

    workspace.BeginTrans();
    deleteItem(items, 4);
    workspace.CommitTrans();
    EXPECT_EQ(idsIn(path), (Ids { 1, 2, 3 }));
}

} // namespace

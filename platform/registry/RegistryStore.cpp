/*
 * Keeps the registry's keys and values in an SQLite file. Opening creates the file, configures the
 * connection, sets up the tables and prepares the statements, in that order. Reads run a cached
 * statement directly; changes go through State::write, which takes the write lock before the
 * checks, so that the checks still hold when the change is made. One connection and one set of
 * statements serve the whole store with no lock of their own, so the caller must serialise calls
 * on it.
 */
#include "platform/registry/RegistryStore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace lumora::registry {

namespace {

// Long enough for any other process's write to finish, short enough that a wedged peer
// gives an error rather than a hang.
constexpr int busyTimeoutMs = 30000;
// Has to equal the user_version that the schema script sets, as ensureSchema takes this value for
// a file it has just set up.
constexpr int schemaVersion = 1;

// WAL lets readers go on while one process writes. synchronous=NORMAL: a commit survives
// a crash of any process and the file is never left corrupt; only a power loss may take
// the last commits back (the registry's own lazy flushing), which spares an fsync on
// every window move that saves its rectangle.
constexpr const char* connectionSettings = "PRAGMA synchronous = NORMAL;";

// AUTOINCREMENT keeps the id of a deleted key from being given out again, so an old handle finds
// its key gone and not a stranger. The roots have parent 0, an id no key has, which ends the walk
// up the tree. Their ids must match the store's root constants. The unique NOCASE indexes allow
// one spelling of a name per key. The version is set last and commits together with the tables.
constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS keys (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    read_only INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys (parent, name COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS key_values (
    id INTEGER PRIMARY KEY,
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS values_by_name ON key_values (key, name COLLATE NOCASE);
INSERT OR IGNORE INTO keys (id, parent, name) VALUES
    (1, 0, 'HKEY_CLASSES_ROOT'), (2, 0, 'HKEY_CURRENT_USER'), (3, 0, 'HKEY_LOCAL_MACHINE');
PRAGMA user_version = 1;
)sql";

// Names key ?1 and everything below it as `tree`: for key 5 with child 8 and grandchild 9 it holds
// 5, 8 and 9. It holds ?1 even when no such key exists, so deleteKey checks that first.
#define LUMORA_SUBTREE                                                                             \
    "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "                                             \
    "SELECT k.id FROM keys AS k JOIN tree AS t ON k.parent = t.id) "

// The order must match sqlTexts. A text left out there still compiles, but shifts the later ones
// and leaves a null at the end.
enum class Sql {
    Begin,
    Commit,
    Rollback,
    FindChild,
    KeyChain,
    InsertKey,
    KeyMark,
    SetKeyMark,
    SubtreeHasReadOnly,
    DeleteSubtreeValues,
    DeleteSubtreeKeys,
    SubKeyAt,
    SubKeys,
    QueryValue,
    FindValue,
    InsertValue,
    UpdateValue,
    DeleteValue,
    Values,
    Count
};

// Indexed by Sql.
constexpr std::array<const char*, static_cast<size_t>(Sql::Count)> sqlTexts = {
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "SELECT id FROM keys WHERE parent = ?1 AND name = ?2 COLLATE NOCASE",
    // The key and its ancestors: none when the key is gone.
    "WITH RECURSIVE chain(id, parent, read_only) AS ("
    " SELECT id, parent, read_only FROM keys WHERE id = ?1 UNION ALL"
    " SELECT k.id, k.parent, k.read_only FROM keys AS k JOIN chain AS c ON k.id = c.parent)"
    " SELECT count(*), coalesce(max(read_only), 0) FROM chain",
    "INSERT INTO keys (parent, name) VALUES (?1, ?2)",
    "SELECT read_only FROM keys WHERE id = ?1",
    "UPDATE keys SET read_only = ?2 WHERE id = ?1",
    LUMORA_SUBTREE "SELECT EXISTS (SELECT 1 FROM keys WHERE read_only AND id IN tree)",
    LUMORA_SUBTREE "DELETE FROM key_values WHERE key IN tree",
    LUMORA_SUBTREE "DELETE FROM keys WHERE id IN tree",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT name FROM keys WHERE parent = ?1 ORDER BY id",
    // One row when the key exists; its value columns are null when the value is missing.
    "SELECT v.id, v.name, v.type, v.data FROM keys AS k LEFT JOIN key_values AS v"
    " ON v.key = k.id AND v.name = ?2 COLLATE NOCASE WHERE k.id = ?1",
    "SELECT id, type, data FROM key_values WHERE key = ?1 AND name = ?2 COLLATE NOCASE",
    "INSERT INTO key_values (key, name, type, data) VALUES (?1, ?2, ?3, ?4)",
    "UPDATE key_values SET type = ?2, data = ?3 WHERE id = ?1",
    "DELETE FROM key_values WHERE id = ?1",
    "SELECT name, type, data FROM key_values WHERE key = ?1 ORDER BY id",
};

#undef LUMORA_SUBTREE

// The one mapping from SQLite's results to the registry's error numbers.
LSTATUS toStatus(int result)
{
    // The low byte is the primary code, so extended codes fall in with their family:
    // SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY.
    switch (result & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_NOMEM:
        return ERROR_OUTOFMEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_BADDB;
    case SQLITE_CANTOPEN:
        return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return ERROR_ACCESS_DENIED;
    case SQLITE_TOOBIG:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// A prepared statement borrowed from the store's cache for one use: reset and unbound
// when it goes out of scope, so that no read stays open across calls.
class Statement {
public:
    explicit Statement(sqlite3_stmt* statement)
        : m_statement(statement)
    { }
    // The reset result is dropped because step has already reported the error. Clearing the
    // bindings matters since text and bytes are bound by pointer to memory the caller may free
    // next.
    ~Statement()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    // A copy would share the statement, and whichever ended first would reset it under the other.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t number)
    {
        keep(sqlite3_bind_int64(m_statement, index, number));
        return *this;
    }
    // SQLITE_STATIC makes SQLite use the text in place, so it must stay alive and unchanged until
    // the statement has been run. The same holds for bytes. Parameters count from 1, result
    // columns from 0.
    Statement& bind(int index, std::string_view text)
    {
        // As with bytes: a null pointer would bind NULL, not the empty name.
        keep(sqlite3_bind_text(m_statement, index, text.data() ? text.data() : "",
            static_cast<int>(text.size()), SQLITE_STATIC));
        return *this;
    }
    Statement& bind(int index, std::span<const BYTE> bytes)
    {
        // A null pointer would bind NULL, and the column holds bytes, possibly none.
        if (bytes.empty())
            keep(sqlite3_bind_zeroblob(m_statement, index, 0));
        else
            keep(sqlite3_bind_blob(
                m_statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC));
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or an error (also one met while binding).
    int step() { return m_bindResult != SQLITE_OK ? m_bindResult : sqlite3_step(m_statement); }

    bool isNull(int column) { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::int64_t integer(int column) { return sqlite3_column_int64(m_statement, column); }
    std::string text(int column)
    {
        // The text is fetched before its length, because the fetch may convert the value and so
        // change the byte count. Taking the length keeps zeros inside the text.
        auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        return chars ? std::string(chars, sqlite3_column_bytes(m_statement, column))
                     : std::string();
    }
    std::vector<BYTE> bytes(int column)
    {
        // SQLite gives a null pointer for a blob of no bytes, which becomes an empty vector here.
        auto* data = static_cast<const BYTE*>(sqlite3_column_blob(m_statement, column));
        return data ? std::vector<BYTE>(data, data + sqlite3_column_bytes(m_statement, column))
                    : std::vector<BYTE>();
    }

private:
    // Keeps the first failure, so that a later bind that works cannot hide it; step then returns
    // it without running the statement.
    void keep(int result)
    {
        if (m_bindResult == SQLITE_OK)
            m_bindResult = result;
    }

    // Borrowed: State owns the statement and finalizes it.
    sqlite3_stmt* m_statement;
    int m_bindResult = SQLITE_OK;
};

// Runs a statement that gives no rows.
LSTATUS runToEnd(Statement&& statement)
{
    // Callers pass the reference that bind returns through std::move. Nothing is moved by that:
    // the temporary Statement lives to the end of the caller's full expression and is reset there.
    int result = statement.step();
    return result == SQLITE_DONE ? ERROR_SUCCESS : toStatus(result);
}

Error openError(LSTATUS code, const std::string& path, const std::string& why)
{
    return Error { code, "cannot open the registry " + path + ": " + why };
}

// Creates the file ourselves so that it is private from the start; SQLite gives its
// journal and shared-memory files the mode of the database file.
Status createPrivateFile(const std::string& path)
{
    // Without O_TRUNC or O_EXCL an existing file is accepted with its content and mode; 0600
    // applies just to a new one.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return openError(ERROR_CANTOPEN, path, std::strerror(errno));
    ::close(fd);
    return success();
}

} // namespace

struct RegistryStore::State {
    State(sqlite3* database, std::string filePath)
        : db(database)
        , path(std::move(filePath))
    { }
    ~State()
    {
        // The statements go before the connection they belong to. Finalizing a null pointer does
        // nothing, so this also serves a state whose preparation stopped half way.
        for (sqlite3_stmt* statement : statements)
            sqlite3_finalize(statement);
        sqlite3_close_v2(db);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Keep one Statement per entry alive at a time: two would share one cached statement, and the
    // first to end would reset the other.
    Statement use(Sql which) { return Statement(statements[static_cast<size_t>(which)]); }
    std::string lastError() const { return sqlite3_errmsg(db); }

    Status configure();
    Status ensureSchema();
    Status prepareAll();
    int schemaVersionInFile(int& version);

    template <typename Body> LSTATUS write(Body&& body);

    LSTATUS child(KeyId parent, std::string_view name, KeyId& id);
    LSTATUS chain(KeyId key, bool& readOnly);
    LSTATUS writableKey(KeyId key);
    LSTATUS insertKeys(KeyId parent, std::span<const std::string> names, KeyId& key);

    sqlite3* db;
    std::string path;
    // Starts as all nulls, which the destructor relies on when opening fails early.
    std::array<sqlite3_stmt*, static_cast<size_t>(Sql::Count)> statements {};
};

Status RegistryStore::State::configure()
{
    // Set before the first statement, so that the timeout is in force from there on, including for
    // the lock ensureSchema takes.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Also the first read of the file: this is where a file that is not a database shows.
    sqlite3_stmt* journal = nullptr;
    int result = sqlite3_prepare_v2(db, "PRAGMA journal_mode = WAL", -1, &journal, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_step(journal);
    sqlite3_finalize(journal);
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        return openError(toStatus(result), path, lastError());
    result = sqlite3_exec(db, connectionSettings, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        return openError(toStatus(result), path, lastError());
    return success();
}

int RegistryStore::State::schemaVersionInFile(int& version)
{
    sqlite3_stmt* query = nullptr;
    int result = sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &query, nullptr);
    // `version` is written when a row arrives, and SQLITE_ROW is then turned into SQLITE_OK so
    // that the caller has one success code to test.
    if (result == SQLITE_OK && (result = sqlite3_step(query)) == SQLITE_ROW) {
        version = sqlite3_column_int(query, 0);
        result = SQLITE_OK;
    }
    sqlite3_finalize(query);
    return result;
}

Status RegistryStore::State::ensureSchema()
{
    int version = 0;
    int result = schemaVersionInFile(version);
    // SQLite reports 0 for a file whose version was never set, as in a new one.
    if (result == SQLITE_OK && version == 0) {
        // Several processes may meet a new file at once; the write lock settles it, and
        // the script only creates what is missing.
        result = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (result == SQLITE_OK)
            result = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
        if (result == SQLITE_OK)
            result = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        // The script has set this version, so it is not read again. After a failure the value does
        // not matter, since the test of `result` returns first.
        version = schemaVersion;
    }
    if (result != SQLITE_OK)
        return openError(toStatus(result), path, lastError());
    // A file of another format is refused before a statement is prepared on it.
    if (version != schemaVersion)
        return openError(ERROR_BADDB, path, "unknown registry format " + std::to_string(version));
    return success();
}

Status RegistryStore::State::prepareAll()
{
    // SQLite resolves table and column names while preparing, so the tables must exist by now. The
    // persistent flag tells it that the statements will be kept for long.
    for (size_t i = 0; i < sqlTexts.size(); ++i) {
        int result = sqlite3_prepare_v3(
            db, sqlTexts[i], -1, SQLITE_PREPARE_PERSISTENT, &statements[i], nullptr);
        if (result != SQLITE_OK)
            return openError(toStatus(result), path, lastError());
    }
    return success();
}

// Runs `body` in one write transaction; commits when it succeeds, else rolls back.
template <typename Body> LSTATUS RegistryStore::State::write(Body&& body)
{
    // BEGIN IMMEDIATE takes the write lock at once, so no other process can write between the
    // checks in `body` and its change. If the lock is not obtained there is no transaction to roll
    // back. `body` must not call write again, as SQLite refuses a BEGIN inside a transaction.
    if (LSTATUS begun = runToEnd(use(Sql::Begin)); begun != ERROR_SUCCESS)
        return begun;
    LSTATUS status = body();
    if (status == ERROR_SUCCESS) {
        // The statements that `body` used have gone out of scope and been reset, so none is still
        // reading. A commit that fails falls through to the rollback.
        status = runToEnd(use(Sql::Commit));
        if (status == ERROR_SUCCESS)
            return status;
    }
    // The rollback's own result is ignored, so that the caller gets the error that caused it.
    runToEnd(use(Sql::Rollback));
    return status;
}

// A missing name and a missing parent look the same here, ERROR_FILE_NOT_FOUND; find tells them
// apart for the base key.
LSTATUS RegistryStore::State::child(KeyId parent, std::string_view name, KeyId& id)
{
    Statement query = use(Sql::FindChild);
    int result = query.bind(1, parent).bind(2, name).step();
    if (result == SQLITE_ROW) {
        id = query.integer(0);
        return ERROR_SUCCESS;
    }
    return result == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : toStatus(result);
}

// Walks from the key up to its root in one query. For root 2 (unmarked), key 7 below it (marked)
// and key 8 below that (unmarked), asking about 8 gives count 3 and maximum 1: read-only through
// its parent. `readOnly` is left alone when the call fails.
LSTATUS RegistryStore::State::chain(KeyId key, bool& readOnly)
{
    Statement query = use(Sql::KeyChain);
    int result = query.bind(1, key).step();
    // A count over no rows still gives one row, so a deleted key shows as count 0 and another
    // result here is an error.
    if (result != SQLITE_ROW)
        return toStatus(result);
    if (query.integer(0) == 0)
        return ERROR_KEY_DELETED;
    readOnly = query.integer(1) != 0;
    return ERROR_SUCCESS;
}

// The precondition of every write to a key's values.
LSTATUS RegistryStore::State::writableKey(KeyId key)
{
    bool readOnly = false;
    if (LSTATUS status = chain(key, readOnly); status != ERROR_SUCCESS)
        return status;
    return readOnly ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

LSTATUS RegistryStore::State::insertKeys(
    KeyId parent, std::span<const std::string> names, KeyId& key)
{
    // Each new key becomes the parent of the next. For parent 2 and names A and B, A is inserted
    // below 2 and gets, say, id 7; B goes below 7 and its id ends up in `key`. With no names,
    // `key` is `parent`. Run it inside write, so that a failure half way takes back the keys
    // already inserted.
    key = parent;
    for (const std::string& name : names) {
        if (LSTATUS status = runToEnd(std::move(use(Sql::InsertKey).bind(1, key).bind(2, name)));
            status != ERROR_SUCCESS)
            return status;
        // This is the last id of this connection, so inserts by other processes do not disturb it.
        key = sqlite3_last_insert_rowid(db);
    }
    return ERROR_SUCCESS;
}

RegistryStore::RegistryStore(std::unique_ptr<State> state)
    : m_state(std::move(state))
{ }

RegistryStore::~RegistryStore() = default;

Result<std::unique_ptr<RegistryStore>> RegistryStore::open(const std::string& path)
{
    if (auto created = createPrivateFile(path); !created)
        return created.error();
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, which makes the caller's lock a
    // requirement.
    int result = sqlite3_open_v2(path.c_str(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Made before the result is tested: SQLite usually hands back a connection even when opening
    // fails, and it has to be closed and holds the error text.
    auto state = std::make_unique<State>(db, path);
    if (result != SQLITE_OK)
        return openError(toStatus(result), path, db ? state->lastError() : "out of memory");
    // The order counts: the timeout must be set before ensureSchema waits for the write lock, and
    // the tables must exist before prepareAll. On failure `state` closes what has been opened.
    for (auto step : { &State::configure, &State::ensureSchema, &State::prepareAll }) {
        if (auto status = ((*state).*step)(); !status)
            return status.error();
    }
    return std::unique_ptr<RegistryStore>(new RegistryStore(std::move(state)));
}

const std::string& RegistryStore::path() const
{
    return m_state->path;
}

LSTATUS RegistryStore::find(KeyId base, const std::vector<std::string>& names, KeyId& key)
{
    KeyId current = base;
    for (const std::string& name : names) {
        KeyId next = 0;
        LSTATUS status = m_state->child(current, name, next);
        // When the first name is not found, the base key itself may have been deleted, and that
        // must give ERROR_KEY_DELETED. Further down, a missing name is reported as not found
        // without that check.
        if (status == ERROR_FILE_NOT_FOUND && current == base) {
            bool readOnly = false;
            if (LSTATUS exists = m_state->chain(base, readOnly); exists != ERROR_SUCCESS)
                return exists;
        }
        if (status != ERROR_SUCCESS)
            return status;
        current = next;
    }
    // With no names the loop has looked nothing up, so the base must be checked here or a deleted
    // key would seem to open.
    if (names.empty()) {
        bool readOnly = false;
        if (LSTATUS exists = m_state->chain(base, readOnly); exists != ERROR_SUCCESS)
            return exists;
    }
    key = current;
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::create(
    KeyId base, const std::vector<std::string>& names, bool mayCreate, KeyId& key, bool& created)
{
    created = false;
    // Opening what exists needs no write lock.
    LSTATUS found = find(base, names, key);
    // Success ends here, and so does a real error such as ERROR_KEY_DELETED; just a missing key
    // goes on to be created.
    if (found != ERROR_FILE_NOT_FOUND)
        return found;
    if (!mayCreate)
        return ERROR_ACCESS_DENIED;
    return m_state->write([&]() -> LSTATUS {
        // Walk again under the lock: another process may have created part of the path.
        KeyId current = base;
        // Counts the leading names that are already there. For A, B, C with A present it ends at
        // 1, and B and C are inserted below A.
        size_t existing = 0;
        for (; existing < names.size(); ++existing) {
            KeyId next = 0;
            LSTATUS status = m_state->child(current, names[existing], next);
            if (status == ERROR_FILE_NOT_FOUND)
                break;
            if (status != ERROR_SUCCESS)
                return status;
            current = next;
        }
        // Checks the deepest existing key, whose own mark or an ancestor's forbids new keys below
        // it. It also catches a base key deleted since find ran.
        if (LSTATUS writable = m_state->writableKey(current); writable != ERROR_SUCCESS)
            return writable;
        // False when another process has created the whole path in the meantime; insertKeys then
        // gets no names and returns the existing key.
        created = existing < names.size();
        return m_state->insertKeys(current, std::span(names).subspan(existing), key);
    });
}

LSTATUS RegistryStore::isReadOnly(KeyId key, bool& readOnly)
{
    return m_state->chain(key, readOnly);
}

LSTATUS RegistryStore::markReadOnly(KeyId key, bool readOnly)
{
    return m_state->write([&]() -> LSTATUS {
        // Reads the key's own mark and not the chain, so a key below a read-only one can still be
        // marked or unmarked.
        Statement query = m_state->use(Sql::KeyMark);
        int result = query.bind(1, key).step();
        if (result == SQLITE_DONE)
            return ERROR_KEY_DELETED;
        if (result != SQLITE_ROW)
            return toStatus(result);
        // The mark is already as wanted, so the transaction ends without a change.
        if ((query.integer(0) != 0) == readOnly)
            return ERROR_SUCCESS;
        return runToEnd(std::move(
            m_state->use(Sql::SetKeyMark).bind(1, key).bind(2, std::int64_t(readOnly ? 1 : 0))));
    });
}

LSTATUS RegistryStore::queryValue(KeyId key, std::string_view name, Value& value)
{
    Statement query = m_state->use(Sql::QueryValue);
    int result = query.bind(1, key).bind(2, name).step();
    // One query separates three cases: no row means the key is gone, a row with null value columns
    // means the key exists without this value, and a full row is the value.
    if (result == SQLITE_DONE)
        return ERROR_KEY_DELETED;
    if (result != SQLITE_ROW)
        return toStatus(result);
    if (query.isNull(0))
        return ERROR_FILE_NOT_FOUND;
    value.name = query.text(1);
    value.type = static_cast<DWORD>(query.integer(2));
    value.data = query.bytes(3);
    return ERROR_SUCCESS;
}

LSTATUS RegistryStore::setValue(
    KeyId key, std::string_view name, DWORD type, std::span<const BYTE> data)
{
    return m_state->write([&]() -> LSTATUS {
        if (LSTATUS writable = m_state->writableKey(key); writable != ERROR_SUCCESS)
            return writable;
        Statement existing = m_state->use(Sql::FindValue);
        int result = existing.bind(1, key).bind(2, name).step();
        // No such value yet. The insert gives it a new id, which places it after the key's earlier
        // values in listValues.
        if (result == SQLITE_DONE)
            return runToEnd(std::move(m_state->use(Sql::InsertValue)
                                          .bind(1, key)
                                          .bind(2, name)
                                          .bind(3, std::int64_t(type))
                                          .bind(4, data)));
        if (result != SQLITE_ROW)
            return toStatus(result);
        std::vector<BYTE> stored = existing.bytes(2);
        // The four-iterator form of equal also compares the lengths, so a value that is a prefix
        // of the other does not count as the same.
        if (static_cast<DWORD>(existing.integer(1)) == type
            && std::equal(stored.begin(), stored.end(), data.begin(), data.end()))
            return ERROR_SUCCESS;
        // Updates by id and leaves the name column alone, so the value keeps its first spelling
        // and its place in the order.
        return runToEnd(std::move(m_state->use(Sql::UpdateValue)
                                      .bind(1, existing.integer(0))
                                      .bind(2, std::int64_t(type))
                                      .bind(3, data)));
    });
}

LSTATUS RegistryStore::deleteValue(KeyId key, std::string_view name)
{
    return m_state->write([&]() -> LSTATUS {
        // Comes first, so that a deleted or read-only key is reported as such even when the value
        // is missing too.
        if (LSTATUS writable = m_state->writableKey(key); writable != ERROR_SUCCESS)
            return writable;
        Statement existing = m_state->use(Sql::FindValue);
        int result = existing.bind(1, key).bind(2, name).step();
        if (result == SQLITE_DONE)
            return ERROR_FILE_NOT_FOUND;
        if (result != SQLITE_ROW)
            return toStatus(result);
        return runToEnd(std::move(m_state->use(Sql::DeleteValue).bind(1, existing.integer(0))));
    });
}

LSTATUS RegistryStore::deleteKey(KeyId key)
{
    // Refused before the transaction, so no write lock is taken for a root.
    if (key == ClassesRoot || key == CurrentUser || key == LocalMachine)
        return ERROR_ACCESS_DENIED;
    return m_state->write([&]() -> LSTATUS {
        if (LSTATUS writable = m_state->writableKey(key); writable != ERROR_SUCCESS)
            return writable;
        // writableKey has looked up the tree; this looks down it, so that a marked key deep inside
        // also prevents the deletion.
        Statement below = m_state->use(Sql::SubtreeHasReadOnly);
        int result = below.bind(1, key).step();
        if (result != SQLITE_ROW)
            return toStatus(result);
        if (below.integer(0) != 0)
            return ERROR_ACCESS_DENIED;
        // Values go first: the subtree is found through the rows in keys, and once those are
        // deleted the values below could no longer be traced.
        if (LSTATUS status
            = runToEnd(std::move(m_state->use(Sql::DeleteSubtreeValues).bind(1, key)));
            status != ERROR_SUCCESS)
            return status;
        return runToEnd(std::move(m_state->use(Sql::DeleteSubtreeKeys).bind(1, key)));
    });
}

LSTATUS RegistryStore::subKeyAt(KeyId key, DWORD index, std::string& name)
{
    // The index counts the subkeys that exist at this moment. After deleting subkey 0 of A, B, C,
    // index 0 is B and index 1 is C, so a caller that deletes while counting up skips B.
    Statement query = m_state->use(Sql::SubKeyAt);
    int result = query.bind(1, key).bind(2, std::int64_t(index)).step();
    if (result == SQLITE_ROW) {
        name = query.text(0);
        return ERROR_SUCCESS;
    }
    if (result != SQLITE_DONE)
        return toStatus(result);
    // No row means either an index past the end or a key that is gone; chain decides which.
    bool readOnly = false;
    LSTATUS exists = m_state->chain(key, readOnly);
    return exists == ERROR_SUCCESS ? ERROR_NO_MORE_ITEMS : exists;
}

LSTATUS RegistryStore::listSubKeys(KeyId key, std::vector<std::string>& names)
{
    // Checked first because a deleted key would otherwise look like one without subkeys. `names`
    // keeps its old content when this check fails.
    bool readOnly = false;
    if (LSTATUS exists = m_state->chain(key, readOnly); exists != ERROR_SUCCESS)
        return exists;
    names.clear();
    Statement query = m_state->use(Sql::SubKeys);
    query.bind(1, key);
    int result = SQLITE_OK;
    while ((result = query.step()) == SQLITE_ROW)
        names.push_back(query.text(0));
    // After an error part way through, `names` holds the rows read until then, so use it just on
    // success.
    return result == SQLITE_DONE ? ERROR_SUCCESS : toStatus(result);
}

LSTATUS RegistryStore::listValues(KeyId key, std::vector<Value>& values)
{
    bool readOnly = false;
    if (LSTATUS exists = m_state->chain(key, readOnly); exists != ERROR_SUCCESS)
        return exists;
    values.clear();
    Statement query = m_state->use(Sql::Values);
    // The bind result needs no test here: a failure is kept and comes back from the first step,
    // which ends the loop.
    query.bind(1, key);
    int result = SQLITE_OK;
    while ((result = query.step()) == SQLITE_ROW)
        values.push_back(
            Value { query.text(0), static_cast<DWORD>(query.integer(1)), query.bytes(2) });
    return result == SQLITE_DONE ? ERROR_SUCCESS : toStatus(result);
}

} // namespace lumora::registry

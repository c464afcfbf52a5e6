#include "platform/dao/SqliteConnection.h"

#include "platform/dao/CDaoException.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::dao {

namespace {

// Another process writing the same file holds its lock only for one statement; waiting
// this long covers a large picture being written on a slow disk.
constexpr int busyTimeoutMs = 5000;

struct ErrorText {
    LONG code;
    const char* meaning;
};

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The one mapping from SQLite's result codes to the engine errors the system knows.
ErrorText errorFor(int extendedCode, const std::string& message)
{
    switch (extendedCode & 0xFF) {
    case SQLITE_NOMEM:
        return { DaoError::OutOfMemory, "Out of memory" };
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return { DaoError::RecordLocked, "The database is locked by another user" };
    case SQLITE_READONLY:
        return { DaoError::ReadOnly, "The database is read-only" };
    case SQLITE_FULL:
        return { DaoError::DiskFull, "The disk is full" };
    case SQLITE_IOERR:
        return { DaoError::DiskError, "The database file could not be read or written" };
    case SQLITE_CORRUPT:
        return { DaoError::CannotOpenDatabase, "The database file is damaged" };
    case SQLITE_NOTADB:
        return { DaoError::UnrecognizedFormat, "The file is not a database" };
    case SQLITE_CANTOPEN:
        return { DaoError::CannotOpenFile, "The database file could not be opened" };
    case SQLITE_TOOBIG:
        return { DaoError::InvalidArgument, "The value is too large for the database" };
    case SQLITE_CONSTRAINT:
        if (extendedCode == SQLITE_CONSTRAINT_UNIQUE
            || extendedCode == SQLITE_CONSTRAINT_PRIMARYKEY)
            return { DaoError::DuplicateValue, "The record would duplicate a unique value" };
        if (extendedCode == SQLITE_CONSTRAINT_NOTNULL)
            return { DaoError::NullNotAllowed, "A field that must have a value is empty" };
        return { DaoError::RuleViolated, "The record breaks a rule of the table" };
    case SQLITE_ERROR:
        if (contains(message, "no such table"))
            return { DaoError::TableNotFound, "The table or query does not exist" };
        if (contains(message, "no such column"))
            return { DaoError::TooFewParameters, "The statement names an unknown field" };
        return { DaoError::SyntaxError, "The statement is not valid" };
    default:
        return { DaoError::CannotOpenDatabase, "The database could not be used" };
    }
}

[[noreturn]] void raiseMapped(int rc, const std::string& message, const std::string& what)
{
    const ErrorText error = errorFor(rc, message);
    std::string description = what + ": " + error.meaning;
    if (!message.empty())
        description += " (" + message + ")";
    throw new CDaoException(error.code, CString(description), CString("SQLite"));
}

bool onlyBlanks(const char* text)
{
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n' && *text != ';')
            return false;
    }
    return true;
}

[[noreturn]] void raiseForMissingFile(const std::string& path, int error)
{
    if (error == ENOENT)
        raise(DaoError::FileNotFound, "Could not find the database file '" + path + "'");
    if (error == ENOTDIR || error == ENAMETOOLONG)
        raise(DaoError::InvalidPath, "'" + path + "' is not a valid path");
    raise(DaoError::CannotOpenFile,
        "Could not open the database file '" + path + "': " + std::strerror(error));
}

// The flock that keeps compaction and recordsets apart; the descriptor, or raises.
int lockDatabaseFile(const std::string& path, SqliteConnection::Sharing sharing)
{
    struct stat info { };
    if (stat(path.c_str(), &info) != 0)
        raiseForMissingFile(path, errno);
    if (S_ISDIR(info.st_mode))
        raise(DaoError::CannotOpenFile, "'" + path + "' is a folder, not a database file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseForMissingFile(path, errno);
    const int mode = sharing == SqliteConnection::Sharing::Shared ? LOCK_SH : LOCK_EX;
    if (flock(fd, mode | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            raise(DaoError::FileInUse, "The database file '" + path + "' is already in use");
        raiseForMissingFile(path, error);
    }
    return fd;
}

} // namespace

void raise(LONG errorCode, const std::string& description)
{
    throw new CDaoException(errorCode, CString(description), CString("LumoraDao"));
}

void raiseSqlite(sqlite3* db, int rc, const std::string& what)
{
    raiseMapped(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), what);
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db)
    , m_statement(other.m_statement)
{
    other.m_statement = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = other.m_db;
        m_statement = other.m_statement;
        other.m_statement = nullptr;
    }
    return *this;
}

bool Statement::step(const std::string& what)
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset before raising, so that a failed statement holds no lock while the error
    // travels to the caller.
    const std::string message = sqlite3_errmsg(m_db);
    reset();
    raiseMapped(rc, message, what);
}

void Statement::reset()
{
    if (m_statement) {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::string& path, Sharing sharing)
{
    if (path.empty())
        raise(DaoError::FileNotFound, "No database file was named");
    const int lockFd = lockDatabaseFile(path, sharing);
    sqlite3* db = nullptr;
    // No SQLITE_OPEN_CREATE: a missing database is an error, never a new empty file.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        ::close(lockFd);
        raiseMapped(rc, message, "Cannot open the database '" + path + "'");
    }
    std::unique_ptr<SqliteConnection> connection(new SqliteConnection(path, db, lockFd));
    connection->configure();
    return connection;
}

SqliteConnection::SqliteConnection(std::string path, sqlite3* db, int lockFd)
    : m_path(std::move(path))
    , m_db(db)
    , m_lockFd(lockFd)
{
    struct stat info { };
    if (fstat(m_lockFd, &info) == 0)
        m_fileId
            = { static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino) };
}

std::optional<SqliteConnection::FileId> SqliteConnection::fileIdOf(const std::string& path)
{
    struct stat info { };
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileId { static_cast<std::uint64_t>(info.st_dev),
        static_cast<std::uint64_t>(info.st_ino) };
}

SqliteConnection::~SqliteConnection()
{
    // A transaction still open ends here, rolled back, before the connection closes.
    rollbackTransaction();
    sqlite3_close_v2(m_db);
    // Only now: closing this descriptor earlier would drop SQLite's locks on the file.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void SqliteConnection::configure()
{
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    const std::string what = "Cannot open the database '" + m_path + "'";
    // Reading the schema first makes SQLite roll back a journal left by a killed writer
    // and tells a file that is not a database at once rather than at the first move.
    execute("SELECT count(*) FROM sqlite_schema", what);
    Statement mode = prepare("PRAGMA journal_mode=DELETE", what);
    {
        StatementUse use(mode);
        const bool gotRow = mode.step(what);
        const auto* text = gotRow ? sqlite3_column_text(mode.get(), 0) : nullptr;
        if (!text || std::strcmp(reinterpret_cast<const char*>(text), "delete") != 0)
            raise(DaoError::FileInUse,
                what + ": another connection keeps the database in write-ahead mode");
    }
    // EXTRA also syncs the folder after the journal is removed, which is the commit.
    execute("PRAGMA synchronous=EXTRA", what);
}

bool SqliteConnection::readOnly() const
{
    return sqlite3_db_readonly(m_db, "main") == 1;
}

void SqliteConnection::beginTransaction()
{
    // IMMEDIATE: the write lock now, waiting for other writers up to the busy time-out,
    // rather than at the first change, where a refusal would come half-way through.
    execute("BEGIN IMMEDIATE", "Cannot begin a transaction on '" + m_path + "'");
    m_inTransaction = true;
}

void SqliteConnection::commitTransaction()
{
    requireIntactTransaction();
    execute("COMMIT", "Cannot commit the transaction on '" + m_path + "'");
    m_inTransaction = false;
}

void SqliteConnection::rollbackTransaction()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (sqlite3_get_autocommit(m_db) != 0)
        return;
    // Our statements are reset after every use, so nothing pending can refuse the
    // rollback; should SQLite refuse anyway, closing the connection rolls back.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteConnection::requireIntactTransaction() const
{
    if (m_inTransaction && sqlite3_get_autocommit(m_db) != 0)
        raise(DaoError::NoTransaction,
            "The transaction on '" + m_path
                + "' was rolled back after an earlier error; none of its changes were kept");
}

Statement SqliteConnection::prepare(const std::string& sql, const std::string& what)
{
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &statement, &tail);
    if (rc != SQLITE_OK)
        raiseSqlite(m_db, rc, what);
    Statement prepared(m_db, statement);
    // A second statement hidden in a filter or SQL text would otherwise be dropped
    // without a word; refuse it.
    if (tail && !onlyBlanks(tail))
        raise(DaoError::SyntaxError, what + ": the statement is followed by more text");
    if (!statement)
        raise(DaoError::SyntaxError, what + ": the statement is empty");
    return prepared;
}

void SqliteConnection::execute(const std::string& sql, const std::string& what)
{
    Statement statement = prepare(sql, what);
    StatementUse use(statement);
    while (statement.step(what)) { }
}

std::int64_t SqliteConnection::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(m_db);
}

} // namespace lumora::dao

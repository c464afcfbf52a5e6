#pragma once

// Inside this library only: one SQLite connection to an existing database file, with the
// rules every recordset and the compaction share, and the one place where SQLite's
// errors become CDaoExceptions.
//
// Durability. Every connection runs in rollback-journal mode (journal_mode=DELETE) with
// synchronous=EXTRA. Outside a transaction every change is one autocommit statement, in
// the database file, synced, once the statement returns. Inside a transaction of the
// default workspace (DefaultWorkspace.h) the changes reach the file together at its
// commit. Either way the journal exists only while changes are being written, so a kill
// at any moment leaves either no journal or a hot one that the next connection rolls
// back before it reads: the file is as before the statement or the transaction. No WAL
// file ever stands beside the database, so renaming the database file never leaves
// committed data behind.
//
// Transactions. A transaction takes SQLite's write lock (BEGIN IMMEDIATE) at its start, so
// that another writer makes it fail there rather than half-way through. After some errors (a full
// disk, an I/O error, a trigger that raises ROLLBACK) SQLite ends the transaction by itself;
// requireIntactTransaction lets every write refuse to run outside it from then on.
//
// File lock. Besides SQLite's own locks, each connection holds a flock on the database
// file for as long as it is open: shared for the connection a process's recordsets share,
// exclusive for compaction. So a
// compaction never copies (and the files are never renamed around) a database that a
// recordset of any of our processes has open, and a recordset never opens a database
// that is being compacted.
//
// Hazard: closing any descriptor of a file drops the POSIX locks this process holds on
// it, SQLite's included. The flock descriptor is therefore closed only after SQLite has
// closed its connection, and only on the thread that uses the database, between calls,
// when no statement of ours holds a lock. All database work stays on one thread.
//
// Every function here that can fail throws a CDaoException* (see CDaoException.h).

#include "platform/kernel/WinTypes.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace lumora::dao {

[[noreturn]] void raise(LONG errorCode, const std::string& description);
// Raises the error that SQLite reported for `rc` on `db`; `what` says what we were doing.
[[noreturn]] void raiseSqlite(sqlite3* db, int rc, const std::string& what);

// A prepared statement; reset after every use so that it holds no lock between calls.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* statement)
        : m_db(db)
        , m_statement(statement)
    { }
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    sqlite3_stmt* get() const { return m_statement; }
    explicit operator bool() const { return m_statement != nullptr; }

    // One step: true for a row, false when done; an error raises with `what`.
    bool step(const std::string& what);
    // Clears bindings and puts the statement back to its start.
    void reset();

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

// Resets a statement when the scope ends, however it ends.
class StatementUse {
public:
    explicit StatementUse(Statement& statement)
        : m_statement(statement)
    { }
    ~StatementUse() { m_statement.reset(); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    Statement& m_statement;
};

class SqliteConnection {
public:
    enum class Sharing { Shared, Exclusive };

    // Opens an existing database for reading and writing (reading only when the file
    // is write-protected). Never creates a file. Raises 3024 for a missing file, 3045
    // when the flock cannot be had, 3343 for a file that is not a database.
    static std::unique_ptr<SqliteConnection> open(const std::string& path, Sharing sharing);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // The file the connection has open, so that two spellings of one path are one file.
    struct FileId {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        auto operator<=>(const FileId&) const = default;
    };
    // The identity of the file at `path`, or nullopt when it cannot be looked at.
    static std::optional<FileId> fileIdOf(const std::string& path);

    sqlite3* handle() const { return m_db; }
    const std::string& path() const { return m_path; }
    FileId fileId() const { return m_fileId; }
    bool readOnly() const;

    // A transaction of the default workspace on this connection. Begin and commit raise;
    // after a failed commit the transaction may still be open and must be rolled back.
    // Rolling back never raises, and does nothing when SQLite already rolled back.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const { return m_inTransaction; }
    // Raises 3034 when SQLite ended this connection's transaction after an error. Every
    // write calls it first, so that nothing meant for the transaction is written outside
    // it, and the commit calls it, so that a lost transaction is not reported as done.
    void requireIntactTransaction() const;

    Statement prepare(const std::string& sql, const std::string& what);
    // Runs SQL that gives no rows we need.
    void execute(const std::string& sql, const std::string& what);
    std::int64_t lastInsertRowid() const;
    int changes() const;

private:
    SqliteConnection(std::string path, sqlite3* db, int lockFd);
    void configure();

    std::string m_path;
    sqlite3* m_db = nullptr;
    int m_lockFd = -1;
    FileId m_fileId;
    bool m_inTransaction = false;
};

} // namespace lumora::dao

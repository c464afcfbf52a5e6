#pragma once

// Inside this library only: the process's default workspace, the one in which every
// recordset opens its database, and its transaction.
//
// Connections. The recordsets of a process that open one database file share one
// SqliteConnection: the first recordset on a file opens it, later ones (under any
// spelling of the path) take the same one, and the last one to close closes it. So a
// recordset sees the changes of the others at once, committed or not, and a
// transaction has exactly one connection per file to cover.
//
// Transaction. One at a time, owned by the CDaoWorkspace that began it: it covers every
// connection open when it begins and every one opened while it lasts, and keeps them
// open until it ends, even when their recordsets close. Read-only files take no part
// (nothing can change there). Commit and rollback are atomic per file; with several
// files a failed commit leaves the files committed before it committed and rolls back
// the rest. Whatever a commit raises, the transaction has ended.
//
// Every function that can fail throws a CDaoException* (see CDaoException.h). One
// thread does all database work (SqliteConnection.h); the table of connections is
// guarded all the same, since a stray thread must not tear it.

#include "platform/dao/SqliteConnection.h"

#include <memory>
#include <string>

namespace lumora::dao {

class DefaultWorkspace {
public:
    static DefaultWorkspace& instance();
    DefaultWorkspace(const DefaultWorkspace&) = delete;
    DefaultWorkspace& operator=(const DefaultWorkspace&) = delete;

    // The connection to the database at `path` that this process's recordsets share; a
    // new one joins the open transaction. Raises what SqliteConnection::open raises, and
    // the engine's error when the new connection cannot join the transaction.
    std::shared_ptr<SqliteConnection> connect(const std::string& path);

    // Raises 3003 when a transaction is open already, and the engine's error (3218 when
    // another process is writing) when a file cannot be locked; nothing has begun then.
    void beginTransaction(const void* owner);
    // Raise 3034 when `owner` has no transaction; commit raises the engine's error when a
    // file cannot be committed, after rolling back what was not committed.
    void commitTransaction(const void* owner);
    void rollbackTransaction(const void* owner);
    bool ownsTransaction(const void* owner) const;

private:
    DefaultWorkspace();
    ~DefaultWorkspace();
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace lumora::dao

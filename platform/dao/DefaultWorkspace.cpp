/*
 * Keeps the process's table of open databases and the single transaction that spans them. connect
 * looks a file up by its identity, and opens and enters it when it is not there; begin, commit and
 * rollback walk the connections under the same mutex. The table refers to connections weakly, so
 * recordsets decide how long a file stays open, while a transaction holds strong references until
 * it ends.
 */
#include "platform/dao/DefaultWorkspace.h"

#include "platform/dao/CDaoException.h"

#include <map>
#include <mutex>
#include <vector>

namespace lumora::dao {

using FileId = SqliteConnection::FileId;
using Connection = std::shared_ptr<SqliteConnection>;

// The helpers take no lock themselves: the caller must hold `mutex`, which cannot be locked twice
// by one thread.
struct DefaultWorkspace::State {
    std::mutex mutex;
    std::map<FileId, std::weak_ptr<SqliteConnection>> connections;
    // Only compared as an address, never followed. Null means that no transaction is open.
    const void* owner = nullptr;
    // Held, so that a file's connection outlives its recordsets until the transaction ends.
    std::vector<Connection> joined;

    Connection find(FileId id);
    std::vector<Connection> live();
    void requireOwner(const void* caller) const;
};

Connection DefaultWorkspace::State::find(FileId id)
{
    const auto found = connections.find(id);
    if (found == connections.end())
        return nullptr;
    Connection connection = found->second.lock();
    // The last user has closed the file; dropping the entry here lets connect enter a new one.
    if (!connection)
        connections.erase(found);
    return connection;
}

std::vector<Connection> DefaultWorkspace::State::live()
{
    std::vector<Connection> result;
    for (auto it = connections.begin(); it != connections.end();) {
        if (Connection connection = it->second.lock()) {
            result.push_back(std::move(connection));
            ++it;
        } else {
            it = connections.erase(it);
        }
    }
    return result;
}

void DefaultWorkspace::State::requireOwner(const void* caller) const
{
    // The test for null matters: without it a null caller would match the null owner of an idle
    // workspace.
    if (!owner || owner != caller)
        raise(DaoError::NoTransaction, "The workspace has no transaction to commit or roll back");
}

DefaultWorkspace& DefaultWorkspace::instance()
{
    // Never destroyed: a workspace or recordset that lives in a static may still call in
    // while the program ends.
    static DefaultWorkspace* const workspace = new DefaultWorkspace;
    return *workspace;
}

DefaultWorkspace::DefaultWorkspace()
    : m_state(std::make_unique<State>())
{ }

DefaultWorkspace::~DefaultWorkspace() = default;

Connection DefaultWorkspace::connect(const std::string& path)
{
    State& state = *m_state;
    // Held through the open as well, so that two calls for one file cannot each open a connection.
    std::lock_guard lock(state.mutex);
    if (const auto id = SqliteConnection::fileIdOf(path)) {
        if (Connection shared = state.find(*id))
            return shared;
    }
    Connection connection = SqliteConnection::open(path, SqliteConnection::Sharing::Shared);
    // The file may have been replaced between the look and the open: what counts is
    // the file the connection has open.
    if (Connection shared = state.find(connection->fileId()))
        return shared;
    if (state.owner && !connection->readOnly()) {
        // Comes before the connection is entered anywhere: if it raises, neither the table nor
        // `joined` has changed, and the new connection goes away with the local pointer.
        connection->beginTransaction();
        state.joined.push_back(connection);
    }
    state.connections[connection->fileId()] = connection;
    return connection;
}

void DefaultWorkspace::beginTransaction(const void* owner)
{
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    if (state.owner)
        raise(DaoError::TooManyTransactions,
            "A transaction is already open in the default workspace; they do not nest");
    std::vector<Connection> begun;
    try {
        for (Connection& connection : state.live()) {
            if (connection->readOnly())
                continue;
            connection->beginTransaction();
            begun.push_back(std::move(connection));
        }
    } catch (CDaoException*) {
        // The connection that failed is not in `begun`; only those that did start are undone. The
        // owner is still null, so a later attempt starts afresh.
        for (Connection& connection : begun)
            connection->rollbackTransaction();
        throw;
    }
    state.owner = owner;
    state.joined = std::move(begun);
}

void DefaultWorkspace::commitTransaction(const void* owner)
{
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    state.requireOwner(owner);
    const std::vector<Connection> joined = std::move(state.joined);
    state.joined.clear();
    // Cleared before the first commit, so the transaction has ended however the loop below turns
    // out. The local vector keeps the connections open until then.
    state.owner = nullptr;
    CDaoException* failure = nullptr;
    // With files A, B and C and a failing commit on B, A stays committed, B and C are rolled back,
    // and B's error is thrown once all three are dealt with.
    for (const Connection& connection : joined) {
        if (!failure) {
            try {
                connection->commitTransaction();
                continue;
            } catch (CDaoException* error) {
                failure = error;
            }
        }
        connection->rollbackTransaction();
    }
    if (failure)
        throw failure;
}

void DefaultWorkspace::rollbackTransaction(const void* owner)
{
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    state.requireOwner(owner);
    for (const Connection& connection : state.joined)
        connection->rollbackTransaction();
    // May close files whose recordsets are already gone, since these were the last references to
    // them.
    state.joined.clear();
    state.owner = nullptr;
}

bool DefaultWorkspace::ownsTransaction(const void* owner) const
{
    std::lock_guard lock(m_state->mutex);
    return owner && m_state->owner == owner;
}

} // namespace lumora::dao

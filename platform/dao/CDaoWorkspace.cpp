/*
 * Runs the life of a workspace object and writes compacted copies of databases. The object holds
 * only its kind and two names: the transaction itself lives in the one DefaultWorkspace, which
 * knows its owner by this object's address. BeginTrans therefore needs an earlier Open, and commit
 * and rollback are accepted from the same object alone. Compaction is static and uses none of this
 * state: it locks the source, claims the destination, copies, closes the source and syncs the
 * copy, while a guard stands ready to delete the copy until the last step has succeeded.
 */
#include "platform/dao/CDaoWorkspace.h"

#include "platform/dao/CDaoException.h"
#include "platform/dao/DefaultWorkspace.h"
#include "platform/dao/SqliteConnection.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using lumora::dao::DefaultWorkspace;
using lumora::dao::raise;
using lumora::dao::SqliteConnection;
using lumora::dao::Statement;
using lumora::dao::StatementUse;

namespace {

constexpr char DefaultWorkspaceName[] = "#Default Workspace#";
constexpr char DefaultUserName[] = "admin";

// Takes the open flags from the caller because a folder is opened with O_DIRECTORY and a file
// without it. A path that cannot be opened counts as not synced.
bool syncPath(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The copy and the folder entry that names it, so that a rename that follows cannot
// outrun the copy's bytes to the disk.
void syncCopy(const std::string& destination)
{
    std::string folder = std::filesystem::path(destination).parent_path().string();
    // A bare name such as "copy.db" has no parent path; its entry is in the current directory.
    if (folder.empty())
        folder = ".";
    if (!syncPath(destination, O_RDONLY) || !syncPath(folder, O_RDONLY | O_DIRECTORY))
        raise(DaoError::DiskError,
            "Cannot write the compacted database '" + destination
                + "' to disk: " + std::strerror(errno));
}

// Removes a destination that a failed compaction began.
class PartialCopy {
public:
    explicit PartialCopy(std::string path)
        : m_path(std::move(path))
    { }
    ~PartialCopy()
    {
        // Runs while an exception is on its way out, so the removals use the overloads that report
        // through an error_code. A second exception thrown here would end the program.
        if (!m_kept) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
            std::filesystem::remove(m_path + "-journal", ignored);
        }
    }
    PartialCopy(const PartialCopy&) = delete;
    PartialCopy& operator=(const PartialCopy&) = delete;
    void keep() { m_kept = true; }

private:
    std::string m_path;
    bool m_kept = false;
};

// Claims the destination name before SQLite writes it (VACUUM INTO takes an empty file),
// so that an existing file is never replaced and a failure removes only our own file.
// The copy gets the source's permissions: it is about to become the database.
void createEmptyCopy(const std::string& source, const std::string& destination)
{
    struct stat info { };
    // The mask drops the file type bits: a mode of 0100640 gives 0640. When the source cannot be
    // examined, the copy is open to its owner only.
    const mode_t mode = stat(source.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0600;
    // O_EXCL makes the test for an existing file and the creation one step, so no other process
    // can slip a file in between.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST)
        raise(DaoError::DatabaseExists, "The file '" + destination + "' already exists");
    if (fd < 0)
        raise(DaoError::CannotOpenFile,
            "Cannot create the compacted database '" + destination + "': " + std::strerror(errno));
    // The mode given to open is cut by the process's umask (0664 under 022 becomes 0644); this
    // sets the full mode again.
    fchmod(fd, mode);
    ::close(fd);
}

void vacuumInto(SqliteConnection& source, const std::string& destination)
{
    const std::string what = "Cannot compact '" + source.path() + "' into '" + destination + "'";
    // A bound name: no path, whatever it holds, becomes part of the SQL.
    Statement vacuum = source.prepare("VACUUM INTO ?1", what);
    StatementUse use(vacuum);
    // The length -1 reads up to the terminating zero, and SQLITE_TRANSIENT makes SQLite take its
    // own copy of the text.
    sqlite3_bind_text(vacuum.get(), 1, destination.c_str(), -1, SQLITE_TRANSIENT);
    vacuum.step(what);
}

} // namespace

CDaoWorkspace::~CDaoWorkspace()
{
    // In a destructor this calls the Close of this class, even when a derived class overrides it.
    Close();
}

void CDaoWorkspace::Create(LPCSTR lpszName, LPCSTR lpszUserName, LPCSTR)
{
    if (m_kind != Kind::Closed)
        raise(DaoError::ObjectInvalid, "The workspace is already open");
    m_name = CString(lpszName ? lpszName : "");
    m_userName = CString(lpszUserName ? lpszUserName : "");
    m_kind = Kind::OwnSession;
}

void CDaoWorkspace::Open(LPCSTR lpszName)
{
    if (m_kind != Kind::Closed)
        raise(DaoError::ObjectInvalid, "The workspace is already open");
    const std::string name = lpszName ? lpszName : "";
    // The comparison is exact, including case and the # signs.
    if (!name.empty() && name != DefaultWorkspaceName)
        raise(DaoError::ItemNotFound,
            "There is no workspace '" + name + "'; only the default workspace can be opened");
    m_name = CString(DefaultWorkspaceName);
    m_userName = CString(DefaultUserName);
    m_kind = Kind::Default;
}

void CDaoWorkspace::Close()
{
    DefaultWorkspace& workspace = DefaultWorkspace::instance();
    // Asking for ownership first keeps a workspace without a transaction from running into the
    // NoTransaction error.
    if (m_kind == Kind::Default && workspace.ownsTransaction(this)) {
        try {
            workspace.rollbackTransaction(this);
        } catch (CDaoException* error) {
            // The destructor comes through here, so the error must not leave. It was thrown as a
            // pointer, and the handler that ends it has to release it.
            error->Delete();
        }
    }
    // The names stay readable after closing, and the object may be opened or created again,
    // perhaps as the other kind.
    m_kind = Kind::Closed;
}

// `what` completes the message after "Cannot", as in "begin a transaction".
void CDaoWorkspace::requireDefault(const char* what) const
{
    if (m_kind == Kind::Closed)
        raise(
            DaoError::ObjectInvalid, std::string("Cannot ") + what + ": the workspace is not open");
    if (m_kind == Kind::OwnSession)
        raise(DaoError::NotSupported,
            std::string("Cannot ") + what
                + ": recordsets open their databases in the default workspace, so a workspace "
                  "of its own has none for a transaction to cover");
}

void CDaoWorkspace::BeginTrans()
{
    requireDefault("begin a transaction");
    DefaultWorkspace::instance().beginTransaction(this);
}

void CDaoWorkspace::CommitTrans()
{
    // No check of the kind is needed: a workspace that is closed or made with Create never owns a
    // transaction, so the owner check raises NoTransaction for it.
    DefaultWorkspace::instance().commitTransaction(this);
}

void CDaoWorkspace::Rollback()
{
    DefaultWorkspace::instance().rollbackTransaction(this);
}

void CDaoWorkspace::CompactDatabase(
    LPCSTR lpszSrcName, LPCSTR lpszDestName, LPCSTR lpszLocale, int nOptions)
{
    CompactDatabase(lpszSrcName, lpszDestName, lpszLocale, nOptions, nullptr);
}

void CDaoWorkspace::CompactDatabase(
    LPCSTR lpszSrcName, LPCSTR lpszDestName, LPCSTR, int nOptions, LPCSTR lpszPassword)
{
    // Options, password and an empty destination are refused before any file is touched.
    if (nOptions != 0)
        raise(DaoError::NotSupported,
            "Compaction options are not offered (" + std::to_string(nOptions) + ")");
    if (lpszPassword && *lpszPassword)
        raise(DaoError::NotSupported, "SQLite databases have no password");
    const std::string source = lpszSrcName ? lpszSrcName : "";
    const std::string destination = lpszDestName ? lpszDestName : "";
    if (destination.empty())
        raise(DaoError::InvalidPath, "No file was named for the compacted database");
    // Opened before the destination is created, so a source that cannot be opened or locked leaves
    // nothing to clean up.
    std::unique_ptr<SqliteConnection> connection
        = SqliteConnection::open(source, SqliteConnection::Sharing::Exclusive);
    createEmptyCopy(source, destination);
    // The guard starts only after the file has been created by this call. Started earlier, it
    // would delete someone else's file when the name is already taken.
    PartialCopy copy(destination);
    vacuumInto(*connection, destination);
    // Closed before the copy is declared done: the source then has no journal beside it.
    connection.reset();
    syncCopy(destination);
    // Must stay last: a failed sync still has to remove the copy.
    copy.keep();
}

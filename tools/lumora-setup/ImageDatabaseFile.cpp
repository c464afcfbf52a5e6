#include "tools/lumora-setup/ImageDatabaseFile.h"

#include "platform/kernel/Files.h"
#include "platform/kernel/LastError.h"
#include "tools/lumora-setup/InstallPaths.h"
#include "tools/lumora-setup/SetupSteps.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::setup {

namespace {

// The twelve fields with the widths the viewer writes: INTEGER for the engine's Long,
// Integer and Byte fields, TEXT for Text (255), BLOB for the long binary. A plain rowid
// table: its rowid order is the order of insertion, which is the table order the viewer
// relies on. The index makes every look-up by ID (each picture shown, deleted or compared)
// a search instead of a scan, and refuses a second record with an ID already taken.
constexpr const char* Schema = R"sql(
BEGIN;
CREATE TABLE [Images List] (
    [ID] INTEGER,
    [Type] TEXT,
    [Height] INTEGER,
    [Width] INTEGER,
    [BPP] INTEGER,
    [Format] INTEGER,
    [TotalPage] INTEGER,
    [Size] INTEGER,
    [Data] BLOB,
    [v] INTEGER,
    [c1] TEXT,
    [c2] TEXT
);
CREATE UNIQUE INDEX [Images List by ID] ON [Images List] ([ID]);
COMMIT;
)sql";

bool exists(const std::string& path)
{
    struct stat info { };
    return lstat(path.c_str(), &info) == 0;
}

// A file being built, removed unless kept.
class NewFile {
public:
    explicit NewFile(std::string path)
        : m_path(std::move(path))
    { }
    ~NewFile()
    {
        if (!m_kept) {
            unlink(m_path.c_str());
            unlink((m_path + "-journal").c_str());
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    const std::string& path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    std::string m_path;
    bool m_kept = false;
};

Result<std::string> claimNewFile(const std::string& databasePath)
{
    std::string pattern = databasePath + ".new-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return Error { errno,
            "cannot create a file beside '" + databasePath + "': " + std::strerror(errno) };
    fchmod(fd, 0600);
    close(fd);
    return pattern;
}

Status writeSchema(const std::string& path)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, Schema, nullptr, nullptr, nullptr);
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK)
        rc = SQLITE_ERROR;
    if (rc != SQLITE_OK)
        return Error { EIO, "cannot write the table into '" + path + "': " + message };
    return success();
}

Status syncFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        close(fd);
    if (!synced)
        return Error { error, "cannot write '" + path + "' to disk: " + std::strerror(error) };
    return success();
}

} // namespace

Result<std::string> createImageDatabase(const std::string& path)
{
    const std::string kept = "kept the existing image database " + path;
    if (exists(path))
        return kept;
    Result<std::string> claimed = claimNewFile(path);
    if (!claimed)
        return claimed.error();
    NewFile file(*claimed);
    if (Status written = writeSchema(file.path()); !written)
        return written.error();
    if (Status synced = syncFile(file.path()); !synced)
        return synced.error();
    // Never over a file that appeared meanwhile.
    if (!MoveFileEx(file.path().c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS)
            return kept;
        return Error { static_cast<int>(GetLastError()),
            "cannot name the new database '" + path + "' (error " + std::to_string(GetLastError())
                + ")" };
    }
    file.keep();
    return "created the image database " + path;
}

Result<std::string> createDatabaseStep(const SetupOptions&)
{
    return createImageDatabase(defaultDatabasePath());
}

Result<std::string> removeDatabaseStep(const SetupOptions& options)
{
    const std::string path = defaultDatabasePath();
    if (!options.deleteDatabase)
        return "kept the image database " + path;
    if (!exists(path))
        return std::string("no image database to remove");
    if (!DeleteFile(path.c_str()))
        return Error { static_cast<int>(GetLastError()),
            "cannot delete '" + path + "' (error " + std::to_string(GetLastError())
                + "; is the viewer running?)" };
    // Its journal and what a maintenance run or a spare copy left beside it.
    DeleteFile((path + "-journal").c_str());
    const std::string stem = path.substr(0, path.size() - 4);
    for (const std::string& companion : { stem + "3.mdb", stem + ".md1", stem + ".111" })
        DeleteFile(companion.c_str());
    return "deleted the image database " + path;
}

} // namespace lumora::setup

/*
 * Prepares the database the viewer's tests run against and looks into it through SQLite directly.
 * The installed database is found through LUMORA_HOME, which must be set before a helper that uses
 * it is called. Setup runs as a child process and makes the file; after that each helper opens its
 * own connection and closes it before it returns, so none stays open between calls. A failed open,
 * prepare or insert is recorded as a test failure.
 */
#include "viewer/app/tests/ViewerTestSupport.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>

namespace viewer::testing {

namespace {

using namespace lumora::testing;

class Database {
public:
    Database()
    {
        // There is no create flag, so a missing file fails here instead of becoming a new, empty
        // database.
        if (sqlite3_open_v2(databasePath().c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << databasePath();
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The caller finalizes the statement before the Database goes: sqlite3_close refuses a
    // connection that still has statements. Null after a failure.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
        return statement;
    }

    std::vector<std::int64_t> integers(const char* sql)
    {
        std::vector<std::int64_t> values;
        sqlite3_stmt* statement = prepare(sql);
        // A null statement skips the loop, and finalizing null does nothing, so a failed prepare
        // gives an empty list.
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            values.push_back(sqlite3_column_int64(statement, 0));
        sqlite3_finalize(statement);
        return values;
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

std::filesystem::path databasePath()
{
    return std::filesystem::path(std::getenv("LUMORA_HOME")) / "Images.mdb";
}

std::filesystem::path installViewer(const std::string& viewerPath)
{
    const std::string viewer = viewerPath.empty() ? builtFile("viewer").string() : viewerPath;
    ChildProcess setup(builtFile("lumora-setup").string(), { "--viewer", viewer });
    const auto code = setup.wait();
    EXPECT_EQ(code, 0) << "lumora-setup: " << setup.output();
    return databasePath();
}

std::filesystem::path freshDatabase()
{
    std::filesystem::remove(databasePath());
    // SQLite would take a journal left beside the new file for that file's own and could roll it
    // back into it.
    std::filesystem::remove(databasePath().string() + "-journal");
    return installViewer();
}

void addPictures(const std::vector<StoredPicture>& pictures)
{
    Database database;
    // The seven placeholders take height before width; the type is 'PNG' whatever the picture's
    // format says.
    sqlite3_stmt* insert = database.prepare(
        "INSERT INTO [Images List] ([ID], [Type], [Height], [Width], [BPP], [Format], "
        "[TotalPage], [Size], [Data], [v], [c1], [c2]) VALUES (?, 'PNG', ?, ?, ?, ?, 1, ?, ?, 1, "
        "'c1', 'c2')");
    for (const StoredPicture& picture : pictures) {
        sqlite3_bind_int64(insert, 1, picture.id);
        sqlite3_bind_int(insert, 2, picture.height);
        sqlite3_bind_int(insert, 3, picture.width);
        sqlite3_bind_int(insert, 4, picture.bpp);
        sqlite3_bind_int(insert, 5, picture.format);
        sqlite3_bind_int(insert, 6, static_cast<int>(picture.bytes.size()));
        sqlite3_bind_blob(insert, 7, picture.bytes.data(), static_cast<int>(picture.bytes.size()),
            SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // The statement can run again only after a reset; the next pass binds all seven values
        // anew.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

std::vector<std::int64_t> storedIds()
{
    return Database().integers("SELECT [ID] FROM [Images List] ORDER BY rowid");
}

std::int64_t freePages()
{
    const auto pages = Database().integers("PRAGMA freelist_count");
    // -1 keeps a query without an answer apart from a file with no free pages.
    return pages.empty() ? -1 : pages.front();
}

std::uint64_t fileIdentity(const std::filesystem::path& path)
{
    struct stat info { };
    // Zero stands for a file that cannot be examined, so two missing files compare equal.
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_ino);
}

void makeDatabaseWithoutPictureTable(const std::filesystem::path& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE [Other] ([ID] INTEGER)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
}

std::string pictureBytes(int seed, std::size_t size)
{
    std::string bytes(size, '\0');
    unsigned state = 2166136261u ^ static_cast<unsigned>(seed);
    for (char& byte : bytes) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on each run. The
        // top byte is taken because the low bits of such a generator repeat soonest.
        state = state * 16777619u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace viewer::testing

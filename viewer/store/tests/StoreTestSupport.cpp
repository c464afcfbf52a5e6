/*
 * Gives the store's tests a fresh database, a reset program state and a direct SQLite connection
 * for checking what was written. A test calls setUpDatabase first and passes the path it returns
 * to startNewProgram, which points the shared StoreContext at it. RawDatabase reports SQL errors
 * as non-fatal test failures, so its methods go on after one and must cope with a statement that
 * was never prepared.
 */
#include "viewer/store/tests/StoreTestSupport.h"

#include "platform/kernel/TempFiles.h"
#include "platform/kernel/UserPaths.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "viewer/store/StoreContext.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace store::testing {

std::string setUpDatabase()
{
    lumora::testing::ChildProcess setup(lumora::testing::builtFile("lumora-setup").string(), {});
    EXPECT_EQ(setup.wait(), 0) << setup.output();
    const std::string path = lumora::kernel::lumoraHome() + "/Images.mdb";
    EXPECT_TRUE(std::filesystem::exists(path));
    return path;
}

void startNewProgram(const std::string& databasePath)
{
    // This context is shared by the whole process, so values left by an earlier test would carry
    // over without the reset.
    StoreContext& context = StoreContext::program();
    context.lastImageId = 0;
    context.tempNameCounter = 1;
    context.imageKeys.clear();
    context.databasePathOverride = databasePath.c_str();
}

std::string pictureFile(const std::string& name, const std::string& bytes)
{
    const auto path = lumora::testing::sandboxDir() / name;
    lumora::testing::writeFile(path, bytes);
    return path.string();
}

ImageFileInfo infoOf(int width, int height, int bpp, int format, int pages)
{
    // ImageFileInfo takes pages before format, the reverse of the parameters here: infoOf(100, 50,
    // 24, 2, 1) builds { 100, 50, 24, 1, 2 }.
    return ImageFileInfo { width, height, bpp, pages, format };
}

RawDatabase::RawDatabase(const std::string& path)
{
    // Without SQLITE_OPEN_CREATE a missing file is an error; a new empty database would hide the
    // loss.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
        << path;
    // Waits up to five seconds for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(m_db, 5000);
}

RawDatabase::~RawDatabase()
{
    // sqlite3_close refuses while statements are open, so each query method finalizes its own
    // before it returns.
    sqlite3_close(m_db);
}

void RawDatabase::execute(const std::string& sql)
{
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << sql << ": " << (message ? message : "");
    // SQLite allocates the message on an error and leaves it to the caller; freeing null does
    // nothing.
    sqlite3_free(message);
}

std::vector<std::int64_t> RawDatabase::integers(const std::string& sql)
{
    std::vector<std::int64_t> values;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    // The statement stays null when preparing failed, and the result is then empty.
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        values.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return values;
}

std::string RawDatabase::text(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    std::string value;
    if (statement && sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // SQL NULL gives a null pointer, so NULL, an empty text and no row at all look the same to
        // the caller.
        value = text ? text : "";
    }
    sqlite3_finalize(statement);
    return value;
}

std::optional<std::string> RawDatabase::blob(const std::string& sql)
{
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    std::optional<std::string> value;
    // Unlike text(), this keeps the cases apart: no row or SQL NULL gives nullopt, a zero-length
    // blob an empty string.
    if (statement && sqlite3_step(statement) == SQLITE_ROW
        && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, 0));
        // SQLite returns a null pointer for a zero-length blob, and std::string must not be built
        // from null.
        value = std::string(bytes ? bytes : "", sqlite3_column_bytes(statement, 0));
    }
    sqlite3_finalize(statement);
    return value;
}

std::string integrityCheck(const std::string& path)
{
    RawDatabase database(path);
    // A sound database yields the single row "ok"; otherwise this is the first problem found.
    return database.text("PRAGMA integrity_check");
}

std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With an error code passed, a folder that cannot be opened gives an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path temporaryPictureFolder()
{
    char folder[MAX_PATH] = {};
    EXPECT_NE(GetTempPath(sizeof folder, folder), 0u);
    return std::filesystem::path(folder) / "QEL";
}

} // namespace store::testing

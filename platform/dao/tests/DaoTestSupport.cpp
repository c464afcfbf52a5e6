/*
 * Gives the tests a direct SQLite connection for building and inspecting databases, so that those
 * steps do not rely on the DAO classes being tested. A failure to open, execute or prepare is
 * recorded as a non-fatal test failure, and the test runs on. The free functions add checks for
 * integrity, raised error codes and leftover side files.
 */
#include "platform/dao/tests/DaoTestSupport.h"

#include "platform/dao/CDaoException.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace lumora::dao::testing {

std::string makeDatabase(const std::string& name, const std::string& sql)
{
    const std::string path = (lumora::testing::makeTempDir("db") / name).string();
    RawDatabase database(path);
    database.execute(sql);
    return path;
}

RawDatabase::RawDatabase(const std::string& path)
{
    if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(m_db);
    // A locked database is retried for up to 5000 ms before SQLite reports it as busy.
    sqlite3_busy_timeout(m_db, 5000);
}

RawDatabase::~RawDatabase()
{
    // sqlite3_close refuses while statements are unfinalized, so the queries below finalize theirs
    // before returning.
    sqlite3_close(m_db);
}

void RawDatabase::execute(const std::string& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << (message ? message : "?");
    sqlite3_free(message);
}

std::vector<std::int64_t> RawDatabase::integers(const std::string& sql)
{
    std::vector<std::int64_t> values;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
        return values;
    }
    while (sqlite3_step(statement) == SQLITE_ROW)
        values.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return values;
}

// An empty optional means either no row or a NULL in the first column; an empty blob gives an
// empty string instead.
std::optional<std::string> RawDatabase::bytes(const std::string& sql)
{
    std::optional<std::string> value;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(m_db);
        return value;
    }
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
        // SQLite returns a null pointer for a zero-length blob, hence the fallback. The bytes are
        // copied because the pointer dies with the statement.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, 0));
        value = std::string(
            data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    return value;
}

std::string RawDatabase::text(const std::string& sql)
{
    return bytes(sql).value_or("<null>");
}

std::string integrityCheck(const std::string& path)
{
    RawDatabase database(path);
    return database.text("PRAGMA integrity_check");
}

// Returns 0 when the call raises nothing. The exception arrives by pointer, so its code is copied
// before Delete releases it; other exception types pass through.
LONG daoErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (CDaoException* error) {
        const LONG code = error->m_pErrorInfo->m_lErrorCode;
        error->Delete();
        return code;
    }
    return 0;
}

std::vector<std::string> sideFiles(const std::string& path)
{
    std::vector<std::string> found;
    for (const char* suffix : { "-journal", "-wal", "-shm" }) {
        if (std::filesystem::exists(path + suffix))
            found.push_back(path + suffix);
    }
    return found;
}

} // namespace lumora::dao::testing

/*
 * Wraps the Reg functions and SQLite so that tests can prepare and check registry state in single
 * calls. Key helpers work under the current user's root and hand handles over through OwnedKey or
 * as a plain HKEY the caller must close. FileObserver reads the registry file through its own
 * connection, independently of the library's answers.
 */
#include "platform/registry/tests/RegistryTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace lumora::registry::testing {

// Clearing the pointer after closing lets the destructor, out() and direct calls follow each other
// without closing a handle twice.
void OwnedKey::reset()
{
    if (m_key)
        RegCloseKey(m_key);
    m_key = nullptr;
}

// A failure is recorded but does not stop the test. The caller owns the returned handle.
HKEY createKey(const char* path, REGSAM access)
{
    HKEY key = nullptr;
    LSTATUS result = RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
        access, nullptr, &key, nullptr);
    EXPECT_EQ(result, status(ERROR_SUCCESS)) << "creating " << path;
    return key;
}

LSTATUS openKey(const char* path, REGSAM access, OwnedKey& key)
{
    // out() closes the handle held so far before the open is tried, so the old handle is gone even
    // when this fails.
    return RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, access, key.out());
}

// Copies by the view's length, so zeros inside the text are kept.
std::vector<BYTE> bytesOf(std::string_view text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

LSTATUS setBytes(HKEY key, const char* name, DWORD type, const std::vector<BYTE>& data)
{
    return RegSetValueEx(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

LSTATUS setString(HKEY key, const char* name, std::string_view text)
{
    std::vector<BYTE> data = bytesOf(text);
    // The view has no terminator, so the zero is added here: "hello" is stored as 6 bytes.
    data.push_back(0);
    return setBytes(key, name, REG_SZ, data);
}

LSTATUS setDword(HKEY key, const char* name, DWORD number)
{
    return RegSetValueEx(
        key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
}

// The type is not checked, so a number comes back as its raw bytes up to the first zero.
std::string stringValue(HKEY key, const char* name)
{
    char buffer[512] = {};
    // The last byte is held back and stays zero, which ends the text even when the value was
    // stored without one. Data over 511 bytes does not fit and reads as "<missing>".
    DWORD size = sizeof buffer - 1;
    if (RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size)
        != ERROR_SUCCESS)
        return "<missing>";
    return std::string(buffer);
}

std::vector<std::string> subKeyNames(HKEY key)
{
    std::vector<std::string> names;
    EXPECT_EQ(listSubKeys(key, names), status(ERROR_SUCCESS));
    return names;
}

std::vector<std::string> valueNames(HKEY key)
{
    std::vector<Value> values;
    EXPECT_EQ(listValues(key, values), status(ERROR_SUCCESS));
    std::vector<std::string> names;
    for (const Value& value : values)
        names.push_back(value.name);
    return names;
}

FileObserver::FileObserver()
{
    // Opened without the create flag, so a file that is not there yet is an error and not silently
    // made.
    const std::string path = registryFilePath();
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
        << path;
    // Waits up to ten seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(m_db, 10000);
}

FileObserver::~FileObserver()
{
    sqlite3_close_v2(m_db);
}

// Works once per registry file, since the table and trigger names would already exist on a second
// call.
void FileObserver::countRowWrites()
{
    std::string sql = "CREATE TABLE row_writes (n INTEGER); INSERT INTO row_writes VALUES (0);";
    for (const char* table : { "keys", "key_values" }) {
        for (const char* event : { "INSERT", "UPDATE", "DELETE" }) {
            // Makes six triggers, one per table and event. They run for each row, so one statement
            // that deletes three rows adds 3.
            sql += std::string("CREATE TRIGGER count_") + table + "_" + event + " AFTER " + event
                + " ON " + table + " BEGIN UPDATE row_writes SET n = n + 1; END;";
        }
    }
    EXPECT_TRUE(execute(sql.c_str())) << sqlite3_errmsg(m_db);
}

std::int64_t FileObserver::rowWrites()
{
    return count("SELECT n FROM row_writes");
}

// Gives the first column of the first row, or -1 when the statement fails or yields no row.
std::int64_t FileObserver::count(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::int64_t result = -1;
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        result = sqlite3_column_int64(statement, 0);
    // Finalizing also ends the read, so this connection does not go on holding a lock against the
    // library's writes. A null statement after a failed prepare is accepted.
    sqlite3_finalize(statement);
    return result;
}

std::string FileObserver::text(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::string result = "<none>";
    if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // The text was copied into the result before this, because SQLite's pointer is no longer valid
    // once the statement is gone.
    sqlite3_finalize(statement);
    return result;
}

bool FileObserver::execute(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace lumora::registry::testing

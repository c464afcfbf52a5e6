/*
 * Runs the built lumora-setup as a separate process and checks what it leaves behind: registry
 * values, the database file, exit status and output. Helpers start the tool, read FilesPath into a
 * map and query the database through SQLite. The tests cover a fresh install, the viewer path,
 * databases that already exist, uninstalling, a failing step and wrong command lines. Some of them
 * count on starting without installed paths or a database, so state must not carry over from one
 * test to the next.
 */
#include "platform/kernel/UserPaths.h"
#include "platform/registry/Registry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ToolRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>

using lumora::testing::ChildProcess;
namespace fs = std::filesystem;

namespace {

// Spelled out here rather than shared with the tool, so moving the key in the tool alone makes
// these tests fail.
constexpr const char* FilesPathKey = "Software\\QEL2Plugin\\FilesPath";

using lumora::testing::ToolRun;

ToolRun runSetup(const std::vector<std::string>& arguments)
{
    return lumora::testing::runBuiltProgram("lumora-setup", arguments);
}

std::string databasePath()
{
    return lumora::kernel::lumoraHome() + "/Images.mdb";
}

// The values under FilesPath, or nullopt when the key is missing.
std::optional<std::map<std::string, std::string>> installedPaths()
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, FilesPathKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<lumora::registry::Value> values;
    EXPECT_EQ(lumora::registry::listValues(key, values), ERROR_SUCCESS);
    RegCloseKey(key);
    std::map<std::string, std::string> paths;
    for (const auto& value : values) {
        EXPECT_EQ(value.type, REG_SZ) << value.name;
        EXPECT_FALSE(value.data.empty());
        EXPECT_EQ(value.data.back(), 0) << value.name << " is stored with its terminator";
        // Drops the terminator checked above, so a path stored as a single null byte becomes an
        // empty string.
        paths[value.name] = std::string(value.data.begin(), value.data.end() - 1);
    }
    return paths;
}

bool keyExists(const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Whole vectors of these are compared, so the order of the columns counts as well as their names
// and types.
struct Column {
    std::string name;
    std::string type;
    bool operator==(const Column&) const = default;
};

// Opens the file read-only, so a missing database fails the expectation instead of being created
// by the test.
class Database {
public:
    explicit Database(const std::string& path)
    {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    ~Database() { sqlite3_close(m_db); }

    // Returns the result rows as text, whatever the type of the column. NULL becomes an empty
    // string, so the two look alike to the caller. A statement that does not compile fails the
    // test and gives no rows.
    std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row.push_back(text ? text : "");
            }
            rows.push_back(row);
        }
        // sqlite3_close refuses to close a connection with an open statement, so the statement is
        // finalized before the rows are returned.
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

TEST(LumoraSetup, writesThePathsAndCreatesTheTable)
{
    const ToolRun run = runSetup({});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const auto paths = installedPaths();
    ASSERT_TRUE(paths);
    const std::map<std::string, std::string> expected = {
        { "DatabasePath", databasePath() },
        { "ViewrePath", lumora::testing::builtFile("viewer").string() },
        { "HelpPath", "" },
        { "WebPath", "" },
        { "CompactPath", "" },
        { "GettingStartPath", "" },
    };
    EXPECT_EQ(*paths, expected);

    Database database(databasePath());
    std::vector<Column> columns;
    // table_info puts the column's name in field 1 and its declared type in field 2.
    for (const auto& row : database.rows("PRAGMA table_info([Images List])"))
        columns.push_back({ row[1], row[2] });
    const std::vector<Column> twelveFields = { { "ID", "INTEGER" }, { "Type", "TEXT" },
        { "Height", "INTEGER" }, { "Width", "INTEGER" }, { "BPP", "INTEGER" },
        { "Format", "INTEGER" }, { "TotalPage", "INTEGER" }, { "Size", "INTEGER" },
        { "Data", "BLOB" }, { "v", "INTEGER" }, { "c1", "TEXT" }, { "c2", "TEXT" } };
    EXPECT_EQ(columns, twelveFields);
    // One unique index, on [ID].
    const auto indexes = database.rows("PRAGMA index_list([Images List])");
    ASSERT_EQ(indexes.size(), 1u);
    // In index_list, field 1 is the index name, which the next query needs, and field 2 is the
    // unique flag.
    EXPECT_EQ(indexes[0][2], "1");
    EXPECT_EQ(database.rows("PRAGMA index_info([" + indexes[0][1] + "])")[0][2], "ID");
    // WAL mode is stored in the file itself, so a database left in it would answer "wal" even on
    // this new connection.
    EXPECT_EQ(database.rows("PRAGMA journal_mode")[0][0], "delete");
    EXPECT_EQ(database.rows("PRAGMA integrity_check")[0][0], "ok");

    struct stat info { };
    ASSERT_EQ(stat(databasePath().c_str(), &info), 0);
    // The mask leaves only the permission bits, without the file type that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The table is built in a file whose name contains ".new-"; after a successful run only the
    // renamed database may be left.
    for (const auto& entry : fs::directory_iterator(lumora::kernel::lumoraHome()))
        EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos)
            << entry.path();
}

TEST(LumoraSetup, recordsTheViewerGivenAsAnAbsolutePath)
{
    const fs::path folder = lumora::testing::makeTempDir("install");
    // With -c, the first argument after the script is $0 (the folder) and the second is $1 (the
    // tool). The shell changes directory first, so the relative path is resolved against the
    // folder, and exec makes the exit status that wait returns the tool's own.
    ChildProcess setup("/bin/sh",
        { "-c", "cd \"$0\" && exec \"$1\" --viewer bin/../bin/viewer", folder.string(),
            lumora::testing::builtFile("lumora-setup").string() });
    ASSERT_EQ(setup.wait(), 0);
    EXPECT_EQ(installedPaths()->at("ViewrePath"), (folder / "bin" / "viewer").string());
}

// One kind of file found at the database path: make changes or overwrites the file there and
// returns the bytes it must still hold after the next run.
struct ExistingRow {
    const char* name;
    std::string (*make)(const std::string& path);
};

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the raw bytes
// of the struct.
void PrintTo(const ExistingRow& row, std::ostream* out)
{
    *out << row.name;
}

class ExistingDatabase : public ::testing::TestWithParam<ExistingRow> { };

// The first run creates a real database, make turns it into the case at hand, and the second run
// must leave it alone. The modification time is compared too, because a rewrite with the same
// content would pass the check on the bytes.
TEST_P(ExistingDatabase, isNeverTouched)
{
    ASSERT_EQ(runSetup({}).exitCode, 0);
    const std::string bytes = GetParam().make(databasePath());
    const auto modified = fs::last_write_time(databasePath());
    const ToolRun run = runSetup({ "--json" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(lumora::testing::readFile(databasePath()), bytes);
    EXPECT_EQ(fs::last_write_time(databasePath()), modified);
    const auto report = nlohmann::json::parse(run.out);
    // Entry 0 is the paths step and entry 1 the database step, in the order of the step table.
    EXPECT_EQ(report["steps"][1]["outcome"], "kept the existing image database " + databasePath());
}

INSTANTIATE_TEST_SUITE_P(LumoraSetup, ExistingDatabase,
    ::testing::Values(ExistingRow { "withPictures",
                          [](const std::string& path) {
                              sqlite3* db = nullptr;
                              sqlite3_open(path.c_str(), &db);
                              sqlite3_exec(db,
                                  "INSERT INTO [Images List] ([ID], [Data]) VALUES (1, X'0102')",
                                  nullptr, nullptr, nullptr);
                              // Closed before the file is read, so that the bytes returned are
                              // those of a database no longer in use.
                              sqlite3_close(db);
                              return lumora::testing::readFile(path);
                          } },
        ExistingRow { "notADatabase",
            [](const std::string& path) {
                lumora::testing::writeFile(path, "my own notes, not a database");
                return lumora::testing::readFile(path);
            } },
        ExistingRow { "empty",
            [](const std::string& path) {
                // SQLite takes a zero-length file for an empty database, so this case shows that
                // the presence of a file decides, not its content.
                lumora::testing::writeFile(path, "");
                return std::string();
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LumoraSetup, uninstallRemovesThePathsAndKeepsTheDatabaseUnlessAsked)
{
    ASSERT_EQ(runSetup({}).exitCode, 0);
    ToolRun run = runSetup({ "--uninstall" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(installedPaths());
    // The parent key goes as well, since FilesPath was the only thing in it.
    EXPECT_FALSE(keyExists("Software\\QEL2Plugin"));
    EXPECT_TRUE(fs::exists(databasePath()));

    // Nothing left to remove is no failure.
    run = runSetup({ "--uninstall" });
    EXPECT_EQ(run.exitCode, 0) << run.err;

    ASSERT_EQ(runSetup({}).exitCode, 0);
    run = runSetup({ "--uninstall", "--delete-database" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(databasePath()));
}

// A foreign value keeps FilesPath from being empty, so the key has to survive while the values
// written by setup disappear from it.
TEST(LumoraSetup, uninstallLeavesValuesItDidNotWrite)
{
    ASSERT_EQ(runSetup({}).exitCode, 0);
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER, FilesPathKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const char other[] = "kept";
    // sizeof counts the terminator, five bytes for "kept", which installedPaths expects at the end
    // of the data.
    RegSetValueEx(
        key, "SomethingElse", 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
    RegCloseKey(key);
    ASSERT_EQ(runSetup({ "--uninstall" }).exitCode, 0);
    const auto paths = installedPaths();
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (std::map<std::string, std::string> { { "SomethingElse", "kept" } }));
}

// A read-only parent key makes the creation of FilesPath fail, so the paths step reports the
// error. The absent database shows that the step after it did not run.
TEST(LumoraSetup, stopsAtTheFirstFailingStep)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\QEL2Plugin", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegMarkKeyReadOnly(HKEY_CURRENT_USER, "Software\\QEL2Plugin", true), ERROR_SUCCESS);
    const ToolRun run = runSetup({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("lumora-setup: paths:"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(databasePath()));
}

// The lines stand for an unknown option, a missing path, --delete-database without --uninstall,
// --viewer with --uninstall, and a bare word. Each must be refused before anything is written.
TEST(LumoraSetup, refusesWrongCommandLines)
{
    const std::vector<std::vector<std::string>> lines = {
        { "--bogus" },
        { "--viewer" },
        { "--delete-database" },
        { "--uninstall", "--viewer", "/x/viewer" },
        { "install" },
    };
    for (const auto& line : lines) {
        const ToolRun run = runSetup(line);
        EXPECT_EQ(run.exitCode, 2) << line[0];
        // One newline means a one-line message rather than the whole usage text.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(installedPaths());
    }
    const ToolRun help = runSetup({ "--help" });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: lumora-setup"), std::string::npos);
}

} // namespace

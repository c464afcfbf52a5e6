/*
 * Checks how the registry treats its file on disk: where it is created, with which permissions and
 * journal mode, and what happens when the file is foreign or the home folder changes. The tests
 * prepare or inspect the file directly and compare that with what the registry calls return.
 * LUMORA_HOME must be set before they run.
 */
#include "platform/registry/tests/RegistryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace lumora::registry;
using namespace lumora::registry::testing;
namespace fs = std::filesystem;

namespace {

unsigned modeOf(const std::string& path)
{
    struct stat info { };
    // A missing file gives mode 0, which fails any comparison with 0600.
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

std::string homeFile()
{
    return std::string(std::getenv("LUMORA_HOME")) + "/registry.db";
}

TEST(RegistryFile, isCreatedPrivateInTheHomeFolderAndWritesAhead)
{
    EXPECT_EQ(registryFilePath(), homeFile());
    OwnedKey key(createKey("Software\\File"));
    ASSERT_EQ(setDword(key.get(), "v", 1), status(ERROR_SUCCESS));

    // The path must be the same before the first key is opened and after.
    EXPECT_EQ(registryFilePath(), homeFile());
    EXPECT_EQ(modeOf(homeFile()), 0600u);
    // SQLite normally removes the write-ahead file when the last connection closes, so it is
    // checked while the registry is still in use.
    ASSERT_TRUE(fs::exists(homeFile() + "-wal"));
    EXPECT_EQ(modeOf(homeFile() + "-wal"), 0600u);
    FileObserver file;
    EXPECT_EQ(file.text("PRAGMA journal_mode"), "wal");
}

TEST(RegistryFile, aFileThatIsNotADatabaseIsReportedAndLeftAsItIs)
{
    std::string garbage;
    // Repeats a 42-byte line to 8400 bytes, well past SQLite's 100-byte header, so the content is
    // what gets refused, not a short file.
    for (int i = 0; i < 200; ++i)
        garbage += "these are someone's notes, not a registry\n";
    lumora::testing::writeFile(homeFile(), garbage);

    OwnedKey key;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\X", key.out()), status(ERROR_BADDB));
    EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "Software", key.out()), status(ERROR_BADDB))
        << "the next call tries again and fails the same way";
    EXPECT_EQ(lumora::testing::readFile(homeFile()), garbage);
    // Closing a predefined root succeeds even though the registry file cannot be opened.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), status(ERROR_SUCCESS));
}

TEST(RegistryFile, aFileOfAnUnknownFormatIsRefused)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(homeFile().c_str(), &db), SQLITE_OK);
    // Unlike plain text this is a valid SQLite database, so only its tables and version number can
    // give it away.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other (x); PRAGMA user_version = 7;", nullptr, nullptr,
                  nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    OwnedKey key;
    EXPECT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\X", key.out()), status(ERROR_BADDB));
}

TEST(RegistryFile, theProcessKeepsItsFirstFileWhenTheHomeChanges)
{
    OwnedKey key(createKey("Software\\First"));
    ASSERT_EQ(setString(key.get(), "where", "first home"), status(ERROR_SUCCESS));
    const std::string first = registryFilePath();

    const fs::path otherHome = lumora::testing::makeTempDir("other-home");
    ASSERT_EQ(setenv("LUMORA_HOME", otherHome.c_str(), 1), 0);
    // The variable now names another folder, but the path settled by the first use still holds.
    EXPECT_EQ(registryFilePath(), first);
    OwnedKey again;
    ASSERT_EQ(openKey("Software\\First", KEY_READ, again), status(ERROR_SUCCESS));
    EXPECT_EQ(stringValue(again.get(), "where"), "first home");
    EXPECT_FALSE(fs::exists(otherHome / "registry.db"));
}

} // namespace

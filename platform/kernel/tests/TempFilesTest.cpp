/*
 * Checks the names and files that GetTempFileName produces, and the folder that GetTempPath
 * returns or refuses. A number given by the caller just forms a name, which a table covers; number
 * zero searches for a free number and creates the file, which the tests on real folders cover. The
 * refusal tests build a runtime folder of their own and point XDG_RUNTIME_DIR at it before they
 * ask for the path.
 */
#include "platform/kernel/TempFiles.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/UserPaths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using lumora::testing::makeTempDir;
using lumora::testing::sandboxDir;
namespace fs = std::filesystem;

namespace {

struct NameRow {
    const char* name;
    const char* folder;
    const char* prefix;
    // Non-zero in the whole table, since zero would ask for a file to be created.
    UINT unique;
    const char* expected;
};

// Rows print as their names in test listings.
void PrintTo(const NameRow& row, std::ostream* out)
{
    *out << row.name;
}

class KernelTempFileName : public ::testing::TestWithParam<NameRow> { };

TEST_P(KernelTempFileName, isFormedFromFolderPrefixAndNumber)
{
    const NameRow& row = GetParam();
    char name[MAX_PATH] = "unchanged";
    // The number comes back whole even when the name shows just its low 16 bits: 0x12345 is
    // returned, while the name ends in 2345.
    EXPECT_EQ(GetTempFileName(row.folder, row.prefix, row.unique, name), row.unique);
    EXPECT_STREQ(name, row.expected);
    EXPECT_FALSE(fs::exists(name)) << "a given number creates nothing";
}

// A name is the folder, a slash if it lacks one, up to three characters of the prefix, and the low
// 16 bits in lower-case hex without padding. So prefix 3202 with 1 gives 320 + 1, and prefix 0
// with 1000 gives 0 + 3e8. The prefix is cut by characters, not bytes: three accented letters of
// two bytes each are kept. 0x10000 is not zero, so it creates nothing although its digits read 0.
INSTANTIATE_TEST_SUITE_P(Table, KernelTempFileName,
    ::testing::Values(NameRow { "imageStorePrefix", "/t/QEL", "3202", 1, "/t/QEL/3201.TMP" },
        NameRow { "exportPrefixWrapped", "/t/QEL", "0", 1000, "/t/QEL/03e8.TMP" },
        NameRow { "folderEndingInSlash", "/t/QEL/", "abc", 0xBEEF, "/t/QEL/abcbeef.TMP" },
        NameRow { "shortPrefix", "/t", "ab", 10, "/t/aba.TMP" },
        NameRow { "emptyPrefix", "/t", "", 255, "/t/ff.TMP" },
        NameRow { "noPrefix", "/t", nullptr, 1, "/t/1.TMP" },
        NameRow { "onlyLow16Bits", "/t", "4589x", 0x12345, "/t/4582345.TMP" },
        NameRow { "zeroLow16Bits", "/t", "a", 0x10000, "/t/a0.TMP" },
        NameRow { "prefixCutByCharacters", "/t", "\xC3\xA9\xC3\xA0\xC3\xBC-more", 1,
            "/t/\xC3\xA9\xC3\xA0\xC3\xBC"
            "1.TMP" },
        NameRow { "emptyFolderIsTheCurrentOne", "", "abc", 1, "abc1.TMP" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KernelTempFiles, numberZeroCreatesFilesThatDidNotExist)
{
    const auto folder = makeTempDir("QEL");
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        char name[MAX_PATH];
        const UINT number = GetTempFileName(folder.c_str(), "459", 0, name);
        ASSERT_NE(number, 0u) << GetLastError();
        char expected[MAX_PATH];
        // Asking again with the returned number only forms the name, so equal names show that the
        // number returned is the one used in the file's name.
        GetTempFileName(folder.c_str(), "459", number, expected);
        EXPECT_STREQ(name, expected);
        struct stat info { };
        ASSERT_EQ(stat(name, &info), 0);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 20u);
}

TEST(KernelTempFiles, numberZeroFindsTheLastFreeNumberThenGivesUp)
{
    const auto folder = makeTempDir("full");
    // With 1 to 0xFFFF as the possible numbers, the loop occupies 65,534 of them and leaves this
    // one. The first search must find it; the second meets a full folder.
    constexpr UINT freeNumber = 0x1234;
    for (UINT number = 1; number <= 0xFFFF; ++number) {
        if (number == freeNumber)
            continue;
        char name[MAX_PATH];
        GetTempFileName(folder.c_str(), "a", number, name);
        // Closed at once, as keeping this many files open would run into the descriptor limit.
        close(open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    }
    char name[MAX_PATH];
    EXPECT_EQ(GetTempFileName(folder.c_str(), "a", 0, name), freeNumber);
    EXPECT_EQ(fs::path(name).filename(), "a1234.TMP");
    EXPECT_EQ(GetTempFileName(folder.c_str(), "a", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST(KernelTempFiles, nameFailures)
{
    char name[MAX_PATH];
    const auto missing = (sandboxDir() / "absent").string();
    EXPECT_EQ(GetTempFileName(missing.c_str(), "abc", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The folder has 251 characters and "/abc1.TMP" adds 9. That makes 260, which leaves no room
    // for the terminating zero in a MAX_PATH of 260.
    const std::string deep = "/" + std::string(250, 'd');
    EXPECT_EQ(GetTempFileName(deep.c_str(), "abc", 1, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(GetTempFileName(nullptr, "abc", 1, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelTempFiles, tempPathIsThePrivateFolderWithItsSlash)
{
    char buffer[MAX_PATH];
    const DWORD length = GetTempPath(MAX_PATH, buffer);
    const std::string expected = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/lumora/"
        + lumora::kernel::lumoraNamespace() + "/";
    EXPECT_EQ(std::string(buffer, length), expected);
    struct stat info { };
    ASSERT_EQ(lstat(buffer, &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    char small[4] = "abc";
    // On success the length leaves out the terminating zero; for a buffer that is too small the
    // result is the size needed with it, hence length + 1, and the buffer keeps its content.
    EXPECT_EQ(GetTempPath(sizeof small, small), length + 1);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(GetTempPath(length, buffer), length + 1) << "the NUL needs room too";
}

// The ways the folder is spoilt: the base is a link, the base is a real folder with mode 0755, or
// the base is private but the namespace folder inside it is a link.
enum class Planted { linkedBase, openBase, linkedNamespace };

struct RefusalRow {
    const char* name;
    Planted planted;
};

// Rows print as their names in test listings.
void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

class KernelTempPathRefusal : public ::testing::TestWithParam<RefusalRow> { };

// The runtime folder is faked inside the sandbox, so that it can be planted.
TEST_P(KernelTempPathRefusal, refusesAFolderOthersCouldPlantFilesIn)
{
    const auto runtime = makeTempDir("run");
    // Modes are set outright, whatever the umask, so that the planted folder is the one reason
    // left to refuse.
    chmod(runtime.c_str(), 0700);
    const auto elsewhere = makeTempDir("elsewhere");
    chmod(elsewhere.c_str(), 0700);
    const auto base = runtime / "lumora";
    switch (GetParam().planted) {
    case Planted::linkedBase:
        fs::create_directory_symlink(elsewhere, base);
        break;
    case Planted::openBase:
        fs::create_directory(base);
        chmod(base.c_str(), 0755);
        break;
    case Planted::linkedNamespace:
        fs::create_directory(base);
        chmod(base.c_str(), 0700);
        fs::create_directory_symlink(elsewhere, base / lumora::kernel::lumoraNamespace());
        break;
    }
    // Must come before GetTempPath, which is expected to look below this folder.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    char buffer[MAX_PATH] = "";
    EXPECT_EQ(GetTempPath(MAX_PATH, buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_STREQ(buffer, "");
}

INSTANTIATE_TEST_SUITE_P(Table, KernelTempPathRefusal,
    ::testing::Values(RefusalRow { "symbolicLink", Planted::linkedBase },
        RefusalRow { "openToOthers", Planted::openBase },
        RefusalRow { "namespaceLink", Planted::linkedNamespace }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

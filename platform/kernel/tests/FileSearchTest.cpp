/*
 * Checks wildcard matching on its own and then the file search built on such patterns. A table of
 * patterns drives matchesWildcard directly, while the KernelFileSearch tests fill a temporary
 * folder and walk it with FindFirstFile, FindNextFile and FindClose. They compare names, order,
 * record fields and the error number that explains an empty or finished search.
 */
#include "platform/kernel/FileSearch.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/WildcardPattern.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using lumora::kernel::matchesWildcard;
using lumora::testing::makeTempDir;
using lumora::testing::writeFile;
namespace fs = std::filesystem;

namespace {

struct PatternRow {
    // Also becomes the test's name through the generator below, so it must be unique in the table
    // and made of letters, digits and underscores.
    const char* name;
    const char* pattern;
    const char* candidate;
    bool matches;
};

// Rows print as their names in test listings.
void PrintTo(const PatternRow& row, std::ostream* out)
{
    *out << row.name;
}

class KernelWildcard : public ::testing::TestWithParam<PatternRow> { };

TEST_P(KernelWildcard, matchesAsTheSystemDoes)
{
    const PatternRow& row = GetParam();
    EXPECT_EQ(matchesWildcard(row.pattern, row.candidate), row.matches);
}

// In "starBacktracks", '*' first takes nothing, 'a' matches and 'b' fails on the second 'a'; the
// star then swallows one character and "ab" fits the rest. In "strayByteIsNoLetter", the lone byte
// E9 announces a longer sequence that never comes, so it becomes 0x1100E9, whereas C3 A9 decodes
// to 0xE9, and the two differ.
INSTANTIATE_TEST_SUITE_P(Table, KernelWildcard,
    ::testing::Values(PatternRow { "extensionIgnoresCase", "*.tmp", "312.TMP", true },
        PatternRow { "extensionMustEnd", "*.tmp", "312.tmpx", false },
        PatternRow { "starDotStarTakesNoDot", "*.*", "readme", true },
        PatternRow { "starDotStarTakesDots", "*.*", "a.b.c", true },
        PatternRow { "stemDotStarTakesStem", "readme.*", "README", true },
        PatternRow { "stemDotStarNeedsStem", "readme.*", "readmes", false },
        PatternRow { "questionIsOneCharacter", "?.tmp", "a.tmp", true },
        PatternRow { "questionIsNeverNone", "?.tmp", ".tmp", false },
        PatternRow { "questionTakesWholeUtf8", "?.bmp", "\xC3\xA9.bmp", true },
        PatternRow { "starBacktracks", "*ab", "aab", true },
        PatternRow { "manyStars", "a*a*a", "aaaa", true },
        PatternRow { "manyStarsTooShort", "a*a*a", "aa", false },
        PatternRow { "emptyMatchesEmptyOnly", "", "a", false },
        PatternRow { "starMatchesEmpty", "*", "", true },
        PatternRow { "exactName", "Images.mdb", "images.MDB", true },
        PatternRow { "strayByteIsNoLetter", "\xE9", "\xC3\xA9", false }),
    [](const auto& info) { return std::string(info.param.name); });

// Collects the names in the order the search gives them. A search that finds nothing returns an
// empty list, and its error number is left for the caller to read.
std::vector<std::string> find(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATA data {};
    HANDLE search = FindFirstFile(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFile has already filled the record with the first match, so it is stored before the
    // next one is asked for.
    do {
        names.push_back(data.cFileName);
    } while (FindNextFile(search, &data));
    // Read before FindClose, so that the number belongs to the FindNextFile call that ended the
    // loop.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
}

class KernelFileSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "c.tmpx" must stay out of "*.tmp", and the mixed case shows that matching ignores case
        // while the stored spelling is returned.
        for (const char* name : { "b.tmp", "A.TMP", "c.tmpx", "readme", "d.txt", ".hidden" })
            writeFile(dir / name, "12345");
        fs::create_directory(dir / "sub");
    }
    std::string in(const std::string& pattern) const { return (dir / pattern).string(); }
    // Initialised with the fixture, so it is ready when SetUp writes into it.
    fs::path dir = makeTempDir("search");
};

TEST_F(KernelFileSearch, listsMatchesInNameOrder)
{
    // Order is by byte value: '.' comes before capitals, and capitals before small letters. The
    // two dot entries and the hidden file are listed like the others.
    const std::vector<std::string> everything { ".", "..", ".hidden", "A.TMP", "b.tmp", "c.tmpx",
        "d.txt", "readme", "sub" };
    EXPECT_EQ(find(in("*.tmp")), (std::vector<std::string> { "A.TMP", "b.tmp" }));
    EXPECT_EQ(find(in("*.*")), everything);
    EXPECT_EQ(find(in("*")), everything);
    EXPECT_EQ(find(in("README")), (std::vector<std::string> { "readme" }));
}

TEST_F(KernelFileSearch, reportsWhyNothingWasFound)
{
    WIN32_FIND_DATA data {};
    EXPECT_EQ(FindFirstFile(in("*.png").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFile(in("absent/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFile(in("readme/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(KernelFileSearch, recordDescribesEachEntry)
{
    // Sparse, so that the size needs both halves of the record.
    const int fd = open((dir / "big.bin").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // The size is 2^32 + 3, which splits into a high half of 1 and a low half of 3.
    ASSERT_EQ(ftruncate(fd, (1ll << 32) + 3), 0);
    close(fd);
    const timespec times[2] = { { 946684800, 0 }, { 946684800, 0 } }; // 2000-01-01 UTC
    // Comes after ftruncate, which would otherwise set the modification time to now.
    utimensat(AT_FDCWD, (dir / "big.bin").c_str(), times, 0);
    chmod((dir / "readme").c_str(), 0444);

    WIN32_FIND_DATA data {};
    HANDLE search = FindFirstFile(in("big.bin").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    const unsigned long long written
        = (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32)
        | data.ftLastWriteTime.dwLowDateTime;
    // The record counts 100 ns steps from 1601. From there to 1970 are 11644473600 s; adding
    // 946684800 s gives 12591158400 s, times 10^7.
    EXPECT_EQ(written, 125911584000000000ull);
    EXPECT_STREQ(data.cAlternateFileName, "");
    FindClose(search);

    struct Row {
        const char* pattern;
        DWORD attributes;
    };
    for (const Row& row : { Row { "sub", FILE_ATTRIBUTE_DIRECTORY },
             Row { ".hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN },
             Row { "readme", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY } }) {
        SCOPED_TRACE(row.pattern);
        search = FindFirstFile(in(row.pattern).c_str(), &data);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        // Compares the whole value, so a folder must not carry the archive bit, nor a hidden file
        // the read-only one.
        EXPECT_EQ(data.dwFileAttributes, row.attributes);
        FindClose(search);
    }
}

TEST_F(KernelFileSearch, closedSearchIsGone)
{
    WIN32_FIND_DATA data {};
    HANDLE search = FindFirstFile(in("*.tmp").c_str(), &data);
    ASSERT_TRUE(FindClose(search));
    // The handle must be refused after closing, both for another step and for a second close.
    EXPECT_FALSE(FindNextFile(search, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(search));
}

} // namespace

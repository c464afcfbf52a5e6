/*
 * Checks how errno values become Win32 error numbers and where the last error is kept. A table
 * drives win32ErrorFromErrno, one row to a test case, while win32ErrorForPath is tried on real
 * paths because its answer depends on which folders exist. The last test sets different errors in
 * two threads to show that neither sees the other's.
 */
#include "platform/kernel/LastError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <thread>

using namespace lumora::kernel;

namespace {

struct ErrnoRow {
    const char* name;
    int errnoValue;
    // The result wanted for EEXIST, as errno alone does not say whether a file or a named object
    // was in the way. Only the two EEXIST rows should return it.
    DWORD whenExists;
    DWORD expected;
};

// Rows print as their names in test listings.
void PrintTo(const ErrnoRow& row, std::ostream* out)
{
    *out << row.name;
}

class KernelErrnoMapping : public ::testing::TestWithParam<ErrnoRow> { };

TEST_P(KernelErrnoMapping, givesTheWin32Number)
{
    const ErrnoRow& row = GetParam();
    EXPECT_EQ(win32ErrorFromErrno(row.errnoValue, row.whenExists), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, KernelErrnoMapping,
    ::testing::Values(ErrnoRow { "noSuchFile", ENOENT, ERROR_ALREADY_EXISTS, ERROR_FILE_NOT_FOUND },
        ErrnoRow { "notAFolder", ENOTDIR, ERROR_ALREADY_EXISTS, ERROR_PATH_NOT_FOUND },
        ErrnoRow { "accessDenied", EACCES, ERROR_ALREADY_EXISTS, ERROR_ACCESS_DENIED },
        ErrnoRow { "notPermitted", EPERM, ERROR_ALREADY_EXISTS, ERROR_ACCESS_DENIED },
        ErrnoRow { "objectExists", EEXIST, ERROR_ALREADY_EXISTS, ERROR_ALREADY_EXISTS },
        ErrnoRow { "fileExists", EEXIST, ERROR_FILE_EXISTS, ERROR_FILE_EXISTS },
        ErrnoRow { "diskFull", ENOSPC, ERROR_ALREADY_EXISTS, ERROR_DISK_FULL },
        ErrnoRow { "quotaFull", EDQUOT, ERROR_ALREADY_EXISTS, ERROR_DISK_FULL },
        ErrnoRow { "folderNotEmpty", ENOTEMPTY, ERROR_ALREADY_EXISTS, ERROR_DIR_NOT_EMPTY },
        ErrnoRow { "nameTooLong", ENAMETOOLONG, ERROR_ALREADY_EXISTS, ERROR_FILENAME_EXCED_RANGE },
        ErrnoRow { "readOnlyFileSystem", EROFS, ERROR_ALREADY_EXISTS, ERROR_WRITE_PROTECT },
        ErrnoRow { "otherDevice", EXDEV, ERROR_ALREADY_EXISTS, ERROR_NOT_SAME_DEVICE },
        ErrnoRow { "tooManyFiles", EMFILE, ERROR_ALREADY_EXISTS, ERROR_TOO_MANY_OPEN_FILES },
        ErrnoRow { "badDescriptor", EBADF, ERROR_ALREADY_EXISTS, ERROR_INVALID_HANDLE },
        ErrnoRow { "badArgument", EINVAL, ERROR_ALREADY_EXISTS, ERROR_INVALID_PARAMETER },
        ErrnoRow { "noMemory", ENOMEM, ERROR_ALREADY_EXISTS, ERROR_NOT_ENOUGH_MEMORY },
        ErrnoRow { "unknownErrno", 4000, ERROR_ALREADY_EXISTS, ERROR_GEN_FAILURE }),
    [](const auto& info) { return std::string(info.param.name); });

// The errno is ENOENT in all three calls, so the difference must come from the path: in the first
// the parent folder exists, in the others "absent" is itself missing.
TEST(KernelLastError, missingFolderIsToldApartFromMissingFile)
{
    const auto folder = lumora::testing::makeTempDir("errors");
    EXPECT_EQ(win32ErrorForPath(ENOENT, (folder / "absent.txt").string()), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(
        win32ErrorForPath(ENOENT, (folder / "absent" / "file.txt").string()), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(
        win32ErrorForPath(ENOENT, (folder / "absent" / "inner/").string()), ERROR_PATH_NOT_FOUND);
}

TEST(KernelLastError, belongsToTheThreadThatSetIt)
{
    SetLastError(ERROR_SHARING_VIOLATION);
    // Starts at 1 so that the ERROR_SUCCESS expected below, which is 0, must have been read by the
    // thread.
    DWORD seenByOther = 1;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_DISK_FULL);
    });
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
}

} // namespace

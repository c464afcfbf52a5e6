/*
 * Holds one error number per thread and translates errno values into Win32 numbers. The general
 * translation settles EEXIST from the caller's argument and looks the rest up in a table; the path
 * variant first checks the parent folder on ENOENT, then falls back to the general one.
 */
#include "platform/kernel/LastError.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

struct ErrnoMapping {
    int errnoValue;
    DWORD win32Error;
};

// EEXIST is absent: its meaning depends on the call (see win32ErrorFromErrno).
constexpr ErrnoMapping errnoMappings[] = {
    { 0, ERROR_SUCCESS },
    { EPERM, ERROR_ACCESS_DENIED },
    { ENOENT, ERROR_FILE_NOT_FOUND },
    { EIO, ERROR_GEN_FAILURE },
    { ENXIO, ERROR_FILE_NOT_FOUND },
    { E2BIG, ERROR_INVALID_PARAMETER },
    { ENOEXEC, ERROR_BAD_EXE_FORMAT },
    { EBADF, ERROR_INVALID_HANDLE },
    { EAGAIN, ERROR_LOCK_VIOLATION },
    { ENOMEM, ERROR_NOT_ENOUGH_MEMORY },
    { EACCES, ERROR_ACCESS_DENIED },
    { EFAULT, ERROR_INVALID_PARAMETER },
    { EBUSY, ERROR_BUSY },
    { EXDEV, ERROR_NOT_SAME_DEVICE },
    { ENODEV, ERROR_FILE_NOT_FOUND },
    { ENOTDIR, ERROR_PATH_NOT_FOUND },
    { EISDIR, ERROR_ACCESS_DENIED },
    { EINVAL, ERROR_INVALID_PARAMETER },
    { ENFILE, ERROR_TOO_MANY_OPEN_FILES },
    { EMFILE, ERROR_TOO_MANY_OPEN_FILES },
    { ETXTBSY, ERROR_SHARING_VIOLATION },
    { EFBIG, ERROR_FILE_TOO_LARGE },
    { ENOSPC, ERROR_DISK_FULL },
    { EDQUOT, ERROR_DISK_FULL },
    { ESPIPE, ERROR_INVALID_PARAMETER },
    { EROFS, ERROR_WRITE_PROTECT },
    { EMLINK, ERROR_ACCESS_DENIED },
    { EPIPE, ERROR_BROKEN_PIPE },
    { ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE },
    { ENOSYS, ERROR_NOT_SUPPORTED },
    { ENOTSUP, ERROR_NOT_SUPPORTED },
    { ENOTEMPTY, ERROR_DIR_NOT_EMPTY },
    { ELOOP, ERROR_CANT_RESOLVE_FILENAME },
    { ETIMEDOUT, ERROR_TIMEOUT },
};

// The folder part of `path`, without trailing separators ("." when there is none).
std::string parentFolder(std::string path)
{
    // Trailing slashes go first so that the last name is what gets cut: "/a/b//" becomes "/a/b"
    // and yields "/a". The size check keeps a lone "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/file" the cut would leave an empty string, so the root is returned explicitly.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool isFolder(const std::string& path)
{
    struct stat info { };
    // stat follows symbolic links, so a link to a folder counts as one; any stat failure counts as
    // no folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

void SetLastError(DWORD error)
{
    lastError = error;
}

DWORD GetLastError()
{
    return lastError;
}

namespace lumora::kernel {

DWORD win32ErrorFromErrno(int errnoValue, DWORD whenExists)
{
    if (errnoValue == EEXIST)
        return whenExists;
    for (const auto& mapping : errnoMappings) {
        if (mapping.errnoValue == errnoValue)
            return mapping.win32Error;
    }
    // An errno value without a table entry still yields an error, never ERROR_SUCCESS.
    return ERROR_GEN_FAILURE;
}

DWORD win32ErrorForPath(int errnoValue, const std::string& path, DWORD whenExists)
{
    // The folder check calls stat, which may overwrite errno; the decision rests on the value
    // passed in.
    if (errnoValue == ENOENT && !isFolder(parentFolder(path)))
        return ERROR_PATH_NOT_FOUND;
    return win32ErrorFromErrno(errnoValue, whenExists);
}

BOOL failWith(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace lumora::kernel

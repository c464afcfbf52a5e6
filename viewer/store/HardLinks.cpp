/*
 * Creates and removes second names for files through POSIX link and unlink, reporting failures as
 * Win32 error codes.
 */
#include "viewer/store/HardLinks.h"

#include "platform/kernel/LastError.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

BOOL CreateHardLink(LPCSTR newName, LPCSTR existing, void*)
{
    if (!newName || !existing)
        return lumora::kernel::failWith(ERROR_INVALID_PARAMETER);
    if (link(existing, newName) == 0)
        return TRUE;
    const int error = errno;
    if (error == EPERM || error == EOPNOTSUPP)
        return lumora::kernel::failWith(ERROR_NOT_SUPPORTED);
    // EEXIST is about the new name being taken; other errors are translated against the existing
    // file.
    const char* path = error == EEXIST ? newName : existing;
    return lumora::kernel::failWith(lumora::kernel::win32ErrorForPath(error, path));
}

BOOL RemoveHardLink(LPCSTR name)
{
    if (!name)
        return lumora::kernel::failWith(ERROR_INVALID_PARAMETER);
    struct stat info { };
    if (lstat(name, &info) != 0)
        return lumora::kernel::failWith(lumora::kernel::win32ErrorForPath(errno, name));
    // A link count below 2 means this is the file's last name, and removing it would lose the
    // contents. Because lstat does not follow symbolic links, those are refused too.
    if (!S_ISREG(info.st_mode) || info.st_nlink < 2)
        return lumora::kernel::failWith(ERROR_ACCESS_DENIED);
    if (unlink(name) != 0)
        return lumora::kernel::failWith(lumora::kernel::win32ErrorForPath(errno, name));
    return TRUE;
}

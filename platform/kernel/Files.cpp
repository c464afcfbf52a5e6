/*
 * Carries out the Win32 calls that delete, link, move, copy and create entries or change their
 * attributes, using POSIX calls and Win32 error numbers. Sharing rules rest on flock:
 * holdOpenFileLock puts a shared lock on an open file, and the calls that remove or overwrite a
 * file first try for an exclusive one, which fails while a shared lock is held. A Claim keeps that
 * lock until it goes out of scope, so it must outlive the rename or unlink it protects. Errors
 * come from errno and must be translated before another call changes it.
 */
#include "platform/kernel/Files.h"
#include "platform/kernel/FileAttributes.h"
#include "platform/kernel/FileCopy.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using lumora::kernel::failWith;
using lumora::kernel::renameWithoutReplacing;
using lumora::kernel::UniqueFd;
using lumora::kernel::win32ErrorForPath;

namespace {

constexpr mode_t anyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// Read-only means that nobody may write: 0444 is read-only, 0464 is not.
bool isReadOnly(const struct stat& info)
{
    return (info.st_mode & anyWriteBit) == 0;
}

BOOL failForPath(const std::string& path, DWORD whenExists = ERROR_ALREADY_EXISTS)
{
    return failWith(win32ErrorForPath(errno, path, whenExists));
}

// An exclusive flock on a regular file, proving that no open of ours holds it. Empty
// (and no failure) for entries that our opens never lock: links, folders, devices, and
// files we may not open.
struct Claim {
    // Stays open even when the lock is refused, because DeleteFile still looks at the file through
    // it.
    UniqueFd fd;
    bool refused = false;
};

Claim claimExclusively(const std::string& path, const struct stat& info)
{
    Claim claim;
    if (!S_ISREG(info.st_mode))
        return claim;
    // O_NOFOLLOW and O_NONBLOCK matter if the entry is swapped after the caller's lstat: a link is
    // then not followed, and a FIFO does not block the open.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    claim.fd.reset(open(path.c_str(), O_RDONLY | flags));
    // A file may be writable but not readable for us; flock works with either kind of descriptor.
    if (!claim.fd)
        claim.fd.reset(open(path.c_str(), O_WRONLY | flags));
    if (!claim.fd)
        return claim;
    int result;
    do {
        result = flock(claim.fd.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // Only a lock held elsewhere counts as a refusal. Other flock failures, such as a file system
    // without locks, let the call go on.
    claim.refused = result != 0 && errno == EWOULDBLOCK;
    return claim;
}

// Whether the file open at `fd` has a name besides the one about to be removed: looked
// at through the open file, at the last moment, so that it is the file that was claimed.
bool hasOtherNames(int fd)
{
    struct stat info { };
    return fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
}

// Checks an existing target that a replacing call would overwrite, and claims it.
DWORD checkReplaceable(const std::string& target, Claim& claim, DWORD whenHeld)
{
    struct stat info { };
    // A target that is not there needs no claim; other lstat failures are left for the later
    // rename to report.
    if (lstat(target.c_str(), &info) != 0)
        return ERROR_SUCCESS;
    if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && isReadOnly(info)))
        return ERROR_ACCESS_DENIED;
    claim = claimExclusively(target, info);
    // ERROR_SUCCESS is zero, which lets the callers test the result directly. The claim is handed
    // out by reference so that the lock lasts through their rename.
    return claim.refused ? whenHeld : ERROR_SUCCESS;
}

BOOL moveAcrossFileSystems(
    const std::string& existing, const std::string& target, const struct stat& source, bool replace)
{
    if (!S_ISREG(source.st_mode))
        return failWith(ERROR_NOT_SAME_DEVICE);
    auto copied = lumora::kernel::copyFileInto(existing, target, replace, ERROR_ALREADY_EXISTS);
    if (!copied)
        return failWith(static_cast<DWORD>(copied.error().code));
    // The source goes only after the copy has been flushed and put in place, so a failed copy
    // leaves it untouched. If this step fails, both files exist and the call reports failure.
    if (unlink(existing.c_str()) != 0)
        return failForPath(existing);
    return TRUE;
}

} // namespace

BOOL DeleteFile(LPCSTR path)
{
    if (!path)
        return failWith(ERROR_INVALID_PARAMETER);
    struct stat info { };
    // lstat looks at the entry itself, so a link is judged and removed as a link, whatever it
    // points to.
    if (lstat(path, &info) != 0)
        return failForPath(path);
    if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && isReadOnly(info)))
        return failWith(ERROR_ACCESS_DENIED);
    const Claim claim = claimExclusively(path, info);
    // A file in use may still lose one of several names, since its contents stay reachable through
    // the others. With a link count of 1 the call is refused.
    if (claim.refused && !hasOtherNames(claim.fd.get()))
        return failWith(ERROR_SHARING_VIOLATION);
    if (unlink(path) != 0)
        return failForPath(path);
    return TRUE;
}

BOOL CreateHardLink(LPCSTR newName, LPCSTR existingName, void*)
{
    if (!newName || !existingName)
        return failWith(ERROR_INVALID_PARAMETER);
    if (link(existingName, newName) == 0)
        return TRUE;
    // Saved because the lstat calls below may overwrite errno; it is put back before failForPath
    // reads it.
    const int error = errno;
    if (error == EPERM || error == EOPNOTSUPP) {
        // Linux says EPERM both for a folder and for a file system without hard links.
        struct stat info { };
        const bool folder = lstat(existingName, &info) == 0 && S_ISDIR(info.st_mode);
        return failWith(folder ? ERROR_ACCESS_DENIED : ERROR_NOT_SUPPORTED);
    }
    // The name that the error is about: the new one when it is taken or its folder is
    // missing, else the existing one.
    struct stat info { };
    const bool existingThere = lstat(existingName, &info) == 0;
    // ENOENT with the existing file present can only concern the new name's folder.
    const char* path
        = error == EEXIST || (error == ENOENT && existingThere) ? newName : existingName;
    errno = error;
    return failForPath(path);
}

BOOL MoveFile(LPCSTR existing, LPCSTR target)
{
    return MoveFileEx(existing, target, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileEx(LPCSTR existing, LPCSTR target, DWORD flags)
{
    if (!existing || !target)
        return failWith(ERROR_INVALID_PARAMETER);
    struct stat source { };
    if (lstat(existing, &source) != 0)
        return failForPath(existing);
    // The lock belongs to the open file, not to its name, so it stays in force across the rename
    // until this function returns.
    const Claim sourceClaim = claimExclusively(existing, source);
    if (sourceClaim.refused)
        return failWith(ERROR_SHARING_VIOLATION);
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    Claim targetClaim;
    const bool isFolder = S_ISDIR(source.st_mode);
    if (replace) {
        struct stat present { };
        // Checked beforehand because rename itself would replace an empty folder.
        if (isFolder && lstat(target, &present) == 0)
            return failWith(ERROR_ACCESS_DENIED); // a folder never replaces anything
        if (DWORD refused = checkReplaceable(target, targetClaim, ERROR_ACCESS_DENIED))
            return failWith(refused);
    }
    const int result
        = replace ? rename(existing, target) : renameWithoutReplacing(existing, target, isFolder);
    if (result != 0) {
        // EXDEV means that the two names are on different file systems. Both claims are still held
        // while the file is copied across.
        if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED))
            return moveAcrossFileSystems(existing, target, source, replace);
        if (errno == EISDIR || errno == ENOTEMPTY)
            return failWith(ERROR_ACCESS_DENIED);
        return failForPath(target);
    }
    if (flags & MOVEFILE_WRITE_THROUGH) {
        // The target's folder goes first, so the new name is flushed before the removal of the old
        // one.
        lumora::kernel::syncFolderOf(target);
        lumora::kernel::syncFolderOf(existing);
    }
    return TRUE;
}

BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL failIfExists)
{
    if (!existing || !target)
        return failWith(ERROR_INVALID_PARAMETER);
    struct stat source { };
    // Follows links, so copying a link copies the file it points to; the target is checked with
    // lstat instead, where a link counts as an existing entry.
    if (stat(existing, &source) != 0)
        return failForPath(existing);
    if (!S_ISREG(source.st_mode))
        return failWith(ERROR_ACCESS_DENIED);
    struct stat present { };
    // Saves copying a whole file in vain. A target that appears later is still caught by the
    // rename in copyFileInto, with the same error number.
    if (failIfExists && lstat(target, &present) == 0)
        return failWith(ERROR_FILE_EXISTS);
    Claim targetClaim;
    if (!failIfExists) {
        // Unlike a move, a copy reports a target in use as a sharing violation.
        if (DWORD refused = checkReplaceable(target, targetClaim, ERROR_SHARING_VIOLATION))
            return failWith(refused);
    }
    auto copied = lumora::kernel::copyFileInto(existing, target, !failIfExists, ERROR_FILE_EXISTS);
    if (!copied)
        return failWith(static_cast<DWORD>(copied.error().code));
    return TRUE;
}

BOOL CreateDirectory(LPCSTR path, void*)
{
    if (!path)
        return failWith(ERROR_INVALID_PARAMETER);
    // The process umask narrows this mode: with 022 the folder gets 0755.
    if (mkdir(path, 0777) != 0)
        return failForPath(path);
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR path)
{
    if (!path)
        return failWith(ERROR_INVALID_PARAMETER);
    struct stat info { };
    if (lstat(path, &info) != 0)
        return failForPath(path);
    // Because of lstat, a link to a folder ends here too and is not removed.
    if (!S_ISDIR(info.st_mode))
        return failWith(ERROR_DIRECTORY);
    if (rmdir(path) != 0)
        return failForPath(path);
    return TRUE;
}

DWORD GetFileAttributes(LPCSTR path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    struct stat info { };
    // A dangling link is still an entry of its folder.
    if (stat(path, &info) != 0 && lstat(path, &info) != 0) {
        SetLastError(win32ErrorForPath(errno, path));
        return INVALID_FILE_ATTRIBUTES;
    }
    return lumora::kernel::attributesOf(path, info);
}

BOOL SetFileAttributes(LPCSTR path, DWORD attributes)
{
    if (!path)
        return failWith(ERROR_INVALID_PARAMETER);
    struct stat info { };
    if (stat(path, &info) != 0)
        return failForPath(path);
    mode_t mode = info.st_mode & 07777;
    // Setting the flag removes the write bits of owner, group and others, so 0664 becomes 0444.
    // Clearing it gives write permission back to the owner alone, 0444 to 0644, and leaves a mode
    // that already has a write bit as it is.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~anyWriteBit;
    else if (isReadOnly(info))
        mode |= S_IWUSR;
    // An unchanged mode skips chmod, which would fail for a caller who does not own the file.
    if (mode != (info.st_mode & 07777) && chmod(path, mode) != 0)
        return failForPath(path);
    return TRUE;
}

namespace lumora::kernel {

// The lock is shared, so many opens can hold it together, and it lasts until the open file is
// closed. It does not wait: false comes back at once when a claim holds the file exclusively.
bool holdOpenFileLock(int fd)
{
    int result;
    do {
        result = flock(fd, LOCK_SH | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace lumora::kernel

#pragma once

// Files and folders by path: 8-bit (UTF-8) paths with '/'.
//
// Open files are protected as on the system, where a file that is open cannot be
// deleted or renamed away: every open of ours (CFile) takes a shared flock on the file
// through holdOpenFileLock. DeleteFile and MoveFile/MoveFileEx first try an exclusive
// non-blocking flock on their source and fail with ERROR_SHARING_VIOLATION (32) while any
// process holds such a lock; they keep their exclusive lock until the file is gone, so an
// open that races with them finds holdOpenFileLock failing. Replacing a target that is
// held open fails with ERROR_ACCESS_DENIED (MoveFileEx) or ERROR_SHARING_VIOLATION
// (CopyFile). Only our own opens take part; other programs' opens are not seen.
//
// Attributes map onto the file mode: FILE_ATTRIBUTE_READONLY is "no write bit", which
// DeleteFile and the replacing calls honour as the system does (the mode, not the
// caller's rights, decides, so this holds for root too); HIDDEN is a name that starts
// with '.'; DIRECTORY a folder; every other entry reports ARCHIVE.
//
// Copies (CopyFile, and MoveFileEx with MOVEFILE_COPY_ALLOWED across file systems) are
// written to a temporary file beside the target and renamed into place, so a target is
// never seen half written. Failures return FALSE (or INVALID_FILE_ATTRIBUTES) with the
// last error set; a missing file gives ERROR_FILE_NOT_FOUND, a missing folder on the way
// ERROR_PATH_NOT_FOUND.

#include "platform/kernel/WinTypes.h"

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01u;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02u;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10u;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20u;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x01u;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x02u;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x08u;

// Removes a file (a symbolic link itself, not its target). A folder or a read-only file
// gives ERROR_ACCESS_DENIED, a file held open ERROR_SHARING_VIOLATION. A file with more
// than one name (CreateHardLink) loses only the name given, so it stays for whoever holds
// it open, and removing such a name is allowed while the file is held.
BOOL DeleteFile(LPCSTR path);

// Gives the existing file `existingName` the second name `newName`, in the same file
// system; the two names are one file, and DeleteFile of either leaves the other.
// ERROR_ALREADY_EXISTS when `newName` exists, ERROR_FILE_NOT_FOUND when `existingName` is
// missing, ERROR_ACCESS_DENIED for a folder, ERROR_NOT_SAME_DEVICE across file systems,
// ERROR_NOT_SUPPORTED where the file system has no hard links. `security` is ignored.
BOOL CreateHardLink(LPCSTR newName, LPCSTR existingName, void* security);

// Renames a file or folder, also into another folder; a file is copied across file
// systems. Fails with ERROR_ALREADY_EXISTS when `target` exists.
BOOL MoveFile(LPCSTR existing, LPCSTR target);

// MOVEFILE_REPLACE_EXISTING: an existing target file is replaced (not a folder, not a
// read-only file, not one held open: ERROR_ACCESS_DENIED). MOVEFILE_COPY_ALLOWED: a file
// is copied and its source deleted when the target is on another file system (else
// ERROR_NOT_SAME_DEVICE). MOVEFILE_WRITE_THROUGH: returns only when the rename is on disk.
BOOL MoveFileEx(LPCSTR existing, LPCSTR target, DWORD flags);

// Copies the bytes, mode and modification time of `existing` (a file; a folder gives
// ERROR_ACCESS_DENIED). With `failIfExists`, an existing target gives ERROR_FILE_EXISTS
// and stays untouched.
BOOL CopyFile(LPCSTR existing, LPCSTR target, BOOL failIfExists);

// ERROR_ALREADY_EXISTS when anything of that name exists. `security` is ignored.
BOOL CreateDirectory(LPCSTR path, void* security);

// An empty folder only (ERROR_DIR_NOT_EMPTY otherwise; ERROR_DIRECTORY for a file).
BOOL RemoveDirectory(LPCSTR path);

DWORD GetFileAttributes(LPCSTR path);

// FILE_ATTRIBUTE_READONLY clears every write bit; without it, a file with no write bit
// gets its owner's back. The other attributes cannot be changed and are ignored.
BOOL SetFileAttributes(LPCSTR path, DWORD attributes);

namespace lumora::kernel {

// Marks `fd`, an open file, as held open: takes a shared non-blocking flock on it, which
// ends when the file is closed. False when a delete or rename holds the file right now
// (the caller should treat the open as a sharing violation) or `fd` is no file.
bool holdOpenFileLock(int fd);

} // namespace lumora::kernel

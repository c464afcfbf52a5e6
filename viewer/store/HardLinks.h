#pragma once

// A second name for an existing file: the backup step of the database swap, which must
// keep the database reachable at its own path the whole time. Belongs with the kernel's
// file calls (platform/kernel/Files.h) and keeps their conventions: FALSE with the last
// error on failure (ERROR_ALREADY_EXISTS when `newName` exists, ERROR_FILE_NOT_FOUND when
// `existing` is missing, ERROR_NOT_SUPPORTED where the file system has no hard links).
// `security` is ignored.

#include "platform/kernel/WinTypes.h"

BOOL CreateHardLink(LPCSTR newName, LPCSTR existing, void* security);

// Removes the name `name` of a file that has at least one other name, so that the file
// itself stays; FALSE (ERROR_ACCESS_DENIED) when `name` is the file's only name.
BOOL RemoveHardLink(LPCSTR name);

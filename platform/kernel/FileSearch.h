#pragma once

// Listing a folder by pattern: FindFirstFile, FindNextFile, FindClose.
//
// The pattern is a folder and a name pattern ("QEL/*.tmp"; no folder means the current
// one). In the name pattern '*' stands for any run of characters and '?' for one; a
// pattern ending in ".*" also matches names without a dot, so "*.*" lists everything.
// Letter case is ignored, as on the system (ASCII letters; other characters match
// exactly). Entries come in name order, ignoring case, and include "." and "..". The
// folder is read when the search starts; later changes are not seen by it. There are no
// short names: cAlternateFileName is always empty.

#include "platform/kernel/WinTypes.h"

struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
using FILETIME = _FILETIME;

// Times count 100 ns steps since 1601-01-01 UTC, as on the system.
struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using WIN32_FIND_DATA = _WIN32_FIND_DATAA;
using LPWIN32_FIND_DATA = _WIN32_FIND_DATAA*;

// The first entry that matches, and a handle for the rest. INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the folder is
// missing.
HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA found);

// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFile(HANDLE search, LPWIN32_FIND_DATA found);

BOOL FindClose(HANDLE search);

#pragma once

// The calling thread's last error, and the one translation from errno values to the
// Win32 error numbers that the system tests.
//
// Every kernel function that fails sets the last error of the calling thread; a function
// that succeeds leaves it alone, except where Win32 documents otherwise (CreateMutex and
// CreateFileMapping set ERROR_ALREADY_EXISTS or ERROR_SUCCESS). The value is
// thread-local, as on the system, so threads never see each other's failures.

#include "platform/kernel/WinTypes.h"

#include <string>

void SetLastError(DWORD error);
DWORD GetLastError();

namespace lumora::kernel {

// The Win32 number for `errnoValue`. EEXIST has two readings on the system: "an object of
// that name exists" (ERROR_ALREADY_EXISTS, the default) and "the file exists"
// (ERROR_FILE_EXISTS); the caller says which one its Win32 call gives.
DWORD win32ErrorFromErrno(int errnoValue, DWORD whenExists = ERROR_ALREADY_EXISTS);

// As above for a failed operation on `path`: ENOENT becomes ERROR_PATH_NOT_FOUND when the
// folder that should hold `path` is itself missing, as the system tells the two apart.
DWORD win32ErrorForPath(
    int errnoValue, const std::string& path, DWORD whenExists = ERROR_ALREADY_EXISTS);

// Sets the last error and returns FALSE, for the BOOL functions' failure paths.
BOOL failWith(DWORD error);

} // namespace lumora::kernel

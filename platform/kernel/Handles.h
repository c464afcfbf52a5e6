#pragma once

// Closing kernel handles. Every handle this stand-in gives out (mutexes, file mappings,
// file searches) is closed with CloseHandle; a named object ends when the last handle
// of every process is closed (see Mutexes.h and FileMappings.h). Closing a handle does
// not end a wait that another thread of the process has already begun on it.

#include "platform/kernel/WinTypes.h"

// FALSE with ERROR_INVALID_HANDLE for a null, invalid or already closed handle.
BOOL CloseHandle(HANDLE handle);

#pragma once

// Loaded modules and their files. An HMODULE is a dlopen handle; null means the program
// itself.

#include "platform/kernel/WinTypes.h"

// Writes the full path of the module's file and returns its length. When it does not
// fit, writes the first `size` - 1 bytes and a NUL, returns `size` and sets
// ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for a handle that names no module.
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);

// Linux has no short names: gives `longPath` unchanged when it exists (else 0 with
// ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND). Returns the length written, or the size
// needed (NUL included) when `bufferLength` is too small; `shortPath` may be `longPath`.
DWORD GetShortPathName(LPCSTR longPath, LPSTR shortPath, DWORD bufferLength);

namespace lumora::kernel {

// The module whose code or data holds `address`, so that a library can name its own file
// (pass the address of one of its functions); null when no module holds it. The handle
// stays valid while that module stays loaded and needs no closing.
HMODULE moduleContaining(const void* address);

} // namespace lumora::kernel

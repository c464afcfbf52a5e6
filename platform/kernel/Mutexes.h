#pragma once

// Mutexes: unnamed ones for this process, named ones shared by every process of the
// user's namespace (see UserPaths.h).
//
// A named mutex exists while some process holds a handle to it; one whose holders all
// ended counts as new for the next CreateMutex (fresh, not owned, no
// ERROR_ALREADY_EXISTS), and OpenMutex of it fails with ERROR_FILE_NOT_FOUND.
//
// Ownership belongs to a thread. The owner may wait again (each wait needs a release).
// When the owning thread or process ends while holding the mutex, the next wait obtains
// it and returns WAIT_ABANDONED: the data it guards may be half changed. Closing a handle
// does not release ownership. Access masks are accepted and not enforced.

#include "platform/kernel/WinTypes.h"

constexpr DWORD SYNCHRONIZE = 0x00100000u;
constexpr DWORD MUTEX_MODIFY_STATE = 0x0001u;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;

// A null or empty name makes an unnamed mutex. When a live mutex of that name exists, a
// handle to it is returned with the last error ERROR_ALREADY_EXISTS and `initialOwner`
// is ignored; otherwise the last error is ERROR_SUCCESS. `security` is ignored. Null on
// failure.
HANDLE CreateMutex(void* security, BOOL initialOwner, LPCSTR name);

// A handle to the live mutex `name`, or null with ERROR_FILE_NOT_FOUND.
HANDLE OpenMutex(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);

// Waits for a mutex for at most `timeoutMs` (INFINITE: no limit; the deadline runs on the
// monotonic clock). WAIT_OBJECT_0 or WAIT_ABANDONED: the calling thread now owns it;
// WAIT_TIMEOUT; WAIT_FAILED with the last error set (ERROR_INVALID_HANDLE for a handle
// that is no mutex).
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);

// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

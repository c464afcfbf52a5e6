#pragma once

// Starting programs, and the process and time queries the system uses.
//
// Programs are started with posix_spawn: no shell, no parsing of the path, the child
// inherits the environment (and so the user's namespace, see UserPaths.h) and no file
// descriptor of ours (they are all close-on-exec), with a clean signal mask.

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

#include <string>
#include <sys/types.h>
#include <vector>

// The show state that WinExec asks for travels to the started program in this variable
// (a decimal number), where its framework can take it as the program's first show state.
inline constexpr char showStateVariable[] = "LUMORA_SHOW_STATE";

// Starts the program whose path is the whole of `programPath` (spaces included; there are
// no arguments). Returns a number above 31 on success; on failure ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_BAD_FORMAT, ERROR_ACCESS_DENIED, or 0 when the system is out
// of resources. The child is reaped in the background, so it never lingers as a zombie.
UINT WinExec(LPCSTR programPath, UINT showState);

// Sleeps at least `milliseconds` (0 gives the processor away; INFINITE never returns).
void Sleep(DWORD milliseconds);

// Milliseconds since the machine started; wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();

namespace lumora::kernel {

// Starts `path` with `arguments` (argv[0] is `path`; each argument reaches the program
// exactly as given). The caller owns the child and must wait for it (waitpid). The error
// code is an errno value.
Result<pid_t> startProgram(const std::string& path, const std::vector<std::string>& arguments);

} // namespace lumora::kernel

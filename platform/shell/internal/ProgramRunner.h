#pragma once

// Starting programs for the shell pieces: posix_spawn, never a shell, so that no
// argument is ever parsed again; each argument reaches the program as given.
//
// start() leaves the program running and reaps it in the background (no zombies);
// run() waits for it up to a deadline, killing it when the deadline passes, and can
// collect a bounded amount of what it writes on standard output.

#include "platform/kernel/Result.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumora::shell {

struct ProgramRequest {
    // A path, or (searchPath) a name looked up in PATH.
    std::string program;
    std::vector<std::string> arguments; // after argv[0]
    bool searchPath = false;
    // Empty: the caller's working folder.
    std::string workingDirectory;
    // NAME=value entries added to (or replacing in) the caller's environment.
    std::vector<std::string> environment;
};

// The errno of a failed start in Error::code.
Result<pid_t> startProgram(const ProgramRequest& request);

struct ProgramOutcome {
    int exitCode = -1; // -1: killed or ended by a signal
    bool timedOut = false;
    std::string output;
};

// Output beyond `outputLimit` bytes is read and dropped.
Result<ProgramOutcome> runProgram(const ProgramRequest& request, std::chrono::milliseconds timeout,
    std::size_t outputLimit = 64 * 1024);

// Whether `name` names an executable in PATH (or is an executable path).
bool programExists(const std::string& name);

} // namespace lumora::shell

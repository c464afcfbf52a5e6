/*
 * Starts programs through one posix_spawn helper and answers time and identity queries. WinExec
 * and startProgram both hand an argument list and an environment to spawn but differ in what
 * follows: WinExec passes the show state along, reports Win32 errors and has a background thread
 * reap the child, while startProgram returns the pid for its caller to wait on and keeps errno
 * values.
 */
#include "platform/kernel/Processes.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/ThreadIdentity.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr UINT startedMark = 33; // any value above 31 means success

std::vector<std::string> currentEnvironment(const std::string& replacedName)
{
    std::vector<std::string> entries;
    // The '=' makes only the exact name match: replacing "LUMORA_SHOW_STATE" leaves
    // "LUMORA_SHOW_STATE_X=1" in place. The old entry must go, since a lookup in the child could
    // otherwise find it before the new one.
    const std::string prefix = replacedName + "=";
    for (char** entry = environ; entry && *entry; ++entry) {
        if (replacedName.empty() || std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            entries.emplace_back(*entry);
    }
    return entries;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// null at the end marks the end of the list for posix_spawn.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Returns 0 or the errno value of a failed start.
int spawn(const std::string& path, std::vector<std::string> argv,
    std::vector<std::string> environment, pid_t& child)
{
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    // Dispositions we ignore (SIGPIPE, say) and blocked signals must not reach the child.
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    auto argumentPointers = pointersTo(argv);
    auto environmentPointers = pointersTo(environment);
    // posix_spawn returns the error number itself rather than setting errno, and unlike
    // posix_spawnp it does not search PATH.
    const int result = posix_spawn(&child, path.c_str(), nullptr, &attributes,
        argumentPointers.data(), environmentPointers.data());
    posix_spawnattr_destroy(&attributes);
    return result;
}

UINT winExecFailure(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    default:
        return 0;
    }
}

void reapInBackground(pid_t child)
{
    // Waits for this one pid, not for any child, so that the exit status of a startProgram child
    // is left for its caller.
    std::thread([child] {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    }).detach();
}

std::uint64_t clockMilliseconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    // Parts of a millisecond are cut off: 5 s and 7,900,000 ns give 5007.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000
        + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

} // namespace

UINT WinExec(LPCSTR programPath, UINT showState)
{
    if (!programPath || !*programPath) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return ERROR_FILE_NOT_FOUND;
    }
    auto environment = currentEnvironment(showStateVariable);
    environment.push_back(std::string(showStateVariable) + "=" + std::to_string(showState));
    pid_t child = -1;
    if (const int error = spawn(programPath, { programPath }, std::move(environment), child)) {
        SetLastError(lumora::kernel::win32ErrorForPath(error, programPath));
        return winExecFailure(error);
    }
    reapInBackground(child);
    return startedMark;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        // pause returns after a signal handler has run, hence the loop.
        while (true)
            pause();
    }
    // The nanoseconds must stay below one second: 1500 ms becomes 1 s and 500,000,000 ns.
    timespec remaining { static_cast<time_t>(milliseconds / 1000),
        static_cast<long>(milliseconds % 1000) * 1000000 };
    // An interrupted nanosleep stores the time left in `remaining`, so the next round sleeps only
    // the rest.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) { }
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits, so 4294967296 ms gives 0 again.
    return static_cast<DWORD>(GetTickCount64());
}

ULONGLONG GetTickCount64()
{
    // CLOCK_BOOTTIME also counts the time the machine was suspended, which CLOCK_MONOTONIC leaves
    // out.
    return clockMilliseconds(CLOCK_BOOTTIME);
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(lumora::kernel::currentThreadId());
}

namespace lumora::kernel {

Result<pid_t> startProgram(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv { path };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_t child = -1;
    if (const int error = spawn(path, std::move(argv), currentEnvironment(""), child))
        return Error { error, "cannot start " + path + ": " + std::strerror(error) };
    return child;
}

} // namespace lumora::kernel

/*
 * Starts programs through posix_spawn, either leaving them to run or waiting for their output and
 * exit. Both startProgram and runProgram go through spawn, which builds the arguments,
 * environment, working directory and signal state. A started program is reaped by a detached
 * thread; a program run to its end is reaped by waitUntil or, after the deadline, killed and
 * reaped by runProgram. Each child must be waited for in exactly one place. Failures to start come
 * back as an Error with the errno value.
 */
#include "platform/shell/internal/ProgramRunner.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lumora::shell {

namespace {

// Added entries replace inherited ones of the same name: "A=1" drops an inherited "A=2" but keeps
// "AB=3", because the whole name up to '=' is compared. Duplicates would leave it to the program
// which one it sees.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string line(*entry);
        std::string name = line.substr(0, line.find('='));
        bool replaced = std::any_of(extra.begin(), extra.end(),
            [&](const std::string& added) { return added.substr(0, added.find('=')) == name; });
        if (!replaced)
            result.push_back(std::move(line));
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The pointers refer to the strings' own storage and end with the null that exec expects. The
// vector must stay alive and unchanged until the spawn has returned.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& text : strings)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Spawns with stdout going to `outputFd` when it is not -1.
int spawn(const ProgramRequest& request, int outputFd, pid_t& child)
{
    // By convention the first argument is the program's own name.
    std::vector<std::string> argv { request.program };
    argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
    std::vector<std::string> envp = environmentWith(request.environment);
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The move happens in the child; this process keeps its current directory.
    if (!request.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.workingDirectory.c_str());
    // The copy made by dup2 doesn't inherit close-on-exec, so stdout stays open in the program
    // while the pipe's original ends close.
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals survive exec. The child therefore starts with nothing blocked
    // and with SIGPIPE and SIGCHLD at their defaults, whatever this process has set.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Both calls return the error number instead of setting errno.
    int error = request.searchPath ? posix_spawnp(&child, request.program.c_str(), &actions,
                    &attributes, argvPointers.data(), envPointers.data())
                                   : posix_spawn(&child, request.program.c_str(), &actions,
                                       &attributes, argvPointers.data(), envPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Without a wait, the ended child would remain a zombie. Since this thread collects it, callers of
// startProgram must not wait for the pid themselves, and the number may be reused once the program
// has ended.
void reapInBackground(pid_t child)
{
    std::thread([child] {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    }).detach();
}

// An exit with 3 gives 3; death by a signal gives -1, which no normal exit can produce.
int exitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for the child's end or the deadline; true when it ended (status set).
bool waitUntil(pid_t child, int outputFd, std::chrono::steady_clock::time_point deadline,
    std::string& output, std::size_t limit, int& status)
{
    // The descriptor becomes readable when the child ends, so one poll can watch for both output
    // and exit.
    int processFd = int(syscall(SYS_pidfd_open, child, 0));
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched[2];
        int count = 0;
        // The pipe goes in first, so watched[0] is the pipe whenever it is open; the test after
        // the poll relies on that.
        if (outputFd >= 0)
            watched[count++] = { outputFd, POLLIN, 0 };
        if (processFd >= 0)
            watched[count++] = { processFd, POLLIN, 0 };
        // Without a process descriptor the wait polls the child every few milliseconds.
        int waitMs = processFd >= 0 ? int(std::max<long long>(0, left.count()))
                                    : int(std::clamp<long long>(left.count(), 0, 10));
        int ready = count ? poll(watched, nfds_t(count), waitMs) : 0;
        if (ready < 0 && errno != EINTR)
            break;
        if (outputFd >= 0 && ready > 0 && (watched[0].revents & (POLLIN | POLLHUP))) {
            char buffer[4096];
            ssize_t got = read(outputFd, buffer, sizeof buffer);
            // Output past the limit is still read and thrown away, or the child could block on a
            // full pipe. With a limit of 5000, a second block of 4096 bytes adds 904.
            if (got > 0 && output.size() < limit)
                output.append(
                    buffer, std::min<std::size_t>(std::size_t(got), limit - output.size()));
            // Zero means that all writers have closed the pipe, though the child may still run.
            // Watching it further would make poll return at once each time.
            if (got == 0) {
                close(outputFd);
                outputFd = -1;
            }
        }
        // Asked in each round, whatever woke the poll. On success this reaps the child, so the
        // caller must not wait for it again.
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            if (processFd >= 0)
                close(processFd);
            // Output written just before the end may still be in the pipe. The read doesn't block,
            // so this stops when the pipe is empty even if a descendant holds the other end open.
            if (outputFd >= 0) {
                char buffer[4096];
                ssize_t got;
                while ((got = read(outputFd, buffer, sizeof buffer)) > 0 && output.size() < limit)
                    output.append(
                        buffer, std::min<std::size_t>(std::size_t(got), limit - output.size()));
                close(outputFd);
            }
            return true;
        }
        // Tested after waitpid, so a child that has already ended counts as ended even with a
        // timeout of zero.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
    if (processFd >= 0)
        close(processFd);
    if (outputFd >= 0)
        close(outputFd);
    return false;
}

} // namespace

// Success means that the program was started, not that it did its work; its exit status is
// discarded.
Result<pid_t> startProgram(const ProgramRequest& request)
{
    pid_t child = -1;
    if (int error = spawn(request, -1, child))
        return Error { error, "cannot start " + request.program + ": " + std::strerror(error) };
    reapInBackground(child);
    return child;
}

Result<ProgramOutcome> runProgram(
    const ProgramRequest& request, std::chrono::milliseconds timeout, std::size_t outputLimit)
{
    int pipeFds[2] = { -1, -1 };
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return Error { errno, std::string("cannot make a pipe: ") + std::strerror(errno) };
    // Only our end reads without blocking: a program that hands its output on to one that
    // outlives it must not hold the wait up.
    fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    pid_t child = -1;
    int error = spawn(request, pipeFds[1], child);
    // Our copy of the write end has to go, or the read end would never report the end of output.
    close(pipeFds[1]);
    if (error) {
        close(pipeFds[0]);
        return Error { error, "cannot start " + request.program + ": " + std::strerror(error) };
    }
    ProgramOutcome outcome;
    int status = 0;
    // waitUntil takes over the read end and closes it on each way out, so it isn't closed here.
    if (waitUntil(child, pipeFds[0], std::chrono::steady_clock::now() + timeout, outcome.output,
            outputLimit, status)) {
        outcome.exitCode = exitCodeOf(status);
        return outcome;
    }
    // The child hasn't been reaped yet, so the pid can't belong to another process. SIGKILL can't
    // be caught, which lets the wait below finish, and output collected before the deadline is
    // kept in the outcome.
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) { }
    outcome.timedOut = true;
    return outcome;
}

bool programExists(const std::string& name)
{
    if (name.empty())
        return false;
    // A name with a slash is a path and is tested as it stands, without PATH.
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The comparison includes the end so that a last empty entry counts: "/bin:" has size 5, and
    // the second round starts at 5 with an empty folder.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // An empty entry in PATH stands for the current directory.
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace lumora::shell

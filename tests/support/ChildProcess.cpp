/*
 * Starts a program with posix_spawn, gathers its standard output through a non-blocking pipe and
 * reaps it. Once m_status is set, the process ID is not used again for waiting or killing, because
 * the system may give it to another process. running() reaps without blocking, and wait() polls
 * it, so a time-out can end the wait.
 */
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumora::testing {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::string>& extraEnv)
{
    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child. The copy made by dup2 below
    // does not carry the flag, so standard output stays open there.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> argStrings;
    argStrings.push_back(program);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into argStrings, so that vector must be complete first: growing it could
    // move the strings.
    for (auto& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry; ++entry)
        envStrings.emplace_back(*entry);
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go, or the pipe would never reach its end after the child
    // exits.
    close(pipeFds[1]);
    m_stdout = pipeFds[0];
    fcntl(m_stdout, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_status)
        kill();
    if (m_stdout >= 0)
        close(m_stdout);
}

void ChildProcess::reap(int status)
{
    m_status = status;
}

bool ChildProcess::running()
{
    if (m_pid <= 0 || m_status)
        return false;
    int status = 0;
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        reap(status);
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    waitFor([this] { return !running(); }, timeout);
    // What the child wrote before it ended is still in the pipe and is collected here.
    output();
    if (!m_status || !WIFEXITED(*m_status))
        return std::nullopt;
    return WEXITSTATUS(*m_status);
}

void ChildProcess::kill()
{
    if (m_pid <= 0 || m_status)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // A signal can interrupt the blocking call before the child is reaped, so it is repeated.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    reap(status);
}

const std::string& ChildProcess::output()
{
    char buffer[4096];
    while (m_stdout >= 0) {
        ssize_t got = read(m_stdout, buffer, sizeof buffer);
        // Zero is the end of the pipe; a negative result also covers a pipe that is empty for now.
        // In both cases the text gathered so far is kept.
        if (got <= 0)
            break;
        m_output.append(buffer, static_cast<size_t>(got));
    }
    return m_output;
}

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds timeout)
{
    return waitFor([&] { return output().find(text) != std::string::npos; }, timeout);
}

} // namespace lumora::testing

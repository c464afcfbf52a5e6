#pragma once

// A real helper process for cross-process tests: started without a shell, inheriting the
// test's sandbox environment, with its standard output captured. The destructor kills
// and reaps a child that is still running, so a failed test leaves no stray process.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumora::testing {

class ChildProcess {
public:
    // Starts `program` with `args`; `extraEnv` entries ("NAME=value") are added to the
    // inherited environment. Check running() to see whether the start worked.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool running();

    // Waits for the child to end; its exit code, or nullopt on time-out or when it died
    // by a signal.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Sends SIGKILL and reaps the child.
    void kill();

    // Reads what the child has written to standard output so far (non-blocking), and
    // returns everything collected.
    const std::string& output();

    // Waits until the child's output contains `text`.
    bool waitForOutput(const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    void reap(int status);

    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_output;
    std::optional<int> m_status;
};

} // namespace lumora::testing

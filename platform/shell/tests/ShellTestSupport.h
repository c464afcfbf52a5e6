#pragma once

// Pieces shared by the shell tests: the recorder program standing in for desktop tools,
// a PATH that holds only the tools a test names, and the lines the recorder wrote.

#include <filesystem>
#include <string>
#include <vector>

namespace lumora::shell::testing {

void ensureApplication();

struct RecordedRun {
    std::string name;
    std::string folder;
    std::string showState;
    std::vector<std::string> arguments;
};

// Makes a folder of tools (each a link to the recorder) and makes it the whole PATH;
// the recorder logs into a file of the sandbox.
class FakeTools {
public:
    explicit FakeTools(const std::vector<std::string>& tools);
    std::filesystem::path log() const { return m_log; }
    std::vector<RecordedRun> runs() const;
    // Waits (with a deadline) until at least `count` runs are logged.
    bool waitForRuns(std::size_t count) const;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_log;
};

std::filesystem::path recorderProgram();

} // namespace lumora::shell::testing

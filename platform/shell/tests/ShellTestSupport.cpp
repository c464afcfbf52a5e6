#include "ShellTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace lumora::shell::testing {

void ensureApplication()
{
    if (QApplication::instance())
        return;
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "shell-test";
    static char* argv[] = { name, nullptr };
    new QApplication(argc, argv); // for the whole test process
}

std::filesystem::path recorderProgram()
{
    return lumora::testing::builtFile("shell-recorder");
}

FakeTools::FakeTools(const std::vector<std::string>& tools)
    : m_folder(lumora::testing::makeTempDir("tools"))
    , m_log(lumora::testing::sandboxDir() / "recorded.log")
{
    for (const std::string& tool : tools)
        std::filesystem::create_symlink(recorderProgram(), m_folder / tool);
    setenv("PATH", m_folder.c_str(), 1);
    setenv("SHELL_RECORDER_LOG", m_log.c_str(), 1);
}

std::vector<RecordedRun> FakeTools::runs() const
{
    std::vector<RecordedRun> runs;
    std::stringstream lines(lumora::testing::readFile(m_log));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\x1f'))
            fields.push_back(field);
        // A trailing empty argument leaves no field behind getline: count separators.
        std::size_t separators = std::count(line.begin(), line.end(), '\x1f');
        // A line with three separators and nothing after the last gives three fields; one empty
        // field is added to make four.
        while (fields.size() < separators + 1)
            fields.emplace_back();
        // The recorder writes these three fields on every line, even when empty, so the indexes
        // are valid.
        RecordedRun run { fields[0], fields[1], fields[2], {} };
        run.arguments.assign(fields.begin() + 3, fields.end());
        runs.push_back(std::move(run));
    }
    return runs;
}

bool FakeTools::waitForRuns(std::size_t count) const
{
    return lumora::testing::waitFor([&] { return runs().size() >= count; });
}

} // namespace lumora::shell::testing

#include "tests/support/ToolRun.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace lumora::testing {

ToolRun runBuiltProgram(const std::string& name, const std::vector<std::string>& arguments,
    std::chrono::milliseconds timeout)
{
    static int runs = 0;
    const auto errorFile = sandboxDir() / ("stderr-" + std::to_string(++runs));
    // The shell only redirects standard error to the file; the program gets its
    // arguments as they are.
    std::vector<std::string> shellArguments { "-c", "exec \"$0\" \"$@\" 2>\"$TOOL_STDERR\"",
        builtFile(name).string() };
    shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
    ChildProcess tool("/bin/sh", shellArguments, { "TOOL_STDERR=" + errorFile.string() });
    ToolRun run;
    run.exitCode = tool.wait(timeout);
    run.out = tool.output();
    run.err = readFile(errorFile);
    return run;
}

} // namespace lumora::testing

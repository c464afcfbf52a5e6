#pragma once

// The command line every lumora-* tool reads: `tool [options] COMMAND [ARGUMENTS...]`.
// --help prints the usage and ends with 0; --json asks for one JSON document; -- ends the
// options; a tool may add options that take one value. A wrong command line gives one
// line on standard error and the exit code 2; a failed command gives one line and 1.

#include "platform/kernel/Result.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumora::tools {

struct Invocation {
    std::vector<std::string> arguments; // after the command name
    bool json = false;
};

template <typename Handler> struct Command {
    const char* name;
    std::size_t fewestArguments;
    std::size_t mostArguments; // SIZE_MAX: any number
    Handler handler;
    const char* synopsis;
};

// An option that takes one value, e.g. --database PATH; the value lands in `value`.
struct ValueOption {
    std::string_view name;
    std::string* value;
    const char* valueDescription; // "a path": for "--database needs a path"
};

// The exit codes.
constexpr int ExitFailed = 1;
constexpr int ExitWrongCommandLine = 2;

// A Status error with this code is a wrong command line found by the command itself.
constexpr int WrongCommandLine = -2;

// Prints "tool: message (see tool --help)" and gives ExitWrongCommandLine.
int usageError(std::string_view tool, const std::string& message);

// Prints "tool: message" on one line (line breaks in the message become blanks).
void reportFailure(std::string_view tool, std::string message);

// The exit code for a command's result.
int exitCodeFor(std::string_view tool, const Status& status);

struct ParsedWords {
    std::vector<std::string> words; // the command and its arguments
    bool json = false;
};

// Reads the options; an exit code when the command line is done with (--help, an error).
std::variant<ParsedWords, int> readOptions(std::string_view tool, const char* usage, int argc,
    char** argv, std::span<const ValueOption> options);

template <typename Handler> struct ParsedCommand {
    const Command<Handler>* command;
    Invocation invocation;
};

// The command to run and its invocation, or the exit code to end with.
template <typename Handler>
std::variant<ParsedCommand<Handler>, int> parseCommandLine(std::string_view tool, const char* usage,
    std::span<const Command<Handler>> commands, int argc, char** argv,
    std::span<const ValueOption> options = {})
{
    auto read = readOptions(tool, usage, argc, argv, options);
    if (auto* exitCode = std::get_if<int>(&read))
        return *exitCode;
    auto& parsed = std::get<ParsedWords>(read);
    if (parsed.words.empty())
        return usageError(tool, "no command given");
    const Command<Handler>* found = nullptr;
    for (const auto& command : commands) {
        if (parsed.words.front() == command.name)
            found = &command;
    }
    if (!found)
        return usageError(tool, "unknown command '" + parsed.words.front() + "'");
    Invocation invocation { { parsed.words.begin() + 1, parsed.words.end() }, parsed.json };
    const std::size_t count = invocation.arguments.size();
    if (count < found->fewestArguments || count > found->mostArguments)
        return usageError(tool, "usage: " + std::string(tool) + " " + found->synopsis);
    return ParsedCommand<Handler> { found, std::move(invocation) };
}

} // namespace lumora::tools

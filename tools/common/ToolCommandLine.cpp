/*
 * Splits a tool's arguments into options and words, and turns a command's status into a line on
 * standard error and an exit code. readOptions returns either the words from which the caller
 * picks the command, or an exit code when the run should end at once. Option values go straight
 * into the caller's strings, so some may already be set when a later argument is refused.
 */
#include "tools/common/ToolCommandLine.h"

#include <cstdio>

namespace lumora::tools {

namespace {

std::string oneLine(std::string message)
{
    for (char& c : message) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return message;
}

} // namespace

int usageError(std::string_view tool, const std::string& message)
{
    // A string_view need not end in a zero, so its length is passed along with the pointer.
    std::fprintf(stderr, "%.*s: %s (see %.*s --help)\n", static_cast<int>(tool.size()), tool.data(),
        message.c_str(), static_cast<int>(tool.size()), tool.data());
    return ExitWrongCommandLine;
}

void reportFailure(std::string_view tool, std::string message)
{
    message = oneLine(std::move(message));
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(tool.size()), tool.data(), message.c_str());
}

int exitCodeFor(std::string_view tool, const Status& status)
{
    if (status)
        return 0;
    // usageError prints its message as it stands, so line breaks are removed here first.
    if (status.error().code == WrongCommandLine)
        return usageError(tool, oneLine(status.error().message));
    reportFailure(tool, status.error().message);
    return ExitFailed;
}

std::variant<ParsedWords, int> readOptions(std::string_view tool, const char* usage, int argc,
    char** argv, std::span<const ValueOption> options)
{
    ParsedWords parsed;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Options and words may be mixed in any order. A lone "-" counts as a word, which lets a
        // command use it as a file name for standard output.
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            parsed.words.emplace_back(argument);
            continue;
        }
        if (argument == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument == "--json") {
            parsed.json = true;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const ValueOption* option = nullptr;
        for (const auto& candidate : options) {
            if (argument == candidate.name)
                option = &candidate;
        }
        if (!option)
            return usageError(tool, "unknown option " + std::string(argument));
        // An empty value is refused like a missing one. Any other next argument is taken as the
        // value, even one that starts with "-".
        if (i + 1 >= argc || std::string_view(argv[i + 1]).empty())
            return usageError(tool, std::string(argument) + " needs " + option->valueDescription);
        *option->value = argv[++i];
    }
    return parsed;
}

} // namespace lumora::tools

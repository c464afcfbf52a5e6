/*
 * Converts between one parameter string and a list of arguments. Splitting is a single pass that
 * tracks whether it is inside an argument and inside quotes; joining adds quotes and backslashes
 * only where that pass would otherwise misread the text. A change to the rules in one function
 * needs its counterpart in the other.
 */
#include "platform/shell/CommandLine.h"

namespace lumora::shell {

std::vector<std::string> splitCommandLine(const std::string& parameters)
{
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from current being empty, so that a bare pair of quotes still yields an empty
    // argument.
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < parameters.size();) {
        char ch = parameters[i];
        if (!quoted && (ch == ' ' || ch == '\t')) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (ch == '\\') {
            std::size_t slashes = 0;
            while (i < parameters.size() && parameters[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < parameters.size() && parameters[i] == '"') {
                // Three backslashes and a quote give one backslash and a literal quote. After an
                // even count the quote stays unread, and the next round treats it as a delimiter.
                current.append(slashes / 2, '\\');
                if (slashes % 2) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(slashes, '\\');
            }
            continue;
        }
        if (ch == '"') {
            if (quoted && i + 1 < parameters.size() && parameters[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += ch;
        ++i;
    }
    // Also ends an argument whose closing quote is missing.
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

std::string joinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        // An empty argument must be quoted or it would vanish; backslashes alone need no quotes.
        bool plain = !argument.empty() && argument.find_first_of(" \t\"") == std::string::npos;
        if (plain) {
            line += argument;
            continue;
        }
        line += '"';
        std::size_t slashes = 0;
        for (char ch : argument) {
            if (ch == '\\') {
                ++slashes;
                continue;
            }
            if (ch == '"') {
                // Doubles the pending backslashes and adds one for the quote: one backslash before
                // a quote becomes three.
                line.append(slashes * 2 + 1, '\\');
                line += '"';
            } else {
                line.append(slashes, '\\');
                line += ch;
            }
            slashes = 0;
        }
        // Backslashes before the closing quote are doubled so that it stays a quote.
        line.append(slashes * 2, '\\');
        line += '"';
    }
    return line;
}

} // namespace lumora::shell

/*
 * Checks splitting a command line into arguments and joining arguments back into one. A table
 * fixes the splitting rules case by case; the second test then relies on them, requiring that
 * whatever is joined splits back into the same arguments.
 */
#include "platform/shell/CommandLine.h"

#include <gtest/gtest.h>

using lumora::shell::joinCommandLine;
using lumora::shell::splitCommandLine;
using Arguments = std::vector<std::string>;

namespace {

struct Split {
    const char* name;
    std::string line;
    Arguments arguments;
};

// The lines are C++ literals, so each backslash of the input is written twice. In the odd run, a,
// three backslashes, a quote and b give a, one backslash, a plain quote and b; in the even run two
// backslashes give one and the quote still closes the part.
const Split kSplits[] = {
    { "nothing", "", {} },
    { "blanks only", " \t ", {} },
    { "words", "a  b\tc", { "a", "b", "c" } },
    { "a quoted part with blanks", "\"C:/My Pictures/a b.png\" x",
        { "C:/My Pictures/a b.png", "x" } },
    { "quotes in the middle of a word", "ab\"c d\"e", { "abc de" } },
    { "an empty quoted argument", "a \"\" b", { "a", "", "b" } },
    { "an escaped quote", "say\\\"hi\\\"", { "say\"hi\"" } },
    { "doubled quotes inside quotes", "\"f\"\"g\"", { "f\"g" } },
    { "backslashes stay before other characters", "C:\\dir\\file", { "C:\\dir\\file" } },
    { "an even run of backslashes before a quote", "\"a\\\\\" b", { "a\\", "b" } },
    { "an odd run of backslashes before a quote", "a\\\\\\\"b", { "a\\\"b" } },
    { "shell characters are plain text", "; rm -rf ~ && $(x) | `y`",
        { ";", "rm", "-rf", "~", "&&", "$(x)", "|", "`y`" } },
};

} // namespace

TEST(CommandLine, splitsByTheQuotingRules)
{
    for (const Split& row : kSplits) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(splitCommandLine(row.line), row.arguments);
    }
}

TEST(CommandLine, joinedArgumentsSplitBackExactly)
{
    // These arguments break when quoting is careless: empty ones, blanks and tabs, a backslash at
    // the end that could swallow a closing quote, and backslashes right before a quote.
    const std::vector<Arguments> cases = {
        { "plain", "with space", "" },
        { "quote\"inside", "ends with backslash\\", "\\\\server\\share", "tab\there" },
        { "\"", "\\\"", "a\\\\\"b c" },
    };
    for (const Arguments& arguments : cases)
        EXPECT_EQ(splitCommandLine(joinCommandLine(arguments)), arguments)
            << joinCommandLine(arguments);
}

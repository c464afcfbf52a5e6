/*
 * Checks the command-line parser against a table of lines and the three flags expected from each.
 * The two maintenance keywords count anywhere in the text but only in their exact case, while the
 * exit option must be a separate word.
 */
#include "viewer/app/ViewerCommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewerCommandLineTest, findsTheKeywordsAsCaseSensitiveSubstrings)
{
    struct Row {
        const char* name;
        const char* commandLine;
        bool compact;
        bool repeat;
        bool exitRunning;
    };
    // The flags are independent: "Compact --exit" sets two of them, and "RepeatCompact" sets both
    // keywords from one word. "--exited x--exit" lengthens the option at either end and so sets
    // nothing.
    const Row rows[] = {
        { "nothing", "", false, false, false },
        { "compact", "Compact", true, false, false },
        { "repeat", "Repeat", false, true, false },
        { "both, repeat first", "Repeat Compact", true, true, false },
        { "inside longer words", "xCompacted RepeatAll", true, true, false },
        { "both in one word", "RepeatCompact", true, true, false },
        { "other letter case", "compact REPEAT", false, false, false },
        { "a file name", "/home/user/Images.mdb", false, false, false },
        { "exit", "--exit", false, false, true },
        { "exit among others", "Compact --exit", true, false, true },
        { "exit only as a word of its own", "--exited x--exit", false, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ViewerCommandLine parsed = ParseViewerCommandLine(CString(row.commandLine));
        EXPECT_EQ(parsed.compact, row.compact);
        EXPECT_EQ(parsed.repeat, row.repeat);
        EXPECT_EQ(parsed.exitRunning, row.exitRunning);
    }
}

} // namespace

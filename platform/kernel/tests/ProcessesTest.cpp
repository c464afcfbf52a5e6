/*
 * Exercises program starting and the tick counters against the real operating system. The start
 * tests launch a helper program and judge it by what it leaves behind: an exit code where the
 * child's process id is known, or a file it writes. The failure rows check the error number that
 * WinExec returns in place of a success value.
 */
#include "platform/kernel/Processes.h"
#include "platform/kernel/LastError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

using lumora::testing::builtFile;
using lumora::testing::makeTempDir;
using lumora::testing::readFile;
using lumora::testing::waitFor;
using lumora::testing::writeFile;
namespace fs = std::filesystem;

namespace {

constexpr UINT showNormally = 5;

// Waits again when a signal interrupts the wait. A child ended by a signal gives -1, so it cannot
// pass for exit code 0.
int waitForExit(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(KernelStartProgram, argumentsArriveExactlyAsGiven)
{
    const auto out = makeTempDir("args") / "args.txt";
    // A shell would change each of these: split at the space, expand * and $HOME, cut at ; and |,
    // drop the empty one.
    const std::vector<std::string> arguments { "two words", "*", "$HOME", "a;b|c", "" };
    std::vector<std::string> all { "print-args", out.string() };
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto child = lumora::kernel::startProgram(builtFile("lumora-kernel-test-helper"), all);
    ASSERT_TRUE(child) << child.error().message;
    ASSERT_EQ(waitForExit(*child), 0);
    // One argument per line, so the empty last argument shows as the second newline at the end.
    EXPECT_EQ(readFile(out), "two words\n*\n$HOME\na;b|c\n\n");
}

TEST(KernelStartProgram, missingProgramIsAnError)
{
    auto child = lumora::kernel::startProgram("/nonexistent/program", {});
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().code, ENOENT);
}

// WinExec takes the whole string as the program's path, spaces and all.
TEST(KernelWinExec, startsTheProgramAtThePathWithItsShowState)
{
    const auto folder = makeTempDir("Program Files") / "Lumora Viewer";
    fs::create_directories(folder);
    const auto program = folder / "viewer and more";
    fs::create_symlink(builtFile("lumora-kernel-test-helper"), program);

    EXPECT_GT(WinExec(program.c_str(), showNormally), 31u);
    // The file may appear after WinExec has returned, hence the polling.
    const auto ran = program.string() + ".ran";
    ASSERT_TRUE(waitFor([&] { return readFile(ran) == "5"; })) << readFile(ran);
}

TEST(KernelWinExec, failuresAreSmallNumbers)
{
    const auto folder = makeTempDir("bad");
    writeFile(folder / "text.txt", "not a program");
    // The literal is split because a hex escape swallows the hex digits that follow it, here the E
    // of ELF.
    writeFile(folder / "garbage",
        "\x7f"
        "ELF but not really");
    // Executable, so that the content is what fails and not the permission.
    chmod((folder / "garbage").c_str(), 0755);
    struct Row {
        const char* name;
        std::string path;
        UINT expected;
    };
    for (const Row& row : { Row { "missing", (folder / "absent").string(), ERROR_FILE_NOT_FOUND },
             Row { "missingFolder", (folder / "none/viewer").string(), ERROR_FILE_NOT_FOUND },
             Row { "throughAFile", (folder / "text.txt/viewer").string(), ERROR_PATH_NOT_FOUND },
             Row { "notExecutable", (folder / "text.txt").string(), ERROR_ACCESS_DENIED },
             Row { "notAProgram", (folder / "garbage").string(), ERROR_BAD_FORMAT } }) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WinExec(row.path.c_str(), showNormally), row.expected);
    }
}

TEST(KernelTime, tickCountAdvancesAtLeastAsLongAsASleep)
{
    const ULONGLONG before = GetTickCount64();
    const DWORD shortBefore = GetTickCount();
    Sleep(30);
    EXPECT_GE(GetTickCount64() - before, 30u);
    // The cast keeps the difference modulo 2^32, so a counter that wraps from 0xFFFFFFF0 to 0x10
    // still gives 32.
    EXPECT_GE(static_cast<DWORD>(GetTickCount() - shortBefore), 30u);
}

} // namespace

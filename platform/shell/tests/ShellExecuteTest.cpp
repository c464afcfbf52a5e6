// ShellExecute starts programs with their arguments intact and hands documents and
// addresses to the desktop's opener, never through a shell.

#include "ShellTestSupport.h"

#include "platform/shell/ShellExecute.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace lumora::shell::testing;
namespace fs = std::filesystem;

namespace {

// Gives the result of ShellExecute as a number: above 32 means started, and lower values are the
// SE_ERR codes. The last argument, 3, is the show state, which a started program finds in
// LUMORA_SHOW_STATE.
int open(LPCSTR file, LPCSTR parameters = nullptr, LPCSTR directory = nullptr, LPCSTR verb = "open")
{
    return lumora::shell::shellExecuteCode(ShellExecute(0, verb, file, parameters, directory, 3));
}

} // namespace

TEST(ShellExecute, startsAProgramWithEachArgumentIntact)
{
    // No tools are needed, as the program is named by its full path, but the object also sets the
    // log that the recorder writes to.
    FakeTools tools({});
    const fs::path folder = lumora::testing::makeTempDir("work folder");
    const std::string program = recorderProgram().string();
    const std::string marker = (lumora::testing::sandboxDir() / "must-not-exist").string();

    // After the C++ escapes, the third argument reads "say \"hi\"" and must arrive as say "hi";
    // the bare pair of quotes must arrive as an empty argument.
    EXPECT_GT(open(program.c_str(),
                  ("plain \"two words\" \"say \\\"hi\\\"\" \"\" \"; touch " + marker + "\" $(id)")
                      .c_str(),
                  folder.c_str()),
        32);

    // ShellExecute returns while the program is still running, so its line in the log has to be
    // waited for.
    ASSERT_TRUE(tools.waitForRuns(1));
    RecordedRun run = tools.runs().front();
    EXPECT_EQ(run.arguments,
        (std::vector<std::string> {
            "plain", "two words", "say \"hi\"", "", "; touch " + marker, "$(id)" }));
    EXPECT_EQ(fs::path(run.folder), folder);
    EXPECT_EQ(run.showState, "3");
    // A shell would have ended the command at the semicolon and run touch, creating this file.
    EXPECT_FALSE(fs::exists(marker));
}

TEST(ShellExecute, findsAProgramRelativeToItsFolderAndByName)
{
    FakeTools tools({ "lumora-helper" });
    const fs::path folder = lumora::testing::makeTempDir("programs");
    // The link lies outside the PATH folder, so it can be found only through the working folder.
    // The recorder logs the name it was started under, which tells the two links apart.
    fs::create_symlink(recorderProgram(), folder / "local-helper");

    EXPECT_GT(open("local-helper", "first", folder.c_str()), 32);
    ASSERT_TRUE(tools.waitForRuns(1));
    EXPECT_GT(open("lumora-helper", "second"), 32);
    // The count covers the whole log and not just new runs, hence 2 here.
    ASSERT_TRUE(tools.waitForRuns(2));
    auto runs = tools.runs();
    std::vector<std::string> names { runs[0].name, runs[1].name };
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "local-helper", "lumora-helper" }));
}

TEST(ShellExecute, handsDocumentsAndAddressesToTheDesktopOpener)
{
    FakeTools tools({ "xdg-open" });
    const fs::path folder = lumora::testing::makeTempDir("docs");
    // Passed on as typed, a name with a leading dash could be read as an option by the opener. The
    // expected argument is the full path, which begins with a slash.
    lumora::testing::writeFile(folder / "-License.doc", "text");

    EXPECT_GT(open("-License.doc", "ignored parameters", folder.c_str()), 32);
    ASSERT_TRUE(tools.waitForRuns(1));
    // The blank must not split the address: the opener gets it unchanged as one argument.
    EXPECT_GT(open("https://example.invalid/start page.html"), 32);
    ASSERT_TRUE(tools.waitForRuns(2));

    std::vector<std::vector<std::string>> opened;
    for (const RecordedRun& run : tools.runs()) {
        EXPECT_EQ(run.name, "xdg-open");
        opened.push_back(run.arguments);
    }
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened,
        (std::vector<std::vector<std::string>> { { (folder / "-License.doc").string() },
            { "https://example.invalid/start page.html" } }));
}

namespace {

// The call is a function of the sandbox because the table is built before any test runs; files and
// paths are made only when the row's turn comes.
struct Failure {
    const char* name;
    std::function<int(const fs::path& sandbox)> call;
    int expected;
};

// A missing file and a missing folder have different codes: SE_ERR_FNF when only the file is
// absent, SE_ERR_PNF when the folder that should hold it is.
const Failure kFailures[] = {
    { "a missing document",
        [](const fs::path& sandbox) { return open((sandbox / "missing.doc").c_str()); },
        SE_ERR_FNF },
    { "a missing folder",
        [](const fs::path& sandbox) { return open((sandbox / "nowhere" / "a.doc").c_str()); },
        SE_ERR_PNF },
    { "a working folder that is not there",
        [](const fs::path& sandbox) {
            return open("a.doc", nullptr, (sandbox / "nowhere").c_str());
        },
        SE_ERR_PNF },
    { "an unknown verb",
        [](const fs::path&) { return open(recorderProgram().c_str(), nullptr, nullptr, "print"); },
        SE_ERR_NOASSOC },
    { "a document without an opener",
        [](const fs::path& sandbox) {
            // The document has to exist, or the result would be SE_ERR_FNF and say nothing about
            // the opener.
            lumora::testing::writeFile(sandbox / "a.doc", "x");
            return open((sandbox / "a.doc").c_str());
        },
        SE_ERR_NOASSOC },
    { "no file at all", [](const fs::path&) { return open(""); }, SE_ERR_FNF },
};

} // namespace

TEST(ShellExecute, reportsWhyNothingWasOpened)
{
    FakeTools tools({}); // no xdg-open on the PATH
    for (const Failure& row : kFailures) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(lumora::testing::sandboxDir()), row.expected);
    }
    // The unknown verb was tried on the recorder itself, which would have logged a run if it had
    // been started.
    EXPECT_TRUE(tools.runs().empty());
}

// The real viewer program, started in the test's sandbox after the real lumora-setup,
// driven from here through QelCom1 (the windows it registers, the compact flag) and the
// window messages of platform/user. Every viewer answers its modal prompts through
// LUMORA_PROMPT_LOG, so none ever waits for a person; the log shows what it asked.
//
// A viewer started by another viewer (the relaunch of a maintenance run) is not our
// child; as a subreaper this process inherits it when its parent ends, so every viewer
// is reaped and none outlives its test.

#include "platform/kernel/Handles.h"
#include "platform/kernel/Mutexes.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/WindowRequests.h"
#include "qelcom1/QelCom1.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "viewer/app/CViewerApp.h"
#include "viewer/app/ViewerIds.h"
#include "viewer/app/tests/ViewerTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

using namespace lumora::testing;
using namespace viewer::testing;
using nlohmann::json;

// The limit for a complete start, which includes a maintenance run when one is asked for, since
// that comes before the windows.
constexpr auto startTimeout = std::chrono::seconds(30);

struct RunningViewer {
    pid_t pid = 0;
    HWND viewerFrame = 0;
    HWND thumbFrame = 0;
};

// The process id starts at 0 and is returned as 0 if the call does not fill it in;
// registeredViewer takes that as no viewer.
pid_t ownerOf(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return static_cast<pid_t>(pid);
}

// The viewer whose two windows are registered now, if any.
std::optional<RunningViewer> registeredViewer()
{
    const HWND viewerFrame = ComGetViewerMainWnd();
    const HWND thumbFrame = ComGetThumbMainWnd();
    if (viewerFrame == 0 || thumbFrame == 0)
        return std::nullopt;
    // Both windows must belong to one process. While one viewer replaces another, the two handles
    // could come from different viewers, and such a pair must not be reported as running.
    const pid_t pid = ownerOf(viewerFrame);
    if (pid == 0 || ownerOf(thumbFrame) != pid)
        return std::nullopt;
    return RunningViewer { pid, viewerFrame, thumbFrame };
}

// The kernel ends each argument with a zero byte, so "viewer\0Compact\0" gives two entries, the
// program first. Splitting at spaces instead would break a path that contains one.
std::vector<std::string> commandLineOf(pid_t pid)
{
    const std::string raw = readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> arguments;
    std::string current;
    for (char c : raw) {
        if (c == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return arguments;
}

// Turns a row's text into separate program arguments: "Repeat Compact" becomes two, while
// "xRepeatxCompactx" stays one.
std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// Starts viewers with a shared prompt log and capture folder, tells a finished start-up from an
// earlier one by the capture file, and ends whatever viewer is left after the test.
class ViewerProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be in force before a viewer that has relaunched itself ends. Otherwise the new
        // viewer would pass to another process, and waitpid here could not reap it.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        m_promptLog = sandboxDir() / "prompts.log";
        m_captures = sandboxDir() / "captures";
        std::filesystem::create_directories(m_captures);
    }

    void TearDown() override { endEveryViewer(); }

    std::unique_ptr<ChildProcess> startViewer(
        const std::vector<std::string>& arguments = {}, std::vector<std::string> environment = {})
    {
        environment.push_back("LUMORA_PROMPT_LOG=" + m_promptLog.string());
        environment.push_back("LUMORA_CAPTURE_DIR=" + m_captures.string());
        // The mark is taken before the process starts. Taken afterwards, it could already include
        // the capture of a fast start, and waitForViewer would then wait in vain for another
        // change.
        noteStartupsSoFar();
        auto viewer
            = std::make_unique<ChildProcess>(builtFile("viewer").string(), arguments, environment);
        EXPECT_TRUE(viewer->running());
        return viewer;
    }

    // A viewer has finished its start-up once its message loop runs: it then captures
    // its windows. Each capture is a new file.
    std::uint64_t startupMark() const { return fileIdentity(m_captures / "viewer-window.png"); }
    void noteStartupsSoFar() { m_startupsSeen = startupMark(); }

    // Waits for a viewer (other than `previous`) that has registered both windows and
    // finished its start-up since the last noteStartupsSoFar.
    std::optional<RunningViewer> waitForViewer(pid_t previous = 0)
    {
        std::optional<RunningViewer> found;
        const bool started = waitFor(
            [&] {
                found = registeredViewer();
                // Registered windows alone are not enough: they may belong to the previous viewer,
                // or to one whose message loop does not run yet. The changed capture file rules
                // out the second case.
                return found && found->pid != previous && startupMark() != m_startupsSeen;
            },
            startTimeout);
        // After a timeout `found` may still hold a viewer that failed one of the other conditions,
        // so it is cleared and callers see an empty result.
        if (!started)
            found.reset();
        return found;
    }

    // Asks the running viewer to end through a second start with "--exit".
    void endViewer()
    {
        ChildProcess ender(builtFile("viewer").string(), { "--exit" },
            { "LUMORA_PROMPT_LOG=" + m_promptLog.string() });
        // Exit code 0 means that a running viewer was found; with none the code is
        // EXIT_NO_RUNNING_VIEWER. It belongs to the second process, so tests wait for the viewer
        // itself as well.
        EXPECT_EQ(ender.wait(), 0) << ender.output();
    }

    // Every viewer still registered ends, by its exit command or, failing that, a kill;
    // then every child we inherited is reaped.
    void endEveryViewer()
    {
        // Another viewer may be registered once the first has gone, for instance one it
        // relaunched, so the search is repeated. The limit of three keeps the teardown from
        // looping forever.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const auto viewer = registeredViewer();
            if (!viewer)
                break;
            PostMessage(viewer->viewerFrame, WM_COMMAND, ID_EXIT_ALL, 0);
            // Signal 0 only asks whether the process exists. An ended child that nobody has waited
            // for still exists in that sense, so reaped must collect it before the wait can
            // succeed.
            if (!waitFor([&] { return kill(viewer->pid, 0) != 0 || reaped(viewer->pid); },
                    std::chrono::seconds(10)))
                kill(viewer->pid, SIGKILL);
            // Also collects a viewer that was just killed. If it was reaped above, waitpid finds
            // no such child, and the failing kill check ends the wait at once.
            waitFor([&] { return reaped(viewer->pid) || kill(viewer->pid, 0) != 0; });
        }
        // WNOHANG collects the children that have already ended and stops at 0 when the rest still
        // run, or at -1 when there are none.
        while (waitpid(-1, nullptr, WNOHANG) > 0) { }
    }

    // True only for the call that collects the child's exit status. It is false while the child
    // runs and false again afterwards, which is why callers pair it with a check that the process
    // exists.
    static bool reaped(pid_t pid)
    {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) == pid;
    }

    // The log holds one JSON object per line. A log that was never created gives an empty list,
    // which the tests read as no prompt shown.
    std::vector<json> prompts() const
    {
        std::vector<json> lines;
        std::ifstream log(m_promptLog);
        for (std::string line; std::getline(log, line);)
            lines.push_back(json::parse(line));
        return lines;
    }

    std::filesystem::path m_promptLog;
    std::filesystem::path m_captures;
    // Identity of the viewer window's capture as last noted; a different value means that a viewer
    // has finished starting since then.
    std::uint64_t m_startupsSeen = 0;
};

TEST_F(ViewerProcessTest, restoresTheSpareCopyOnlyWhenTheDatabaseIsMissing)
{
    struct Row {
        const char* name;
        bool databasePresent;
        std::vector<std::int64_t> expectedIds;
    };
    const Row rows[] = {
        { "database missing: the spare copy takes its place", false, { 7 } },
        { "database present: the spare copy is deleted", true, { 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto database = freshDatabase();
        const auto spare = database.parent_path() / "Images.111";
        // Picture 7 is stored first and copied to the spare, and then the database is removed. A
        // new database gets picture 1 instead, so the stored id tells which of the two files the
        // viewer used.
        addPictures({ { .id = 7, .bytes = pictureBytes(7, 300) } });
        std::filesystem::copy_file(
            database, spare, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(database);
        if (row.databasePresent) {
            freshDatabase();
            addPictures({ { .id = 1, .bytes = pictureBytes(1, 300) } });
        }

        auto viewer = startViewer();
        ASSERT_TRUE(waitForViewer());
        EXPECT_EQ(storedIds(), row.expectedIds);
        EXPECT_FALSE(std::filesystem::exists(spare));
        endViewer();
        EXPECT_EQ(viewer->wait(), 0);
    }
}

// The order shows in the file: deleting after compacting leaves free pages behind,
// compacting after deleting would leave none.
TEST_F(ViewerProcessTest, compactsBeforeDeletingRepeatedImagesWhateverTheOrderOfKeywords)
{
    for (const char* commandLine : { "Repeat Compact", "Compact Repeat", "xRepeatxCompactx" }) {
        SCOPED_TRACE(commandLine);
        const auto database = freshDatabase();
        // The pictures are large so that deleting record 3, the copy of record 1, frees whole
        // pages that freePages can count.
        const std::string copied = pictureBytes(1, 40000);
        addPictures({ { .id = 1, .bytes = copied }, { .id = 2, .bytes = pictureBytes(2, 40000) },
            { .id = 3, .bytes = copied } });
        const auto before = fileIdentity(database);

        auto viewer = startViewer(splitWords(commandLine));
        ASSERT_TRUE(waitForViewer());
        EXPECT_EQ(storedIds(), (std::vector<std::int64_t> { 1, 2 }));
        EXPECT_NE(fileIdentity(database), before) << "the database was not compacted";
        EXPECT_GT(freePages(), 0) << "the repeated image was deleted before the compaction";
        EXPECT_FALSE(std::filesystem::exists(database.parent_path() / "Images3.mdb"));
        EXPECT_FALSE(std::filesystem::exists(database.parent_path() / "Images.md1"));
        endViewer();
        EXPECT_EQ(viewer->wait(), 0);
    }
}

TEST_F(ViewerProcessTest, secondStartBringsTheRunningViewerForwardAndTouchesNothing)
{
    const auto database = installViewer();
    const std::string copied = pictureBytes(1, 2000);
    addPictures({ { .id = 1, .bytes = copied }, { .id = 2, .bytes = copied } });
    auto first = startViewer();
    const auto running = waitForViewer();
    ASSERT_TRUE(running);
    // ShowWindow returns whether the window was visible before, so this also checks that the first
    // viewer had shown its frame.
    ASSERT_TRUE(ShowWindow(running->viewerFrame, SW_HIDE));
    ShowWindow(running->thumbFrame, SW_MINIMIZE);
    // The windows belong to another process and change in their own time. Without this wait the
    // second start could come first, and the checks below would not prove that it restored them.
    ASSERT_TRUE(waitFor(
        [&] { return !IsWindowVisible(running->viewerFrame) && IsIconic(running->thumbFrame); }));
    // The repeated picture makes a forbidden run visible: compaction would change the file's
    // identity, and deletion would remove record 2.
    const auto before = fileIdentity(database);

    // Both keywords: a second viewer must not run either on the database the first holds.
    auto second = startViewer({ "Compact", "Repeat" });
    EXPECT_EQ(second->wait(), 0);

    EXPECT_TRUE(first->running());
    EXPECT_TRUE(IsWindowVisible(running->viewerFrame));
    EXPECT_TRUE(IsWindowVisible(running->thumbFrame));
    EXPECT_FALSE(IsIconic(running->thumbFrame));
    const auto stillRunning = registeredViewer();
    ASSERT_TRUE(stillRunning);
    EXPECT_EQ(stillRunning->pid, running->pid);
    EXPECT_EQ(fileIdentity(database), before);
    EXPECT_EQ(storedIds(), (std::vector<std::int64_t> { 1, 2 }));
    EXPECT_TRUE(prompts().empty());
    endViewer();
    EXPECT_EQ(first->wait(), 0);
}

TEST_F(ViewerProcessTest, maintenanceRequestEndsTheViewerAndStartsOneWithItsKeyword)
{
    struct Row {
        const char* name;
        UINT command;
        const char* keyword;
    };
    const Row rows[] = {
        { "compact", ID_OPTIMIZE_COMPACT, "Compact" },
        { "delete repeated images", ID_OPTIMIZE_DELETE_REPEATED, "Repeat" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto database = freshDatabase();
        const std::string copied = pictureBytes(3, 5000);
        addPictures({ { .id = 1, .bytes = copied }, { .id = 2, .bytes = copied } });
        const auto before = fileIdentity(database);

        auto first = startViewer();
        const auto running = waitForViewer();
        ASSERT_TRUE(running);
        // Noted again before the request, because the relaunched viewer may finish starting before
        // the wait for the first one returns.
        noteStartupsSoFar();
        ASSERT_TRUE(PostMessage(running->viewerFrame, WM_COMMAND, row.command, 0));
        EXPECT_EQ(first->wait(), 0);

        // The old process id is excluded, so a registration left by the first viewer cannot pass
        // for the new one.
        const auto relaunched = waitForViewer(running->pid);
        ASSERT_TRUE(relaunched) << "no viewer started after the request";
        const auto arguments = commandLineOf(relaunched->pid);
        ASSERT_EQ(arguments.size(), 2u);
        EXPECT_EQ(arguments[1], row.keyword);
        // The new thumbnail view clears the flag the request set.
        EXPECT_FALSE(ComIsCompactStarted());
        // Each run is recognised by its own trace: compaction puts a new file in place, and the
        // deletion leaves record 1 of the two equal pictures.
        if (row.command == ID_OPTIMIZE_COMPACT)
            EXPECT_NE(fileIdentity(database), before);
        else
            EXPECT_EQ(storedIds(), (std::vector<std::int64_t> { 1 }));
        EXPECT_TRUE(prompts().empty());
        // The relaunched viewer has no ChildProcess object, so it must be ended and reaped by its
        // process id. Left running, it would keep the next row's viewer from starting.
        endEveryViewer();
    }
}

TEST_F(ViewerProcessTest, failedRelaunchLeavesTheCompactFlagSetAndSaysNothing)
{
    // Installs a path where no program exists, so the relaunch fails after the first viewer has
    // agreed to end. No new thumbnail view then clears the compact flag, and it stays set.
    installViewer((sandboxDir() / "no-such-viewer").string());
    auto first = startViewer();
    const auto running = waitForViewer();
    ASSERT_TRUE(running);
    ASSERT_TRUE(PostMessage(running->viewerFrame, WM_COMMAND, ID_OPTIMIZE_COMPACT, 0));
    EXPECT_EQ(first->wait(), 0);
    EXPECT_TRUE(ComIsCompactStarted());
    EXPECT_FALSE(registeredViewer());
    EXPECT_TRUE(prompts().empty());
}

void removeDatabase(const std::filesystem::path& database)
{
    std::filesystem::remove(database);
}

// Leaves a file of 4096 bytes at the path that is not a database, unlike the missing file and the
// real database without its table.
void writeGarbage(const std::filesystem::path& database)
{
    writeFile(database, std::string(4096, 'x'));
}

void replaceByOtherTable(const std::filesystem::path& database)
{
    std::filesystem::remove(database);
    makeDatabaseWithoutPictureTable(database);
}

// Also when a maintenance run was asked for first: the run fails quietly or reports the
// failure, and what is at the database's path stays as it was.
TEST_F(ViewerProcessTest, unusableDatabaseShowsTheMessageAndEndsWithFailure)
{
    struct Row {
        const char* name;
        void (*spoil)(const std::filesystem::path& database);
        std::vector<std::string> arguments;
    };
    const Row rows[] = {
        { "database missing", removeDatabase, {} },
        { "not a database", writeGarbage, {} },
        { "no picture table", replaceByOtherTable, {} },
        { "database missing, compaction asked", removeDatabase, { "Compact" } },
        { "not a database, compaction asked", writeGarbage, { "Compact" } },
        { "no picture table, repeated images asked", replaceByOtherTable, { "Repeat" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The log is removed for each row so that the count of exactly one prompt covers this
        // row's viewer alone.
        std::filesystem::remove(m_promptLog);
        const auto database = freshDatabase();
        row.spoil(database);
        // Existence is compared as well as content, so a start that creates an empty file where
        // the database was missing is noticed.
        const bool existedBefore = std::filesystem::exists(database);
        const std::string bytesBefore = readFile(database);

        auto viewer = startViewer(row.arguments);
        // This viewer ends by itself, so the test waits for its exit code and not for windows.
        EXPECT_EQ(viewer->wait(), EXIT_DATABASE_FAILURE);

        const auto asked = prompts();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0]["kind"], "message box");
        EXPECT_EQ(asked[0]["caption"], "QEL");
        EXPECT_EQ(asked[0]["text"], "You have a problem in your DataBase");
        // The expected value combines the OK button (0), the error icon (0x10) and system-modal
        // (0x1000), as in 0x1010. Masking each part lets other bits be set without failing the
        // test.
        const unsigned flags = asked[0]["flags"];
        EXPECT_EQ(flags & 0xF, 0u) << "an OK button only";
        EXPECT_EQ(flags & 0xF0, 0x10u) << "the error icon";
        EXPECT_NE(flags & 0x1000, 0u) << "system-modal";
        EXPECT_EQ(std::filesystem::exists(database), existedBefore)
            << "the failed start changed what is at the database's path";
        EXPECT_EQ(readFile(database), bytesBefore);
    }
}

// A viewer in its maintenance runs holds the one-viewer lock before it has windows; a
// viewer that was killed leaves it abandoned, which must not keep the next one out.
TEST_F(ViewerProcessTest, oneViewerLockKeepsSecondStartsOutUntilItsHolderEnds)
{
    const auto database = installViewer();
    const std::string copied = pictureBytes(9, 3000);
    addPictures({ { .id = 1, .bytes = copied }, { .id = 2, .bytes = copied } });
    const auto before = fileIdentity(database);
    {
        // The test holds the viewer's named lock itself, to play a viewer that is still in its
        // maintenance runs and has no windows to find. The started viewer must then leave with
        // code 0 and not touch the database.
        const HANDLE lock = CreateMutex(nullptr, FALSE, "LumoraViewerInstance");
        ASSERT_NE(lock, nullptr);
        // A timeout of 0 takes the lock only if it is free now, so a viewer left over from earlier
        // fails the test here and does not stall it.
        ASSERT_EQ(WaitForSingleObject(lock, 0), WAIT_OBJECT_0);
        auto kept = startViewer({ "Compact", "Repeat" });
        EXPECT_EQ(kept->wait(), 0);
        EXPECT_EQ(fileIdentity(database), before);
        EXPECT_EQ(storedIds(), (std::vector<std::int64_t> { 1, 2 }));
        // Released before the handle is closed, so the next viewer finds the lock free; the
        // abandoned case is tested separately below.
        ReleaseMutex(lock);
        CloseHandle(lock);
    }

    auto killed = startViewer();
    const auto first = waitForViewer();
    ASSERT_TRUE(first);
    // Killing gives the viewer no chance to release the lock or to withdraw its windows, so the
    // wait below must also exclude its process id.
    killed->kill();
    auto next = startViewer({ "Repeat" });
    const auto second = waitForViewer(first->pid);
    ASSERT_TRUE(second) << "the lock of the killed viewer kept the next one out";
    // Record 2 is gone, so the next viewer not only opened its windows but also got the lock and
    // did its maintenance run.
    EXPECT_EQ(storedIds(), (std::vector<std::int64_t> { 1 }));
    endViewer();
    EXPECT_EQ(next->wait(), 0);
}

TEST_F(ViewerProcessTest, maintenanceAtStartShowsTheViewerWindowWhateverTheShowState)
{
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int showState;
        bool visible;
        bool minimised;
    };
    // A minimised window still counts as visible, hence true for both in the second row. The last
    // two rows use the same show states with a maintenance keyword, and the frame must then be
    // visible and not minimised.
    const Row rows[] = {
        { "started hidden", {}, SW_HIDE, false, false },
        { "started minimised", {}, SW_SHOWMINIMIZED, true, true },
        { "started hidden to compact", { "Compact" }, SW_HIDE, true, false },
        { "started minimised to delete repeated images", { "Repeat" }, SW_SHOWMINIMIZED, true,
            false },
    };
    installViewer();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto viewer = startViewer(
            row.arguments, { "LUMORA_SHOW_STATE=" + std::to_string(row.showState) });
        const auto running = waitForViewer();
        ASSERT_TRUE(running);
        EXPECT_EQ(bool(IsWindowVisible(running->viewerFrame)), row.visible);
        EXPECT_EQ(bool(IsIconic(running->viewerFrame)), row.minimised);
        endViewer();
        EXPECT_EQ(viewer->wait(), 0);
    }
}

TEST_F(ViewerProcessTest, exitOptionEndsTheRunningViewerAndFailsWhenNoneRuns)
{
    installViewer();
    // Runs first, while no viewer exists. The option must report that through its exit code and
    // must not start a viewer of its own, which the check for registered windows confirms.
    ChildProcess alone(builtFile("viewer").string(), { "--exit" },
        { "LUMORA_PROMPT_LOG=" + m_promptLog.string() });
    EXPECT_EQ(alone.wait(), EXIT_NO_RUNNING_VIEWER);
    EXPECT_FALSE(registeredViewer());

    auto viewer = startViewer();
    ASSERT_TRUE(waitForViewer());
    endViewer();
    EXPECT_EQ(viewer->wait(), 0);
    EXPECT_FALSE(registeredViewer());
}

// The pictures are for a person to look at: LUMORA_TEST_CAPTURE_DIR keeps them.
TEST_F(ViewerProcessTest, capturesTheViewerWindowsAndTheCompactionDialog)
{
    // The folder has to be replaced before startViewer, which passes it to the program, and
    // startupMark looks for the capture in the same place.
    if (const char* kept = std::getenv("LUMORA_TEST_CAPTURE_DIR"))
        m_captures = kept;
    const std::filesystem::path folder = m_captures;
    std::filesystem::create_directories(folder);
    installViewer();
    addPictures({ { .id = 1, .bytes = pictureBytes(1, 3000) } });

    auto viewer = startViewer({ "Compact" });
    ASSERT_TRUE(waitForViewer());
    for (const char* name :
        { "compact-repeated-images.png", "viewer-window.png", "thumbnail-window.png" }) {
        const auto path = folder / name;
        // waitForViewer returns once the viewer window's picture exists, but the thumbnail window
        // is captured after it, so its file may still be on the way.
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(path); })) << name;
        // The first eight bytes of a PNG file are its fixed signature, which shows that the file
        // under the final name really is a picture.
        EXPECT_EQ(readFile(path).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
    }
    endViewer();
    EXPECT_EQ(viewer->wait(), 0);
}

} // namespace

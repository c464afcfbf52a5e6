/*
 * Creates, queries and ends windows to check the directory that keeps their state, whose file
 * "windows.dir" lies in the private runtime folder. Most tests use a RecordingWindow on the test's
 * own thread; those about ownership and thread end add a second thread. Failures are checked in
 * pairs, the refused call first and GetLastError directly after it, since a later call could
 * replace the code. The last two tests write the directory file themselves before they create a
 * window.
 */
#include "platform/kernel/LastError.h"
#include "platform/kernel/UserPaths.h"
#include "platform/user/Messaging.h"
#include "platform/user/UserErrors.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/tests/TestWindows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

using namespace lumora::user;
using namespace lumora::user::testing;

namespace {

// Values a real window must not get, because Win32 calls give them a meaning of their own: 0 is no
// window, 0xFFFF is HWND_BROADCAST, and 0xFFFFFFFD to 0xFFFFFFFF are -3 to -1 as 32-bit numbers,
// among them HWND_TOPMOST and HWND_NOTOPMOST.
bool specialHandle(HWND hwnd)
{
    return hwnd == 0 || hwnd == 0xFFFF || hwnd >= 0xFFFFFFFDu;
}

// The file name is appended directly, so the folder text has to end with a separator.
std::string directoryPath()
{
    return *lumora::kernel::privateRuntimeDir() + "windows.dir";
}

} // namespace

TEST(WindowDirectory, handlesAreNonZeroUniqueAndNotReusedAfterDestroy)
{
    RecordingWindow handler;
    // Kept across all three rounds, so a handle from the first round that comes back in the third
    // fails the insert; 900 handles are compared in total.
    std::set<HWND> seen;
    std::vector<HWND> destroyed;
    for (int round = 0; round < 3; ++round) {
        std::vector<HWND> windows;
        for (int i = 0; i < 300; ++i) {
            HWND hwnd = createWindow(&handler, 0, 0);
            ASSERT_FALSE(specialHandle(hwnd)) << hwnd;
            ASSERT_TRUE(seen.insert(hwnd).second) << "handle " << hwnd << " given twice";
            windows.push_back(hwnd);
        }
        // The round's windows end before the next round starts, which gives the directory the
        // chance to hand out freed places again.
        for (HWND hwnd : windows)
            ASSERT_TRUE(DestroyWindow(hwnd));
        destroyed.insert(destroyed.end(), windows.begin(), windows.end());
    }
    // Checked after the last round, so that a newer window in a freed place cannot make an old
    // handle valid again.
    for (HWND hwnd : destroyed)
        EXPECT_FALSE(IsWindow(hwnd));
}

TEST(WindowDirectory, aFullDirectoryRefusesNewWindowsUntilOneEnds)
{
    RecordingWindow handler;
    std::vector<HWND> windows;
    for (;;) {
        HWND hwnd = createWindow(&handler, 0, 0);
        if (!hwnd)
            break;
        windows.push_back(hwnd);
        // Ends the loop if creation is never refused; the limit only has to lie above the 4096
        // windows expected below.
        ASSERT_LT(windows.size(), 10000u) << "the directory never fills";
    }
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_USER_HANDLES);
    EXPECT_EQ(windows.size(), 4096u);
    // A window from the middle, so the free place is neither the first nor the last. The new
    // window must fit there and still get a different handle.
    const HWND freed = windows[1234];
    ASSERT_TRUE(DestroyWindow(freed));
    HWND again = createWindow(&handler, 0, 0);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, freed);
    EXPECT_TRUE(IsWindow(windows.front()));
    EXPECT_FALSE(IsWindow(freed));
}

// One set of creation styles with the answers the three state queries must give for it.
struct StyleRow {
    const char* name;
    DWORD style;
    DWORD exStyle;
    bool visible;
    bool iconic;
    bool enabled;
};

// Lets a failed test print the row's name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const StyleRow& row)
{
    return out << row.name;
}

class WindowStyles : public ::testing::TestWithParam<StyleRow> { };

TEST_P(WindowStyles, queriesAnswerTheStateGivenAtCreation)
{
    const StyleRow& row = GetParam();
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, row.style, row.exStyle);
    ASSERT_NE(hwnd, 0u);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(IsWindowVisible(hwnd) != FALSE, row.visible);
    EXPECT_EQ(IsIconic(hwnd) != FALSE, row.iconic);
    EXPECT_EQ(IsWindowEnabled(hwnd) != FALSE, row.enabled);
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, &process), static_cast<DWORD>(thisThread()));
    EXPECT_EQ(process, static_cast<DWORD>(getpid()));
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. The "minimised" row shows that a minimised window still counts as visible.
INSTANTIATE_TEST_SUITE_P(Rows, WindowStyles,
    ::testing::Values(StyleRow { "hidden", 0, 0, false, false, true },
        StyleRow { "visible", WS_VISIBLE, 0, true, false, true },
        StyleRow { "minimised", WS_VISIBLE | WS_MINIMIZE, 0, true, true, true },
        StyleRow { "disabled", WS_VISIBLE | WS_DISABLED, 0, true, false, false },
        StyleRow { "topmost", WS_VISIBLE, WS_EX_TOPMOST, true, false, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowDirectory, aChildIsVisibleOnlyWhileItsParentIs)
{
    RecordingWindow handler;
    HWND hiddenFrame = createWindow(&handler, 0, 0);
    HWND shownFrame = createWindow(&handler, 0, WS_VISIBLE);
    // The child has WS_VISIBLE itself, so a negative answer can only come from its hidden parent.
    HWND underHidden = createWindow(&handler, hiddenFrame, WS_VISIBLE);
    HWND underShown = createWindow(&handler, shownFrame, WS_VISIBLE);
    EXPECT_EQ(GetParent(underHidden), hiddenFrame);
    EXPECT_EQ(GetParent(hiddenFrame), 0u);
    EXPECT_FALSE(IsWindowVisible(underHidden));
    EXPECT_TRUE(IsWindowVisible(underShown));
}

TEST(WindowDirectory, destroyEndsChildrenFirstAndTheHandleEverywhere)
{
    std::vector<std::string> ended;
    // The inner function outlives this call, so it copies `name`; `ended` is held by reference and
    // must outlive both handlers.
    auto recorder = [&ended](const char* name) {
        return [&ended, name](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
            if (message == WM_DESTROY)
                ended.push_back(name);
            return 0;
        };
    };
    RecordingWindow parentHandler(recorder("parent"));
    RecordingWindow childHandler(recorder("child"));
    HWND parent = createWindow(&parentHandler, 0, WS_VISIBLE);
    HWND child = createWindow(&childHandler, parent, WS_VISIBLE);
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_EQ(ended, (std::vector<std::string> { "child", "parent" }));
    for (HWND hwnd : { parent, child }) {
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        // An answer of 0 could also come from a window procedure, so only the error code proves
        // that the send failed.
        EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_FALSE(DestroyWindow(hwnd));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
}

TEST(WindowDirectory, aDestroyedParentLeavesNoParent)
{
    RecordingWindow handler;
    // The parent belongs to another thread, so it can end while the child, owned by this thread,
    // lives on. DestroyWindow on a parent of the same thread would end the child too.
    WindowThread other(handler, WS_VISIBLE);
    RecordingWindow childHandler;
    HWND child = createWindow(&childHandler, other.window(), WS_VISIBLE);
    ASSERT_EQ(GetParent(child), other.window());
    // Returns after the thread is joined, so the parent has ended before the queries below.
    other.stop();
    EXPECT_EQ(GetParent(child), 0u);
    // With the parent gone, only the child's own visible state counts.
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST(WindowDirectory, windowsEndWithTheirThreadWithoutMessages)
{
    RecordingWindow handler;
    HWND hwnd = 0;
    // The thread ends without calling DestroyWindow. Reading `hwnd` is sound after join(), which
    // orders the write before the read.
    std::thread owner([&] { hwnd = createWindow(&handler, 0, WS_VISIBLE); });
    owner.join();
    ASSERT_NE(hwnd, 0u);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(handler.received().empty());
}

TEST(WindowDirectory, onlyTheOwnerThreadDestroysAWindow)
{
    RecordingWindow handler;
    WindowThread other(handler);
    EXPECT_FALSE(DestroyWindow(other.window()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(IsWindow(other.window()));
}

TEST(WindowDirectory, createWindowRefusesBadArguments)
{
    // The cast selects the overload for handlers; a bare nullptr would fit the window procedure
    // overload just as well.
    EXPECT_EQ(createWindow(static_cast<WindowHandler*>(nullptr), 0, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    RecordingWindow handler;
    // A handle that was valid once, to show that an ended window is refused as a parent.
    HWND gone = createWindow(&handler, 0, 0);
    DestroyWindow(gone);
    EXPECT_EQ(createWindow(&handler, gone, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(WindowDirectory, aWindowThatRefusesWmCreateIsNotMade)
{
    RecordingWindow handler([](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        return message == WM_CREATE ? -1 : 0;
    });
    EXPECT_EQ(createWindow(&handler, 0, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(WindowDirectory, plainWindowProceduresAndDefaultClose)
{
    // Static because a window procedure without captures can reach no local variable. It is
    // cleared since it keeps its contents if the test runs again in the same process.
    static std::vector<UINT> seen;
    seen.clear();
    auto procedure = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        seen.push_back(message);
        return message == WM_USER ? 42 : DefWindowProc(hwnd, message, wParam, lParam);
    };
    // The plus sign turns the lambda into a plain function pointer, which selects the window
    // procedure overload.
    HWND hwnd = createWindow(+procedure, 0, 0);
    ASSERT_NE(hwnd, 0u);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 42);
    // The procedure passes WM_CLOSE to DefWindowProc, which destroys the window. That is why the
    // two end messages follow it in the list below.
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(seen, (std::vector<UINT> { WM_CREATE, WM_USER, WM_CLOSE, WM_DESTROY, WM_NCDESTROY }));
}

TEST(WindowDirectory, aFileOfAnotherLayoutIsSetUpAnew)
{
    lumora::testing::writeFile(directoryPath(), std::string(100, '\x7f'));
    // Only the owner may open the file, so its content and not its mode is what this test is
    // about.
    chmod(directoryPath().c_str(), 0600);
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, WS_VISIBLE);
    ASSERT_NE(hwnd, 0u);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // 4096 * 40 is 163840 bytes: the 100 bytes written above must have given way to a file with
    // room for all 4096 windows.
    EXPECT_GT(std::filesystem::file_size(directoryPath()), 4096u * 40u);
}

TEST(WindowDirectory, aFileOpenToOtherUsersIsRefused)
{
    lumora::testing::writeFile(directoryPath(), "");
    // Mode 0644 lets the group and others read the file, which is enough for a refusal.
    chmod(directoryPath().c_str(), 0644);
    RecordingWindow handler;
    EXPECT_EQ(createWindow(&handler, 0, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

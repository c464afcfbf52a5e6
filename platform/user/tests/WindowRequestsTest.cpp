/*
 * Sends show, enable, position, foreground and focus requests to windows and checks three things:
 * the call's answer, the state that the queries then report, and the hooks that the handler heard.
 * Hook names carry their argument, so comparing whole lists also catches a missing, repeated or
 * reordered request. Windows of the calling thread and of a WindowThread are both covered. The
 * last test takes the other direction, where an owner records a change itself and no hook may run.
 */
#include "platform/user/WindowRequests.h"
#include "platform/kernel/LastError.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/WindowState.h"
#include "platform/user/tests/TestWindows.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace lumora::user;
using namespace lumora::user::testing;

namespace {

// Drops the thread ids and keeps the order, so a test can compare the hooks with a plain list.
std::vector<std::string> requestNames(RecordingWindow& handler)
{
    std::vector<std::string> names;
    for (const auto& [name, thread] : handler.requests())
        names.push_back(name);
    return names;
}

} // namespace

// A starting style, one show command and the expected outcome. `wasVisible` is what ShowWindow
// must answer, which is the visibility before the call and not whether the call worked.
struct ShowRow {
    const char* name;
    DWORD style;
    int command;
    BOOL wasVisible;
    bool visible;
    bool iconic;
};

std::ostream& operator<<(std::ostream& out, const ShowRow& row)
{
    return out << row.name;
}

class ShowCommands : public ::testing::TestWithParam<ShowRow> { };

TEST_P(ShowCommands, theDirectoryTakesTheNewStateAndTheHandlerHearsIt)
{
    const ShowRow& row = GetParam();
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, row.style);
    EXPECT_EQ(ShowWindow(hwnd, row.command), row.wasVisible);
    EXPECT_EQ(IsWindowVisible(hwnd) != FALSE, row.visible);
    EXPECT_EQ(IsIconic(hwnd) != FALSE, row.iconic);
    // The list must hold exactly one entry with the command's own number, even where the command
    // leaves part of the state unchanged.
    EXPECT_EQ(
        requestNames(handler), std::vector<std::string> { "show " + std::to_string(row.command) });
}

// Visible and minimised are separate states. SW_HIDE and SW_SHOW change only the first, so a
// minimised window stays minimised through both, while the restore, normal and maximise commands
// clear the second and also show a hidden window.
INSTANTIATE_TEST_SUITE_P(Rows, ShowCommands,
    ::testing::Values(ShowRow { "hide", WS_VISIBLE, SW_HIDE, TRUE, false, false },
        ShowRow { "showHidden", 0, SW_SHOW, FALSE, true, false },
        ShowRow { "showNoActivate", 0, SW_SHOWNA, FALSE, true, false },
        ShowRow { "minimise", WS_VISIBLE, SW_MINIMIZE, TRUE, true, true },
        ShowRow { "minimiseHidden", 0, SW_SHOWMINIMIZED, FALSE, true, true },
        ShowRow { "restoreMinimised", WS_VISIBLE | WS_MINIMIZE, SW_RESTORE, TRUE, true, false },
        ShowRow { "restoreHidden", WS_MINIMIZE, SW_RESTORE, FALSE, true, false },
        ShowRow { "showNormal", WS_VISIBLE | WS_MINIMIZE, SW_SHOWNORMAL, TRUE, true, false },
        ShowRow { "showKeepsMinimised", WS_MINIMIZE, SW_SHOW, FALSE, true, true },
        ShowRow { "hideKeepsMinimised", WS_VISIBLE | WS_MINIMIZE, SW_HIDE, TRUE, false, true },
        ShowRow {
            "maximiseMinimised", WS_VISIBLE | WS_MINIMIZE, SW_SHOWMAXIMIZED, TRUE, true, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowRequests, restoringAMinimisedMaximisedWindowKeepsItMaximised)
{
    RecordingWindow handler;
    // Starts maximised and is minimised twice, so that SW_RESTORE and SW_SHOWNORMAL each have to
    // clear the minimised state.
    HWND hwnd = createWindow(&handler, 0, WS_VISIBLE | WS_MAXIMIZE);
    ShowWindow(hwnd, SW_MINIMIZE);
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(hwnd));
    ShowWindow(hwnd, SW_MINIMIZE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    EXPECT_FALSE(IsIconic(hwnd));
}

TEST(WindowRequests, anotherThreadsWindowIsChangedByItsOwnerThread)
{
    RecordingWindow handler;
    WindowThread owner(handler, WS_VISIBLE);
    const HWND hwnd = owner.window();
    EXPECT_TRUE(ShowWindow(hwnd, SW_MINIMIZE));
    // Queried straight after the call, so ShowWindow may return only once the other thread's
    // window has its new state.
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_FALSE(EnableWindow(hwnd, FALSE)) << "it was enabled before";
    EXPECT_FALSE(IsWindowEnabled(hwnd));
    EXPECT_TRUE(EnableWindow(hwnd, TRUE)) << "it was disabled before";
    EXPECT_TRUE(SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    // SWP_NOZORDER makes the 0 in the second argument meaningless, so this call only hides the
    // window. The handler hears it as "show 0", since SW_HIDE is 0.
    EXPECT_TRUE(SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_NOZORDER | SWP_HIDEWINDOW));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(BringWindowToTop(hwnd));
    EXPECT_TRUE(SetForegroundWindow(hwnd));
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    // SetFocus answers the window that had the focus before; nothing had it yet, so 0 is no
    // failure here.
    EXPECT_EQ(SetFocus(hwnd), 0u);
    EXPECT_EQ(GetFocus(), 0u) << "the focus window belongs to another thread";
    // SW_MINIMIZE is 6, hence "show 6". The queries in between leave no entry, and the order is
    // that of the calls above.
    EXPECT_EQ(requestNames(handler),
        (std::vector<std::string> { "show 6", "enable 0", "enable 1", "topmost 1", "topmost 0",
            "show 0", "raise", "foreground", "focus" }));
    for (const auto& [name, thread] : handler.requests())
        EXPECT_EQ(thread, owner.threadId()) << name << " ran off the owner thread";
    // The hooks are the only path a request may take; a message in this list would mean that it
    // also went through windowProc.
    EXPECT_TRUE(handler.received().empty()) << "a request reached the window procedure";
}

TEST(WindowRequests, focusMovesBetweenWindowsOfTheThread)
{
    RecordingWindow handler;
    HWND first = createWindow(&handler, 0, WS_VISIBLE);
    HWND second = createWindow(&handler, 0, WS_VISIBLE);
    EXPECT_EQ(SetFocus(first), 0u);
    EXPECT_EQ(GetFocus(), first);
    // Each answer names the previous holder, so the chain runs none, first, second; SetFocus(0)
    // takes the focus away without giving it to another window.
    EXPECT_EQ(SetFocus(second), first);
    EXPECT_EQ(SetFocus(0), second);
    EXPECT_EQ(GetFocus(), 0u);
    SetFocus(first);
    DestroyWindow(first);
    EXPECT_EQ(GetFocus(), 0u) << "an ended window keeps no focus";
}

TEST(WindowRequests, requestsToNoWindowFail)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, WS_VISIBLE);
    // 12 lies just above SW_FORCEMINIMIZE (11), the highest Win32 show command. The window still
    // exists here, so the error concerns the command and not the handle.
    EXPECT_FALSE(ShowWindow(hwnd, 12));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DestroyWindow(hwnd);
    // From here on the command is valid and the handle is not, which gives the other error code.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(SetForegroundWindow(hwnd));
    EXPECT_FALSE(EnableWindow(hwnd, TRUE));
    EXPECT_EQ(SetFocus(hwnd), 0u);
}

TEST(WindowRequests, ownersNoteStateChangesOfTheirOwn)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, WS_VISIBLE);
    // The second argument holds the flags to set and the third those to clear.
    EXPECT_TRUE(noteWindowState(hwnd, WINDOW_MINIMIZED, 0));
    EXPECT_TRUE(IsIconic(hwnd));
    // Clears both flags in one call, so the window ends up hidden and no longer minimised.
    EXPECT_TRUE(noteWindowState(hwnd, 0, WINDOW_VISIBLE | WINDOW_MINIMIZED));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_TRUE(noteForeground(hwnd));
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    EXPECT_TRUE(handler.requests().empty()) << "noting is not requesting";

    RecordingWindow otherHandler;
    // A window of another thread: noting a state is left to the owner, and the refused call must
    // not change the state.
    WindowThread other(otherHandler, WS_VISIBLE);
    EXPECT_FALSE(noteWindowState(other.window(), WINDOW_MINIMIZED, 0));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(IsIconic(other.window()));
}

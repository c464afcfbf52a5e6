/*
 * Pins down what GetMessage and PeekMessage return and in which order: posted messages first, then
 * the quit request, with timers after posts. Sent messages are handled inside the wait and not
 * returned. Two helpers drive most tests: loopUntil waits and dispatches, while takeAll empties
 * the queue without dispatching, so the window's handler sees nothing. Further tests cover
 * filters, the thread that may use a window or timer, and what is left after a window is
 * destroyed.
 */
#include "platform/user/MessageLoop.h"
#include "platform/kernel/LastError.h"
#include "platform/user/Messaging.h"
#include "platform/user/Timers.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/tests/TestWindows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace lumora::user;
using namespace lumora::user::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Takes messages with GetMessage until `enough` says so or the deadline passes; each is
// dispatched and handed to `look`.
bool loopUntil(const std::function<bool()>& enough, const std::function<void(const MSG&)>& look,
    std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = Clock::now() + timeout;
    MSG message;
    while (!enough()) {
        // The deadline is looked at only between messages, because GetMessage blocks. A caller
        // needs something that keeps messages coming, such as a running timer.
        if (Clock::now() > deadline)
            return false;
        // Covers both 0 for the quit request and -1 for an error; a test for 0 alone would go on
        // with a message that was not filled in.
        if (GetMessage(&message, 0, 0, 0) <= 0)
            return false;
        // Called before the dispatch, so `look` also sees timer messages that go to a procedure
        // and not to the window.
        look(message);
        DispatchMessage(&message);
    }
    return true;
}

// With minimum and maximum both 0 there is no range filter. A quit request is taken like any other
// message and appears in the list as WM_QUIT.
std::vector<UINT> takeAll(HWND filter = 0, UINT minimum = 0, UINT maximum = 0)
{
    std::vector<UINT> taken;
    MSG message;
    while (PeekMessage(&message, filter, minimum, maximum, PM_REMOVE))
        taken.push_back(message.message);
    return taken;
}

} // namespace

TEST(MessageLoop, postedMessagesComeInOrderAndTheQuitRequestAfterThem)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    PostMessage(hwnd, WM_APP + 1, 0, 0);
    // Posted between two messages but expected after both: the quit request waits until the posted
    // messages have been taken.
    PostQuitMessage(3);
    PostMessage(hwnd, WM_APP + 2, 0, 0);
    MSG message;
    ASSERT_EQ(GetMessage(&message, 0, 0, 0), 1);
    EXPECT_EQ(message.message, WM_APP + 1u);
    EXPECT_EQ(message.hwnd, hwnd);
    ASSERT_EQ(GetMessage(&message, 0, 0, 0), 1);
    EXPECT_EQ(message.message, WM_APP + 2u);
    ASSERT_EQ(GetMessage(&message, 0, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE)) << "the quit request is taken once";
}

TEST(MessageLoop, getMessageHandlesSentMessagesWhileItWaits)
{
    RecordingWindow handler(
        [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT { return message == WM_APP ? 9 : 0; });
    HWND hwnd = createWindow(&handler, 0, 0);
    const DWORD me = static_cast<DWORD>(thisThread());
    // The worker can post WM_QUIT only after its send was answered. GetMessage must therefore
    // handle the send within the same call and go on waiting, and its first return is the 0 for
    // quit.
    auto sender = std::async(std::launch::async, [hwnd, me] {
        LRESULT answer = SendMessage(hwnd, WM_APP, 0, 0);
        PostThreadMessage(me, WM_QUIT, 4, 0);
        return answer;
    });
    MSG message;
    EXPECT_EQ(GetMessage(&message, 0, 0, 0), 0) << "the sent message was returned, not handled";
    EXPECT_EQ(message.wParam, 4u);
    EXPECT_EQ(sender.get(), 9);
    ASSERT_EQ(handler.received().size(), 1u);
    EXPECT_EQ(handler.received()[0].thread, thisThread());
}

TEST(MessageLoop, peekMessageLooksWithoutWaiting)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    MSG message;
    EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    PostMessage(hwnd, WM_APP, 1, 2);
    // PM_NOREMOVE leaves the message in the queue, so the next call finds it again and only the
    // third finds nothing.
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.lParam, 2);
    EXPECT_FALSE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
}

TEST(MessageLoop, filtersChooseByWindowAndRangeAndQuitPassesAll)
{
    RecordingWindow handler;
    HWND first = createWindow(&handler, 0, 0);
    HWND second = createWindow(&handler, 0, 0);
    PostMessage(first, WM_APP + 1, 0, 0);
    PostMessage(second, WM_APP + 2, 0, 0);
    PostMessage(0, WM_APP + 3, 0, 0);
    PostMessage(first, WM_USER + 4, 0, 0);
    // Each call removes what it matches, so the order of these checks matters. The second window
    // takes WM_APP + 2, the special handle takes the message posted without a window, and the
    // range takes WM_USER + 4, which leaves WM_APP + 1 for the unfiltered call.
    EXPECT_EQ(takeAll(second), std::vector<UINT> { WM_APP + 2 });
    EXPECT_EQ(takeAll(HWND(0xFFFFFFFFu)), std::vector<UINT> { WM_APP + 3 });
    EXPECT_EQ(takeAll(0, WM_USER, WM_USER + 10), std::vector<UINT> { WM_USER + 4 });
    EXPECT_EQ(takeAll(), std::vector<UINT> { WM_APP + 1 });
    PostQuitMessage(0);
    // Neither the window nor the range matches, yet the quit request comes through; a loop that
    // filters could otherwise never end.
    EXPECT_EQ(takeAll(second, WM_USER, WM_USER), std::vector<UINT> { WM_QUIT });
}

TEST(MessageLoop, aFilterWindowOfAnotherThreadIsAnError)
{
    RecordingWindow handler;
    WindowThread other(handler);
    MSG message;
    // GetMessage has -1 to report the error, while PeekMessage returns the same FALSE as for an
    // empty queue.
    EXPECT_EQ(GetMessage(&message, other.window(), 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PeekMessage(&message, other.window(), 0, 0, PM_REMOVE));
    EXPECT_EQ(GetMessage(nullptr, 0, 0, 0), -1);
}

TEST(MessageLoop, timersFireUntilKilled)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    ASSERT_EQ(SetTimer(hwnd, 7, 20, nullptr), 7u);
    int fired = 0;
    ASSERT_TRUE(loopUntil([&] { return fired == 3; },
        [&](const MSG& message) {
            if (message.message == WM_TIMER && message.wParam == 7)
                ++fired;
        }));
    ASSERT_TRUE(KillTimer(hwnd, 7));
    // A slower timer as the clock: several periods of the killed one pass.
    SetTimer(hwnd, 8, 60, nullptr);
    int ticks = 0;
    int lateFirings = 0;
    ASSERT_TRUE(loopUntil([&] { return ticks == 3; },
        [&](const MSG& message) {
            if (message.message == WM_TIMER)
                message.wParam == 8 ? ++ticks : ++lateFirings;
        }));
    EXPECT_EQ(lateFirings, 0);
    EXPECT_FALSE(KillTimer(hwnd, 7));
    // Three firings of each timer were dispatched, 3 + 3 = 6, so none was handed out twice or went
    // past the window.
    EXPECT_EQ(handler.count(WM_TIMER), 6u);
}

TEST(MessageLoop, aBusyLoopGetsOneTimerMessageNotABacklog)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    SetTimer(hwnd, 1, 100, nullptr);
    // The loop is busy elsewhere for several periods.
    std::this_thread::sleep_for(450ms);
    EXPECT_EQ(takeAll(), std::vector<UINT> { WM_TIMER });
}

TEST(MessageLoop, timersComeAfterPostedMessages)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    SetTimer(hwnd, 1, 10, nullptr);
    MSG message;
    // Waits until the timer is due but leaves its message in place, so the post below is truly the
    // later of the two and still has to come first.
    ASSERT_TRUE(lumora::testing::waitFor(
        [&] { return PeekMessage(&message, 0, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE; }));
    PostMessage(hwnd, WM_APP, 0, 0);
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_APP);
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_TIMER);
}

TEST(MessageLoop, timersBelongToTheWindowsThread)
{
    RecordingWindow handler;
    WindowThread other(handler);
    EXPECT_EQ(SetTimer(other.window(), 1, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // This value has the form of a handle, generation 4 and slot 0x321, but names no window. The
    // error therefore differs from that for a live window of another thread.
    EXPECT_EQ(SetTimer(0x4321, 1, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(MessageLoop, threadTimersGetTheirOwnIdsAndCanBeRestarted)
{
    const UINT_PTR first = SetTimer(0, 0, 10000, nullptr);
    const UINT_PTR second = SetTimer(0, 0, 10000, nullptr);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, first);
    // Without a window, a known id restarts that timer with the new period: 10 ms instead of 10 s,
    // so the loop below ends soon and gets `first`, not `second`.
    EXPECT_EQ(SetTimer(0, first, 10, nullptr), first)
        << "an id of a running thread timer restarts it";
    MSG message {};
    ASSERT_TRUE(loopUntil(
        [&] { return message.message == WM_TIMER; }, [&](const MSG& taken) { message = taken; }));
    EXPECT_EQ(message.hwnd, 0u);
    EXPECT_EQ(message.wParam, first);
    EXPECT_TRUE(KillTimer(0, first));
    EXPECT_TRUE(KillTimer(0, second));
}

namespace {
// Filled by a plain function, which can't capture a test's variables, so it lives outside the test
// and must be cleared before use.
std::vector<std::pair<HWND, UINT_PTR>> procedureCalls;
void timerProcedure(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    procedureCalls.emplace_back(hwnd, id);
}
void neverCalled(HWND, UINT, UINT_PTR, DWORD)
{
    ADD_FAILURE() << "a procedure named by a posted message was called";
}
} // namespace

TEST(MessageLoop, dispatchCallsOnlyTimerProceduresThatSetTimerRegistered)
{
    procedureCalls.clear();
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    SetTimer(hwnd, 5, 10, &timerProcedure);
    ASSERT_TRUE(loopUntil([&] { return !procedureCalls.empty(); }, [](const MSG&) {}));
    EXPECT_EQ(procedureCalls[0], std::make_pair(hwnd, UINT_PTR(5)));
    EXPECT_EQ(handler.count(WM_TIMER), 0u) << "the procedure replaces the window";
    // The timer goes first, so that id 5 has no registered procedure when the forged messages are
    // dispatched and no real firing adds to the count.
    KillTimer(hwnd, 5);
    const LPARAM forged = static_cast<LPARAM>(reinterpret_cast<std::intptr_t>(&neverCalled));
    // The lParam holds a real function address, but anyone can post one, so dispatch must not call
    // it. The message with a window goes to that window; the one without reaches no handler, which
    // leaves a count of 1.
    PostMessage(hwnd, WM_TIMER, 5, forged);
    PostMessage(0, WM_TIMER, 6, forged);
    MSG message;
    while (PeekMessage(&message, 0, 0, 0, PM_REMOVE))
        DispatchMessage(&message);
    EXPECT_EQ(handler.count(WM_TIMER), 1u) << "a forged timer message goes to the window";
}

TEST(MessageLoop, aDestroyedWindowLeavesNoMessagesOrTimers)
{
    RecordingWindow handler;
    HWND doomed = createWindow(&handler, 0, 0);
    HWND kept = createWindow(&handler, 0, 0);
    PostMessage(doomed, WM_APP, 0, 0);
    PostMessage(kept, WM_APP + 1, 0, 0);
    SetTimer(doomed, 1, 10, nullptr);
    DestroyWindow(doomed);
    EXPECT_EQ(takeAll(), std::vector<UINT> { WM_APP + 1 });
    // Destroying the window has already removed its timer, so there is nothing left to kill.
    EXPECT_FALSE(KillTimer(doomed, 1));
}

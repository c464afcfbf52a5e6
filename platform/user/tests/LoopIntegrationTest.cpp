#include "platform/user/LoopIntegration.h"
#include "platform/user/MessageLoop.h"
#include "platform/user/Messaging.h"
#include "platform/user/Timers.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/tests/TestWindows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <poll.h>

using namespace lumora::user;
using namespace lumora::user::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Only looks and takes nothing from the queue, so a check doesn't change what the next pass finds.
// A timeout of 0 asks about this moment.
bool readable(int fd, int timeoutMs)
{
    pollfd watched { fd, POLLIN, 0 };
    return poll(&watched, 1, timeoutMs) == 1 && (watched.revents & POLLIN);
}

// Plays a GUI toolkit's loop: sleeps in poll() on the queue's descriptor and pumps when it
// fires, until `done` holds or the deadline passes.
bool guiLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s)
{
    const int fd = messageQueueFd();
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        // Worked out anew on each turn, so that frequent wake-ups can't stretch the total time.
        // Less than one millisecond left is cut to 0 and counts as expired.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms)
            return false;
        if (readable(fd, static_cast<int>(left.count())))
            pumpPending();
    }
    return true;
}

} // namespace

TEST(LoopIntegration, aPollLoopOnTheQueueDescriptorGetsPostsSendsAndTimers)
{
    RecordingWindow handler([](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        return message == WM_APP + 2 ? static_cast<LRESULT>(wParam * 3) : 0;
    });
    HWND hwnd = createWindow(&handler, 0, 0);
    ASSERT_GE(messageQueueFd(), 0);
    EXPECT_FALSE(readable(messageQueueFd(), 0)) << "an idle queue wakes nobody";
    // SendMessage blocks the worker until this thread pumps, so its result may be fetched only
    // after the loop below. The handler answers 14 * 3 = 42.
    auto worker = std::async(std::launch::async, [hwnd] {
        PostMessage(hwnd, WM_APP + 1, 0, 0);
        return SendMessage(hwnd, WM_APP + 2, 14, 0);
    });
    SetTimer(hwnd, 3, 30, nullptr);
    ASSERT_TRUE(guiLoopUntil([&] {
        return handler.count(WM_APP + 1) == 1 && handler.count(WM_APP + 2) == 1
            && handler.count(WM_TIMER) >= 1;
    }));
    EXPECT_EQ(worker.get(), 42);
    for (const Received& one : handler.received())
        EXPECT_EQ(one.thread, thisThread());
    // The timer could make the descriptor readable again at any moment. It is stopped first, and
    // one more pass clears a firing already due.
    KillTimer(hwnd, 3);
    pumpPending();
    EXPECT_FALSE(readable(messageQueueFd(), 0))
        << "the descriptor stays readable after a full pass";
}

TEST(LoopIntegration, aPassDispatchesWhatWasQueuedAndLeavesNewPostsReadable)
{
    int handled = 0;
    HWND hwnd = 0;
    // The first message handled posts three more. A pass that also took these would never end for
    // a handler that keeps posting, so the first pass must stop at 5 and the second reach 5 + 3 =
    // 8.
    RecordingWindow handler([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_APP && ++handled == 1)
            for (int i = 0; i < 3; ++i)
                PostMessage(hwnd, WM_APP, 0, 0);
        return 0;
    });
    hwnd = createWindow(&handler, 0, 0);
    for (int i = 0; i < 5; ++i)
        PostMessage(hwnd, WM_APP, 0, 0);
    pumpPending();
    EXPECT_EQ(handled, 5);
    EXPECT_TRUE(readable(messageQueueFd(), 0)) << "the posts made meanwhile wait unseen";
    pumpPending();
    EXPECT_EQ(handled, 8);
}

TEST(LoopIntegration, aPassEndsAtTheQuitRequest)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    PostMessage(hwnd, WM_APP, 0, 0);
    PostQuitMessage(6);
    PumpResult pass = pumpPending();
    EXPECT_TRUE(pass.quit);
    EXPECT_EQ(pass.exitCode, 6);
    EXPECT_EQ(handler.count(WM_APP), 1u);
    // The quit request is used up by the pass that reports it, so a later loop on this thread
    // doesn't end at once.
    EXPECT_FALSE(pumpPending().quit);
}

TEST(LoopIntegration, preTranslateTakesMessagesBeforeTheirWindow)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    PostMessage(hwnd, WM_KEYDOWN, 'S', 0);
    PostMessage(hwnd, WM_APP, 0, 0);
    std::vector<UINT> seen;
    pumpPending([&](MSG& message) {
        seen.push_back(message.message);
        // Returning true takes the message away from its window, so the handler sees only WM_APP
        // although the filter saw both.
        return message.message == WM_KEYDOWN;
    });
    EXPECT_EQ(seen, (std::vector<UINT> { WM_KEYDOWN, WM_APP }));
    EXPECT_EQ(handler.messages(), std::vector<UINT> { WM_APP });
}

TEST(LoopIntegration, getMessageOnAGuiThreadWaitsThroughTheHooks)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    int foreignPasses = 0;
    int waits = 0;
    std::future<BOOL> poster;
    // The first hook lets the GUI run its own events; the second sleeps on the descriptor until it
    // fires or the time is up. A negative timeout means no limit, which is cut to 10 s here.
    setThreadLoopHooks({ [&] { ++foreignPasses; },
        [&](int fd, int timeoutMs) {
            // The message arrives only once GetMessage idles in the GUI.
            if (++waits == 1)
                poster = std::async(
                    std::launch::async, [hwnd] { return PostMessage(hwnd, WM_APP, 0, 0); });
            readable(fd, timeoutMs < 0 ? 10000 : timeoutMs);
        } });
    MSG message;
    ASSERT_EQ(GetMessage(&message, 0, 0, 0), 1);
    EXPECT_EQ(message.message, WM_APP);
    EXPECT_TRUE(poster.get());
    EXPECT_GE(waits, 1);
    EXPECT_GE(foreignPasses, 2) << "the GUI ran its events before and after the wait";
    const int before = foreignPasses;
    PeekMessage(&message, 0, 0, 0, PM_REMOVE);
    EXPECT_EQ(foreignPasses, before + 1) << "PeekMessage lets the GUI run its events";
    // The hooks hold references to this test's local variables and belong to the thread, so they
    // must be gone before the function returns.
    setThreadLoopHooks({});
}

TEST(LoopIntegration, aModalLoopInsideAHandlerKeepsDispatching)
{
    constexpr UINT OPEN_MODAL = WM_APP + 1;
    constexpr UINT FROM_WORKER = WM_APP + 2;
    bool modalSawWorker = false;
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    std::future<LRESULT> worker;
    handler.setAnswer([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == OPEN_MODAL) {
            worker = std::async(std::launch::async, [hwnd] {
                PostMessage(hwnd, FROM_WORKER, 0, 0);
                return SendMessage(hwnd, FROM_WORKER, 1, 0);
            });
            // Runs a second loop inside the handler. The worker's post and send make two messages,
            // and its send can be answered only from this inner loop, since the outer one is held
            // up until the handler returns.
            modalSawWorker = guiLoopUntil([&] { return handler.count(FROM_WORKER) == 2; });
        }
        return message == FROM_WORKER ? 5 : 0;
    });
    PostMessage(hwnd, OPEN_MODAL, 0, 0);
    ASSERT_TRUE(guiLoopUntil([&] { return handler.count(OPEN_MODAL) == 1 && worker.valid(); }));
    EXPECT_TRUE(modalSawWorker);
    EXPECT_EQ(worker.get(), 5);
}

/*
 * Exercises posted and sent window messages within one thread and between threads. A
 * RecordingWindow logs what reaches it and computes the reply, while a WindowThread gives its
 * window an owner that runs a message loop. Where a test creates the window itself, the test
 * thread is the owner, and messages reach the handler only when that thread sends, peeks or gets.
 * Handlers are held at known points with latches, promises and atomics, so that the busy, hung or
 * ending owner under test is set up on purpose rather than by luck.
 */
#include "platform/user/Messaging.h"
#include "platform/kernel/LastError.h"
#include "platform/user/MessageLoop.h"
#include "platform/user/UserErrors.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/tests/TestWindows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <ostream>

using namespace lumora::user;
using namespace lumora::user::testing;
using namespace std::chrono_literals;
using lumora::testing::waitFor;
using Clock = std::chrono::steady_clock;

namespace {

constexpr UINT ECHO = WM_USER + 1;

// Adding in the unsigned WPARAM type makes overflow wrap instead of being undefined. For the row
// with -3 and 0x8001 (-32767 as a SHORT) the reply is -32770.
LRESULT echoSum(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == ECHO ? static_cast<LRESULT>(wParam + static_cast<WPARAM>(lParam)) : 0;
}

std::chrono::milliseconds elapsedSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

} // namespace

struct ValueRow {
    const char* name;
    WPARAM wParam;
    LPARAM lParam;
};

// GoogleTest prints a parameter through this operator, so a failing row shows its name instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const ValueRow& row)
{
    return out << row.name;
}

// The rows the system relies on: sign-extended 16-bit numbers, full-width values.
const ValueRow valueRows[] = {
    { "zero", 0, 0 },
    { "small", 5, 7 },
    { "signExtended16Bit", static_cast<WPARAM>(static_cast<LPARAM>(SHORT(-3))),
        static_cast<LPARAM>(static_cast<SHORT>(0x8001)) },
    { "negative32Bit", static_cast<WPARAM>(static_cast<LPARAM>(-1)), -5 },
    { "allBits", ~WPARAM(0), std::numeric_limits<LPARAM>::min() },
};

class ThreadValues : public ::testing::TestWithParam<ValueRow> { };

TEST_P(ThreadValues, postAndSendCarryValuesIntactToTheOwnerThread)
{
    const ValueRow& row = GetParam();
    // The handler is declared before its thread, so the thread is joined first on the way out and
    // never calls a destroyed handler.
    RecordingWindow handler(echoSum);
    WindowThread owner(handler);
    ASSERT_TRUE(PostMessage(owner.window(), WM_APP + 1, row.wParam, row.lParam));
    EXPECT_EQ(SendMessage(owner.window(), ECHO, row.wParam, row.lParam),
        static_cast<LRESULT>(row.wParam + static_cast<WPARAM>(row.lParam)));
    // The reply to the send does not show that the earlier post was handled too, so wait for both.
    // The checks below hold for either order of arrival.
    ASSERT_TRUE(waitFor([&] { return handler.received().size() == 2; }));
    for (const Received& one : handler.received()) {
        EXPECT_EQ(one.wParam, row.wParam);
        EXPECT_EQ(one.lParam, row.lParam);
        EXPECT_EQ(one.thread, owner.threadId());
    }
}

// The row name becomes part of the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ThreadValues, ::testing::ValuesIn(valueRows),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Messaging, sendOnTheOwnerThreadIsADirectCall)
{
    RecordingWindow handler(echoSum);
    HWND hwnd = createWindow(&handler, 0, 0);
    // No message loop runs on this thread: a queued send would never come back.
    EXPECT_EQ(SendMessage(hwnd, ECHO, 40, 2), 42);
    DWORD_PTR result = 0;
    // A timeout of 0 still succeeds, because the handler runs inside the call and there is nothing
    // to wait for.
    EXPECT_TRUE(SendMessageTimeout(hwnd, ECHO, 1, 2, SMTO_BLOCK, 0, &result));
    EXPECT_EQ(result, 3u);
}

TEST(Messaging, twoThreadsSendingToEachOtherAtOnceDoNotDeadlock)
{
    constexpr UINT GO = WM_APP + 1;
    constexpr UINT PING = WM_APP + 2;
    // Neither handler sends before both are inside GO, so each PING meets an owner that is itself
    // busy in a handler. It can be answered only if a thread waiting for its own reply keeps
    // serving incoming sends.
    std::latch bothInside(2);
    std::atomic<HWND> windowA { 0 };
    std::atomic<HWND> windowB { 0 };
    std::atomic<int> answered { 0 };
    // The parameter is a reference, so the returned lambda refers to windowA or windowB itself and
    // sees the handle stored later.
    auto behaviour = [&](std::atomic<HWND>& other) {
        return [&](HWND, UINT message, WPARAM, LPARAM lParam) -> LRESULT {
            if (message == PING)
                return lParam * 2;
            if (message != GO)
                return 0;
            bothInside.arrive_and_wait();
            DWORD_PTR result = 0;
            // Bounded, so that a deadlock fails the test instead of hanging it.
            if (SendMessageTimeout(other, PING, 0, 21, SMTO_NORMAL, 10000, &result) && result == 42)
                ++answered;
            return 0;
        };
    };
    RecordingWindow handlerA(behaviour(windowB));
    RecordingWindow handlerB(behaviour(windowA));
    WindowThread threadA(handlerA);
    WindowThread threadB(handlerB);
    // Both handles are stored before the first GO is posted, as the handlers read the other
    // window's handle when GO arrives.
    windowA = threadA.window();
    windowB = threadB.window();
    PostMessage(windowA, GO, 0, 0);
    PostMessage(windowB, GO, 0, 0);
    // The wait of 15 s is longer than the 10 s limit of the sends, so a deadlock has already
    // turned into two failed sends when it ends.
    EXPECT_TRUE(waitFor([&] { return answered == 2; }, 15s));
}

TEST(Messaging, aWaitingSenderHandlesSentMessagesButNotPostedOnes)
{
    constexpr UINT CALL_BACK = WM_APP + 1;
    constexpr UINT POSTED = WM_APP + 2;
    constexpr UINT SENT = WM_APP + 3;
    RecordingWindow mine;
    HWND myWindow = createWindow(&mine, 0, 0);
    RecordingWindow other([myWindow](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == CALL_BACK) {
            // Posting before sending puts POSTED in the queue by the time SENT is handled. Had the
            // waiting sender dispatched posts as well, POSTED would show up in the log of mine.
            PostMessage(myWindow, POSTED, 0, 0);
            return SendMessage(myWindow, SENT, 0, 0) + 1;
        }
        return 0;
    });
    mine.setAnswer(
        [](HWND, UINT message, WPARAM, LPARAM) -> LRESULT { return message == SENT ? 10 : 0; });
    WindowThread owner(other);
    // The nested SENT is answered with 10 on this thread while it waits here, and the other
    // handler adds 1, giving 11.
    EXPECT_EQ(SendMessage(owner.window(), CALL_BACK, 0, 0), 11);
    ASSERT_EQ(mine.messages(), std::vector<UINT> { SENT });
    EXPECT_EQ(mine.received()[0].thread, thisThread());
    MSG message;
    // The post is still queued and comes out only now, when this thread asks for it.
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, POSTED);
}

TEST(Messaging, smtoBlockLeavesIncomingSendsWaiting)
{
    constexpr UINT CALL_BACK = WM_APP + 1;
    constexpr UINT INNER = WM_APP + 2;
    RecordingWindow mine;
    HWND myWindow = createWindow(&mine, 0, 0);
    std::atomic<DWORD> innerError { 0 };
    RecordingWindow other([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != CALL_BACK)
            return 0;
        DWORD_PTR ignored = 0;
        // This send cannot be answered while the outer sender blocks, so it runs out after 200 ms.
        // The outer limit of 10 s leaves ample room for the 5 to come back afterwards.
        if (!SendMessageTimeout(myWindow, INNER, 0, 0, SMTO_NORMAL, 200, &ignored))
            innerError = GetLastError();
        return 5;
    });
    WindowThread owner(other);
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeout(owner.window(), CALL_BACK, 0, 0, SMTO_BLOCK, 10000, &result));
    EXPECT_EQ(result, 5u);
    EXPECT_EQ(innerError.load(), ERROR_TIMEOUT);
    EXPECT_TRUE(mine.received().empty()) << "a blocked sender handled a sent message";
    MSG message;
    PeekMessage(&message, 0, 0, 0, PM_NOREMOVE); // handles the abandoned send now
    // Timing out did not withdraw the inner send: its handler still runs once the owner looks at
    // its queue.
    EXPECT_EQ(mine.messages(), std::vector<UINT> { INNER });
}

TEST(Messaging, sendTimeoutGivesUpOnABusyOwnerAndLateAnswersAreDropped)
{
    std::promise<void> release;
    // A shared_future can be copied into the handler, and once the promise is set each later wait
    // returns at once.
    std::shared_future<void> released = release.get_future().share();
    RecordingWindow handler([released](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_APP)
            released.wait();
        // The late answer is -1 so that it cannot be mistaken for the 5 expected from the next
        // send.
        return message == WM_APP ? LRESULT(-1) : echoSum(hwnd, message, wParam, lParam);
    });
    WindowThread owner(handler);
    // A value no handler returns here, to show that a failed send leaves the result untouched.
    DWORD_PTR result = 77;
    const auto start = Clock::now();
    EXPECT_FALSE(SendMessageTimeout(owner.window(), WM_APP, 0, 0, SMTO_NORMAL, 300, &result));
    const auto waited = elapsedSince(start);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_EQ(result, 77u) << "a failed send wrote a result";
    EXPECT_GE(waited, 290ms);
    EXPECT_LT(waited, 3s);
    // The owner must be let go first, since the plain SendMessage below has no time limit and
    // would wait for it.
    release.set_value();
    EXPECT_EQ(SendMessage(owner.window(), ECHO, 2, 3), 5) << "the late answer was taken";
}

TEST(Messaging, abortIfHungAnswersAtOnceOnceTheOwnerIsHung)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> stuck { false };
    RecordingWindow handler([&stuck, released](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_APP) {
            stuck = true;
            released.wait();
        }
        return 0;
    });
    WindowThread owner(handler);
    PostMessage(owner.window(), WM_APP, 0, 0);
    // Once stuck is set the first message has left the queue, so the next post is the one left
    // waiting.
    ASSERT_TRUE(waitFor([&] { return stuck.load(); }));
    PostMessage(owner.window(), WM_APP + 1, 0, 0);
    // The owner counts as hung once work has waited 5 s for it.
    auto answersAtOnce = [&] {
        DWORD_PTR result = 0;
        const auto start = Clock::now();
        // Before the owner counts as hung this send uses up its 300 ms and the predicate is false.
        // Half that time separates an immediate refusal from an expired wait, because both report
        // ERROR_TIMEOUT.
        return !SendMessageTimeout(owner.window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 300, &result)
            && elapsedSince(start) < 150ms;
    };
    EXPECT_TRUE(waitFor(answersAtOnce, 20s));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    DWORD_PTR result = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(SendMessageTimeout(owner.window(), WM_NULL, 0, 0, SMTO_NORMAL, 300, &result));
    EXPECT_GE(elapsedSince(start), 290ms) << "without the flag the sender waits its time";
    // The destructor of owner joins its thread, which would never finish while the handler still
    // waits.
    release.set_value();
}

TEST(Messaging, aSendToAWindowWhoseThreadEndsFailsAtOnce)
{
    RecordingWindow handler;
    std::promise<void> finish;
    std::promise<HWND> created;
    std::thread owner([&] {
        created.set_value(createWindow(&handler, 0, 0));
        finish.get_future().wait(); // never looks at its queue
    });
    HWND hwnd = created.get_future().get();
    // The send may start before or after the owner ends, and the expected error is the same either
    // way. It is read on the sending thread, right after the failing call.
    auto sender = std::async(std::launch::async, [hwnd] {
        DWORD_PTR result = 0;
        BOOL ok = SendMessageTimeout(hwnd, WM_APP, 0, 0, SMTO_NORMAL, 20000, &result);
        return std::make_pair(ok, GetLastError());
    });
    finish.set_value();
    owner.join();
    const auto start = Clock::now();
    ASSERT_EQ(sender.wait_for(5s), std::future_status::ready);
    // Failing well below the 20 s limit shows that the end of the owner woke the sender, not the
    // timeout.
    EXPECT_LT(elapsedSince(start), 1s);
    auto [ok, error] = sender.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
}

TEST(Messaging, threadMessagesReachTheThreadQueue)
{
    MSG message;
    // With no window the message goes to the calling thread's own queue, ahead of the one posted
    // by thread id.
    ASSERT_TRUE(PostMessage(0, WM_APP + 7, 1, 2));
    ASSERT_TRUE(PostThreadMessage(static_cast<DWORD>(thisThread()), WM_APP + 8, 3, 4));
    ASSERT_EQ(GetMessage(&message, 0, 0, 0), 1);
    EXPECT_EQ(message.hwnd, 0u);
    EXPECT_EQ(message.message, WM_APP + 7u);
    ASSERT_EQ(GetMessage(&message, 0, 0, 0), 1);
    EXPECT_EQ(message.message, WM_APP + 8u);
    EXPECT_EQ(message.lParam, 4);
    EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0u, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST(Messaging, aFullQueueRefusesMorePosts)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    // The queue takes 10000 posts and refuses the next. Numbering them in wParam lets the peek
    // below show that the oldest, 0, is removed, which makes room for one more.
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(PostMessage(hwnd, WM_APP, static_cast<WPARAM>(i), 0)) << i;
    EXPECT_FALSE(PostMessage(hwnd, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    MSG message;
    ASSERT_TRUE(PeekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_TRUE(PostMessage(hwnd, WM_APP, 0, 0));
}

TEST(Messaging, messagesToNoWindowFail)
{
    RecordingWindow handler;
    HWND destroyed = createWindow(&handler, 0, 0);
    DestroyWindow(destroyed);
    for (HWND hwnd : { HWND(0x12345), destroyed, HWND(0xFFFFFFFFu) }) {
        SCOPED_TRACE(hwnd);
        EXPECT_FALSE(PostMessage(hwnd, WM_APP, 0, 0));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        // SendMessage returns 0 both for a failure and for a handler that answers 0, so only a
        // freshly set error tells them apart. Clearing it also removes the code left by
        // PostMessage.
        SetLastError(0);
        EXPECT_EQ(SendMessage(hwnd, WM_APP, 0, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        DWORD_PTR result = 0;
        EXPECT_FALSE(SendMessageTimeout(hwnd, WM_APP, 0, 0, SMTO_NORMAL, 1000, &result));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
}

TEST(Messaging, aSendToAWindowThatEndsBeforeItsOwnerLooksFailsAtOnce)
{
    RecordingWindow handler;
    HWND hwnd = createWindow(&handler, 0, 0);
    auto sender = std::async(std::launch::async, [hwnd] {
        DWORD_PTR result = 0;
        BOOL ok = SendMessageTimeout(hwnd, WM_APP, 0, 0, SMTO_NORMAL, 20000, &result);
        return std::make_pair(ok, GetLastError());
    });
    // The send waits in this thread's queue, which this thread does not look at.
    ASSERT_TRUE(
        waitFor([&] { return sender.wait_for(0s) == std::future_status::ready || sentWaiting(); }));
    // The send is queued but unhandled at this point, so destroying the window has to release the
    // sender.
    DestroyWindow(hwnd);
    ASSERT_EQ(sender.wait_for(1s), std::future_status::ready);
    auto [ok, error] = sender.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
    // The log leaves out the destroy messages, so an empty one means that WM_APP never reached the
    // handler.
    EXPECT_TRUE(handler.received().empty());
}

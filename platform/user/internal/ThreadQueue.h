#pragma once

// The message queue of one thread: messages posted to it, messages sent to its windows
// and waiting for it, its timers and its quit request.
//
// Model: any thread may post and deliver; only the owner takes. Retrieval order is the
// system's: sent messages first (handled, never returned), then posted messages in order,
// then the quit request (once no posted message is left), then due timers. A timer gives
// at most one WM_TIMER at a time: it is made when the queue is looked at and the timer is
// due, and the timer starts its next period when that message is taken.
//
// Waiting: owner waits use a condition variable, or, given an OutsideSleep, poll() on the
// queue's wake descriptor so that the waiting thread can watch other descriptors too (the
// process's message sockets: a frame it reads itself needs no hand-off). A thread whose loop is
// driven from outside (a GUI toolkit) asks for notifierFd(): a descriptor that becomes readable
// whenever something arrives or a timer falls due; refreshNotifier() after each pass keeps
// it readable while work is left, so a level-triggered watcher never misses any.
//
// A queue is "hung" when work has waited for its owner for more than 5 seconds without the
// owner looking at the queue (SMTO_ABORTIFHUNG).
//
// Lifetime: the queue of a thread is made on first use and closed when the thread ends;
// then messages still waiting are refused (a sent one is answered with
// ERROR_INVALID_WINDOW_HANDLE) and later posts and deliveries fail.

#include "platform/user/Messages.h"
#include "platform/user/internal/SentMessage.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace lumora::user {

class PendingReply;

using Clock = std::chrono::steady_clock;

// Which queued messages a loop takes: `hwnd` 0 for any, (HWND)-1 for messages posted to the
// thread itself only; messages in [minimum, maximum], all when both are 0. WM_QUIT always
// passes.
struct MessageFilter {
    HWND hwnd = 0;
    UINT minimum = 0;
    UINT maximum = 0;
};

// Sleeps until `wakeFd` turns readable or `timeoutMs` passes (-1: no limit); may return
// earlier, the wait then looks again.
using OutsideSleep = std::function<void(int wakeFd, int timeoutMs)>;

constexpr HWND THREAD_MESSAGES_ONLY = 0xFFFFFFFFu;
constexpr size_t POSTED_MESSAGE_LIMIT = 10000;

class ThreadQueue {
public:
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // The calling thread's queue, made on first use.
    static std::shared_ptr<ThreadQueue> current();
    // The queue of a thread of this process, when that thread has one.
    static std::shared_ptr<ThreadQueue> ofThread(pid_t threadId);
    // Called on the ending thread, before its queue closes (the window table uses it to
    // drop the thread's windows).
    static void setThreadEndObserver(void (*observer)(pid_t threadId));

    pid_t threadId() const;

    // Any thread. ERROR_SUCCESS, ERROR_NOT_ENOUGH_QUOTA (10000 messages wait) or
    // ERROR_INVALID_THREAD_ID (the thread has ended).
    DWORD post(const MSG& message);
    DWORD deliver(std::shared_ptr<SentMessage> message);
    // Wakes the owner's waits (an answer it waits for has come).
    void notify();
    bool hung();

    // Owner thread only.
    std::shared_ptr<SentMessage> takeSent();
    std::optional<MSG> take(const MessageFilter& filter, bool remove);
    bool hasSent();
    bool hasMessage(const MessageFilter& filter);
    // How many messages take() gives now without anything new arriving: the posted
    // messages, the quit request and the due timers.
    size_t waitingCount();
    // The procedure SetTimer registered for a running timer; null for none.
    TIMERPROC timerProcedure(HWND hwnd, UINT_PTR id);
    void postQuit(int exitCode);
    // Drops the posted messages and timers of a window that ends, and answers the messages
    // sent to it with ERROR_INVALID_WINDOW_HANDLE.
    void forgetWindow(HWND hwnd);

    UINT_PTR setTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC procedure);
    bool killTimer(HWND hwnd, UINT_PTR id);

    // Blocks until a sent message waits, a message passing `filter` can be taken, or the
    // deadline passes.
    void waitForMessage(const MessageFilter& filter, std::optional<Clock::time_point> deadline,
        const OutsideSleep& sleep = {});
    // Blocks until `reply` is done, a sent message waits (when `acceptSent`), or the
    // deadline passes.
    void waitForReply(const PendingReply& reply, bool acceptSent,
        std::optional<Clock::time_point> deadline, const OutsideSleep& sleep = {});
    // Milliseconds until the next timer falls due (0 when one is due), -1 when none runs.
    int millisecondsToNextTimer();

    // The readiness descriptor (see above); -1 when it cannot be made.
    int notifierFd();
    void drainNotifier();
    // Re-arms the timer part; with `signalWork`, also makes the descriptor readable while
    // anything waits.
    void refreshNotifier(bool signalWork = true);

    struct Impl;

private:
    ThreadQueue();
    std::unique_ptr<Impl> m_impl;
    friend struct QueueHolder;
};

} // namespace lumora::user

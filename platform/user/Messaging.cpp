/*
 * Delivers messages to windows and threads, either without waiting (post) or by waiting for the
 * answer (send). The window directory names the process that owns a window; another process is
 * reached through the message endpoint, a window of this process through its owner's queue. A send
 * to the caller's own window is a plain call of its procedure. Other sends share a PendingReply
 * that the receiving side completes while the sender waits, still handling messages sent to itself
 * unless SMTO_BLOCK is given.
 */
#include "platform/user/Messaging.h"

#include "platform/kernel/LastError.h"
#include "platform/kernel/Processes.h"
#include "platform/user/UserErrors.h"
#include "platform/user/internal/LocalWindows.h"
#include "platform/user/internal/MessageEndpoint.h"
#include "platform/user/internal/PendingReply.h"
#include "platform/user/internal/ProcessIdentity.h"
#include "platform/user/internal/ThreadQueue.h"
#include "platform/user/internal/WindowDirectory.h"
#include "platform/user/internal/WindowDispatch.h"

#include <unistd.h>

using namespace lumora::user;

namespace {

// `ok` is kept apart from `result` because 0 is a valid answer of a window procedure.
struct SendOutcome {
    bool ok = false;
    LRESULT result = 0;
    DWORD error = ERROR_SUCCESS;
};

SendOutcome failure(DWORD error)
{
    return SendOutcome { false, 0, error };
}

// An unavailable directory and an unknown window both give nullopt, so callers report either as an
// invalid window handle.
std::optional<WindowRecord> findWindow(HWND hwnd)
{
    auto directory = WindowDirectory::shared();
    if (!directory)
        return std::nullopt;
    return (*directory)->find(hwnd);
}

// Waits for the answer, handling messages sent to this thread's windows meanwhile.
void awaitReply(ThreadQueue& queue, const PendingReply& reply, UINT flags,
    std::optional<Clock::time_point> deadline, std::uint64_t replyId = 0)
{
    // Two threads that send to each other at the same time would wait forever if neither handled
    // what it was sent; SMTO_BLOCK gives up that protection.
    const bool acceptSent = !(flags & SMTO_BLOCK);
    // Reading the sockets ourselves spares the receiver thread's hand-off.
    const OutsideSleep sleep = MessageEndpoint::servingSleep(replyId);
    while (!reply.done()) {
        // The reply is tested again after each handled message, since it may have arrived
        // meanwhile; further sent messages then stay queued.
        while (acceptSent && !reply.done()) {
            auto sent = queue.takeSent();
            if (!sent)
                break;
            handleSent(*sent);
        }
        // Returns the same way for an answer and a passed deadline; outcomeOf tells them apart by
        // done().
        if (reply.done() || (deadline && Clock::now() >= *deadline))
            return;
        queue.waitForReply(reply, acceptSent, deadline, sleep);
    }
}

SendOutcome outcomeOf(const PendingReply& reply)
{
    // Without a deadline awaitReply returns only once the reply is done, so an open reply here
    // means the time ran out.
    if (!reply.done())
        return failure(ERROR_TIMEOUT);
    if (reply.error() != ERROR_SUCCESS)
        return failure(reply.error());
    return SendOutcome { true, reply.result(), ERROR_SUCCESS };
}

SendOutcome sendToThread(const LocalWindow& window, HWND hwnd, UINT message, WPARAM wParam,
    LPARAM lParam, UINT flags, std::optional<Clock::time_point> deadline)
{
    if ((flags & SMTO_ABORTIFHUNG) && window.owner->hung())
        return failure(ERROR_TIMEOUT);
    auto queue = ThreadQueue::current();
    // Shared with the callback below, so that an answer arriving after a timeout completes an
    // object that still exists.
    auto reply = std::make_shared<PendingReply>(queue);
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->reply = [reply](LRESULT result, DWORD error) { reply->complete(result, error); };
    // A refused message will never be answered, so waiting for it could last forever.
    if (DWORD refused = window.owner->deliver(sent); refused != ERROR_SUCCESS)
        return failure(refused);
    awaitReply(*queue, *reply, flags, deadline);
    return outcomeOf(*reply);
}

SendOutcome sendToProcess(pid_t owner, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
    UINT flags, std::optional<Clock::time_point> deadline)
{
    auto endpoint = MessageEndpoint::running();
    if (!endpoint)
        return failure(lumora::kernel::win32ErrorFromErrno(endpoint.error().code));
    auto queue = ThreadQueue::current();
    auto reply = std::make_shared<PendingReply>(queue);
    DWORD error = ERROR_SUCCESS;
    const std::uint64_t id
        = (*endpoint)->send(owner, hwnd, message, wParam, lParam, flags, reply, error);
    // Id 0 means that nothing was sent and `error` holds the reason.
    if (id == 0)
        return failure(error);
    awaitReply(*queue, *reply, flags, deadline, id);
    // After a timeout nobody waits for this id any more, so the endpoint is told to drop it.
    if (!reply->done())
        (*endpoint)->forget(id);
    return outcomeOf(*reply);
}

SendOutcome send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
    std::optional<Clock::time_point> deadline)
{
    auto record = findWindow(hwnd);
    if (!record)
        return failure(ERROR_INVALID_WINDOW_HANDLE);
    if (record->ownerProcess != getpid())
        return sendToProcess(record->ownerProcess, hwnd, message, wParam, lParam, flags, deadline);
    auto window = LocalWindows::instance().find(hwnd);
    if (!window || !window->owner)
        return failure(ERROR_INVALID_WINDOW_HANDLE);
    // Queueing to itself would make the thread wait for its own answer. The direct call applies
    // neither the flags nor the deadline, so SendMessageTimeout can take longer than asked here.
    if (window->ownerThread == currentThreadId())
        return SendOutcome { true, callWindow(*window, hwnd, message, wParam, lParam) };
    return sendToThread(*window, hwnd, message, wParam, lParam, flags, deadline);
}

BOOL failWith(DWORD error)
{
    return lumora::kernel::failWith(error);
}

} // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == 0)
        return PostThreadMessage(static_cast<DWORD>(currentThreadId()), message, wParam, lParam);
    auto record = findWindow(hwnd);
    if (!record)
        return failWith(ERROR_INVALID_WINDOW_HANDLE);
    // Stays in force when the directory lists the window for this process but no local window with
    // an owner is found.
    DWORD error = ERROR_INVALID_WINDOW_HANDLE;
    if (record->ownerProcess != getpid()) {
        auto endpoint = MessageEndpoint::running();
        error = endpoint ? (*endpoint)->post(record->ownerProcess, hwnd, message, wParam, lParam)
                         : lumora::kernel::win32ErrorFromErrno(endpoint.error().code);
    } else if (auto window = LocalWindows::instance().find(hwnd); window && window->owner) {
        error = window->owner->post(MSG { hwnd, message, wParam, lParam, GetTickCount(), {} });
        // The caller named a window, not a thread, so the queue's error is translated to match.
        if (error == ERROR_INVALID_THREAD_ID)
            error = ERROR_INVALID_WINDOW_HANDLE;
    }
    return error == ERROR_SUCCESS ? TRUE : failWith(error);
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The caller's own queue is made on first use, whereas the lookup for another thread may find
    // none.
    auto queue = static_cast<pid_t>(threadId) == currentThreadId()
        ? ThreadQueue::current()
        : ThreadQueue::ofThread(static_cast<pid_t>(threadId));
    if (!queue)
        return failWith(ERROR_INVALID_THREAD_ID);
    DWORD error = queue->post(MSG { 0, message, wParam, lParam, GetTickCount(), {} });
    return error == ERROR_SUCCESS ? TRUE : failWith(error);
}

// The last error changes here only on failure; a caller that must tell a failure from an answer of
// 0 has to clear it first.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    SendOutcome outcome = send(hwnd, message, wParam, lParam, SMTO_NORMAL, std::nullopt);
    if (!outcome.ok)
        SetLastError(outcome.error);
    return outcome.result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
    UINT timeoutMs, DWORD_PTR* result)
{
    // Taken before the window is looked up, so that time counts as well. With a timeout of 0,
    // awaitReply handles the sent messages already waiting once and then gives up unless the reply
    // is done.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    SendOutcome outcome = send(hwnd, message, wParam, lParam, flags, deadline);
    if (!outcome.ok) {
        SetLastError(outcome.error);
        return 0;
    }
    // Written on success only, and TRUE is returned even if the window answered 0; the answer
    // itself is found here.
    if (result)
        *result = static_cast<DWORD_PTR>(outcome.result);
    return TRUE;
}

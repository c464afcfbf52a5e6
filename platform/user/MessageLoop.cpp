#include "platform/user/MessageLoop.h"

#include "platform/kernel/LastError.h"
#include "platform/kernel/Processes.h"
#include "platform/user/LoopIntegration.h"
#include "platform/user/internal/LocalWindows.h"
#include "platform/user/internal/MessageEndpoint.h"
#include "platform/user/internal/ThreadQueue.h"
#include "platform/user/internal/WindowDispatch.h"

using namespace lumora::user;

namespace {

void handleAllSent(ThreadQueue& queue)
{
    while (auto sent = queue.takeSent())
        handleSent(*sent);
}

// The filter of a GetMessage or PeekMessage call; nullopt (and the last error) when it
// names a window that is not the calling thread's.
std::optional<MessageFilter> filterOf(HWND hwnd, UINT minimum, UINT maximum)
{
    if (hwnd != 0 && hwnd != THREAD_MESSAGES_ONLY
        && !LocalWindows::instance().findOwnedByCaller(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return std::nullopt;
    }
    return MessageFilter { hwnd, minimum, maximum };
}

void runForeignEvents()
{
    if (const auto& hooks = threadLoopHooks(); hooks.processForeignEvents)
        hooks.processForeignEvents();
}

// Idle until something for this call may be there.
void idle(ThreadQueue& queue, const MessageFilter& filter)
{
    const auto& hooks = threadLoopHooks();
    if (!hooks.waitForQueue) {
        // Reading the sockets ourselves spares the receiver thread's hand-off.
        queue.waitForMessage(filter, std::nullopt, MessageEndpoint::servingSleep(0));
        return;
    }
    const int fd = queue.notifierFd();
    queue.drainNotifier();
    if (queue.hasSent() || queue.hasMessage(filter))
        return;
    // Only the timer part: posted messages this filter leaves would wake the wait at once.
    queue.refreshNotifier(false);
    hooks.waitForQueue(fd, queue.millisecondsToNextTimer());
}

} // namespace

BOOL GetMessage(LPMSG message, HWND hwnd, UINT minimum, UINT maximum)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto filter = filterOf(hwnd, minimum, maximum);
    if (!filter)
        return -1;
    auto queue = ThreadQueue::current();
    for (;;) {
        runForeignEvents();
        handleAllSent(*queue);
        if (auto taken = queue->take(*filter, true)) {
            *message = *taken;
            queue->refreshNotifier();
            return taken->message == WM_QUIT ? 0 : 1;
        }
        idle(*queue, *filter);
    }
}

BOOL PeekMessage(LPMSG message, HWND hwnd, UINT minimum, UINT maximum, UINT remove)
{
    if (!message)
        return lumora::kernel::failWith(ERROR_INVALID_PARAMETER);
    auto filter = filterOf(hwnd, minimum, maximum);
    if (!filter)
        return FALSE;
    auto queue = ThreadQueue::current();
    runForeignEvents();
    handleAllSent(*queue);
    auto taken = queue->take(*filter, (remove & PM_REMOVE) != 0);
    queue->refreshNotifier();
    if (!taken)
        return FALSE;
    *message = *taken;
    return TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessage(const MSG* message)
{
    if (!message)
        return 0;
    if (message->message == WM_TIMER && message->lParam != 0) {
        // Only a procedure that SetTimer registered: a posted WM_TIMER from elsewhere must
        // never make us call an address it chose.
        auto procedure = ThreadQueue::current()->timerProcedure(message->hwnd, message->wParam);
        if (procedure
            && reinterpret_cast<std::intptr_t>(procedure)
                == static_cast<std::intptr_t>(message->lParam)) {
            procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
            return 0;
        }
        if (message->hwnd == 0)
            return 0;
    }
    if (message->hwnd == 0)
        return 0;
    auto window = LocalWindows::instance().findOwnedByCaller(message->hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return callWindow(*window, message->hwnd, message->message, message->wParam, message->lParam);
}

void PostQuitMessage(int exitCode)
{
    ThreadQueue::current()->postQuit(exitCode);
}

/*
 * Lets a foreign event loop work off the calling thread's message queue in bounded passes, and
 * keeps the per-thread hooks through which GetMessage and PeekMessage run that loop's events.
 */
#include "platform/user/LoopIntegration.h"

#include "platform/user/MessageLoop.h"
#include "platform/user/internal/ThreadQueue.h"
#include "platform/user/internal/WindowDispatch.h"

namespace lumora::user {

namespace {

// One set per thread: hooks set on one thread are not seen by another, where both functions stay
// empty and must be tested before a call.
thread_local ThreadLoopHooks loopHooks;

void handleAllSent(ThreadQueue& queue)
{
    while (auto sent = queue.takeSent())
        handleSent(*sent);
}

} // namespace

int messageQueueFd()
{
    return ThreadQueue::current()->notifierFd();
}

PumpResult pumpPending(const PreTranslateHook& preTranslate)
{
    auto queue = ThreadQueue::current();
    queue->drainNotifier();
    PumpResult result;
    // One pass takes what waits now; what arrives meanwhile keeps the descriptor readable.
    size_t budget = queue->waitingCount();
    for (; budget > 0; --budget) {
        // Repeated before each posted message, so one sent during a dispatch need not wait for the
        // pass to end.
        handleAllSent(*queue);
        auto message = queue->take(MessageFilter {}, true);
        if (!message)
            break;
        if (message->message == WM_QUIT) {
            result = PumpResult { true, static_cast<int>(message->wParam) };
            break;
        }
        if (!(preTranslate && preTranslate(*message)))
            DispatchMessage(&*message);
    }
    handleAllSent(*queue);
    // Must follow the drain above, or messages left in the queue would not make the descriptor
    // readable again.
    queue->refreshNotifier();
    return result;
}

void setThreadLoopHooks(ThreadLoopHooks hooks)
{
    loopHooks = std::move(hooks);
}

const ThreadLoopHooks& threadLoopHooks()
{
    return loopHooks;
}

} // namespace lumora::user

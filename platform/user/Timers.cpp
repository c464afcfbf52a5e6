/*
 * Checks that the caller may keep the timer, then leaves the work to the calling thread's
 * ThreadQueue and turns its answers into the return values of the calls.
 */
#include "platform/user/Timers.h"

#include "platform/kernel/LastError.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/internal/LocalWindows.h"
#include "platform/user/internal/ThreadQueue.h"

using namespace lumora::user;

namespace {

// The calling thread's queue when it may keep timers of `hwnd`; null and the last error
// otherwise.
std::shared_ptr<ThreadQueue> timerQueue(HWND hwnd)
{
    // hwnd 0 skips the ownership test, as a thread timer belongs to no window.
    if (hwnd != 0 && !LocalWindows::instance().findOwnedByCaller(hwnd)) {
        SetLastError(IsWindow(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return ThreadQueue::current();
}

} // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC procedure)
{
    auto queue = timerQueue(hwnd);
    if (!queue)
        return 0;
    const UINT_PTR started = queue->setTimer(hwnd, id, elapseMs, procedure);
    // For a window timer an id of 0 would read as failure, so a 0 becomes 1; for a thread timer 0
    // is passed on.
    return hwnd != 0 && started == 0 ? 1 : started;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto queue = timerQueue(hwnd);
    if (!queue)
        return FALSE;
    return queue->killTimer(hwnd, id) ? TRUE : lumora::kernel::failWith(ERROR_INVALID_PARAMETER);
}

/*
 * Routes a message on the owner thread to exactly one of a library request, the handler object or
 * the plain procedure, and answers a sent message whether that code returns, throws or has no
 * window to run on.
 */
#include "platform/user/internal/WindowDispatch.h"

#include "platform/user/internal/OwnerRequests.h"

namespace lumora::user {

LRESULT callWindow(const LocalWindow& window, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (isOwnerRequest(message))
        return carryOutRequest(window, hwnd, message, wParam, lParam);
    if (window.handler)
        return window.handler->windowProc(hwnd, message, wParam, lParam);
    if (window.procedure)
        return window.procedure(hwnd, message, wParam, lParam);
    return 0;
}

void handleSent(SentMessage& message)
{
    // The window may have ended since the message was queued; the sender then gets an error.
    auto window = LocalWindows::instance().findOwnedByCaller(message.hwnd);
    if (!window) {
        message.reply(0, ERROR_INVALID_WINDOW_HANDLE);
        return;
    }
    LRESULT result = 0;
    try {
        result = callWindow(*window, message.hwnd, message.message, message.wParam, message.lParam);
    } catch (...) {
        // The sender must not wait for ever for a procedure that threw.
        message.reply(0, ERROR_INVALID_WINDOW_HANDLE);
        throw;
    }
    message.reply(result, ERROR_SUCCESS);
}

} // namespace lumora::user

#pragma once

// A message sent to a window of this process, waiting in its owner thread's queue. The
// sender waits elsewhere: on its own thread (PendingReply) or in another process (the
// endpoint writes the answer back on the connection the message came in on).

#include "platform/kernel/WinTypes.h"

#include <functional>

namespace lumora::user {

struct SentMessage {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Called exactly once, on the thread that handled or refused the message: the
    // window procedure's result, or 0 and the reason (ERROR_INVALID_WINDOW_HANDLE).
    std::function<void(LRESULT result, DWORD error)> reply;
};

} // namespace lumora::user

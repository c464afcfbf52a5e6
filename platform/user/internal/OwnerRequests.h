#pragma once

// Requests of this library to a window's owner thread: show, raise, foreground, focus,
// enable and z-order. On another thread's or process's window they travel as sent
// messages of a private range (Messages.h) and are carried out by the owner here; on the
// caller's own window they are carried out at once. Carrying out means: the directory
// takes the new state, then the window's handler hook runs.

#include "platform/user/Messages.h"
#include "platform/user/internal/LocalWindows.h"

namespace lumora::user {

constexpr UINT REQUEST_SHOW = LUMORA_WM_REQUEST_FIRST + 1; // wParam: SW_ command
constexpr UINT REQUEST_RAISE = LUMORA_WM_REQUEST_FIRST + 2;
constexpr UINT REQUEST_FOREGROUND = LUMORA_WM_REQUEST_FIRST + 3;
constexpr UINT REQUEST_FOCUS = LUMORA_WM_REQUEST_FIRST + 4;
constexpr UINT REQUEST_ENABLE = LUMORA_WM_REQUEST_FIRST + 5; // wParam: enable
constexpr UINT REQUEST_WINDOW_POS
    = LUMORA_WM_REQUEST_FIRST + 6; // wParam: insert after, lParam: SWP_

inline bool isOwnerRequest(UINT message)
{
    return message >= LUMORA_WM_REQUEST_FIRST && message <= LUMORA_WM_REQUEST_LAST;
}

// Carries out a request on a window of the calling thread; its result is the result of the
// Win32 call that asked (ShowWindow: previously visible; EnableWindow: previously disabled;
// SetFocus: the window that had the focus; the others TRUE). Unknown requests give 0.
LRESULT carryOutRequest(
    const LocalWindow& window, HWND hwnd, UINT request, WPARAM wParam, LPARAM lParam);

} // namespace lumora::user

#pragma once

// Asking a window to show, hide, minimise, restore, come to the top, take the foreground
// or the focus, be enabled or disabled, or stay on top; any window of the user's session.
//
// Model: the window's owner carries out every request. On the caller's own window that
// happens at once; on a window of another thread or process the request travels as a
// sent message of a private range (never seen by the window procedure) and the caller
// waits for the owner, at most 5 seconds and not at all for a hung owner. Carrying out
// means: the window directory takes the new state (so every process sees it), then the
// window's handler hook runs (WindowHandler.h), where a GUI widget moves its real window.
// Results and failures are those of the calls named; a request that cannot be delivered
// gives FALSE (0) with the reason in GetLastError (see Messaging.h).

#include "platform/user/Messages.h"

// TRUE when the window was visible before. SW_ commands 0..11; others give FALSE with
// ERROR_INVALID_PARAMETER.
BOOL ShowWindow(HWND hwnd, int showCommand);
BOOL SetForegroundWindow(HWND hwnd);
BOOL BringWindowToTop(HWND hwnd);
// The window that had the focus before, or 0. SetFocus(0) takes the focus from every
// window.
HWND SetFocus(HWND hwnd);
// Only the z-order (HWND_TOPMOST, HWND_NOTOPMOST, HWND_TOP) and SWP_SHOWWINDOW /
// SWP_HIDEWINDOW are carried out; position and size are the window's own business.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// TRUE when the window was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);

namespace lumora::user {

// For the owner of a window whose state changed by itself (the user minimised it, the
// toolkit hid it): records it in the directory without calling any hook. `set` and
// `clear` are WINDOW_ flags (WindowState.h). FALSE for a window not of the calling thread.
BOOL noteWindowState(HWND hwnd, DWORD set, DWORD clear);
// For the owner: its window took the focus or the foreground by itself.
BOOL noteFocus(HWND hwnd);
BOOL noteForeground(HWND hwnd);

} // namespace lumora::user

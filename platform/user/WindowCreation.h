#pragma once

// Making and ending windows. A window here is a handle in the shared window directory
// (see WindowQueries.h) plus the code that answers its messages on its owner thread: a
// WindowHandler object or a plain window procedure. The GUI layer's widgets, the views and
// frames that other processes address by handle, and plain objects that want messages
// all register this way.
//
// Rules:
// - The calling thread owns the window: its messages are handled on that thread, by its
//   message loop (MessageLoop.h) or its GUI loop (LoopIntegration.h).
// - createWindow sends WM_CREATE (wParam and lParam 0) to the new window; an answer of -1
//   ends the window again and createWindow fails.
// - DestroyWindow is for the owner thread only. It ends the window's children of the same
//   thread first, then sends the window WM_DESTROY and WM_NCDESTROY, and then the handle
//   is no window in any process; posted messages still queued for it and its timers are
//   dropped, and senders still waiting for it get ERROR_INVALID_WINDOW_HANDLE at once.
// - When a thread ends, its remaining windows end with it without further messages.
// Failures give 0 or FALSE and the reason in GetLastError.

#include "platform/user/Messages.h"
#include "platform/user/WindowHandler.h"

namespace lumora::user {

// `style`: WS_VISIBLE, WS_MINIMIZE, WS_MAXIMIZE and WS_DISABLED set the first state; the
// other bits are left to the caller. `exStyle`: WS_EX_TOPMOST. `parent`: 0, or a live
// window of any process. ERROR_INVALID_PARAMETER for a null handler,
// ERROR_INVALID_WINDOW_HANDLE for a dead parent, ERROR_NO_MORE_USER_HANDLES when the
// directory is full.
HWND createWindow(WindowHandler* handler, HWND parent, DWORD style, DWORD exStyle = 0);
HWND createWindow(WNDPROC procedure, HWND parent, DWORD style, DWORD exStyle = 0);

} // namespace lumora::user

// FALSE with ERROR_ACCESS_DENIED for a window of another thread or process,
// ERROR_INVALID_WINDOW_HANDLE for no window.
BOOL DestroyWindow(HWND hwnd);

// The default answer: WM_CLOSE destroys the window; everything else gives 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

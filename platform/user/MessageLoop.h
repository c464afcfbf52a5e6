#pragma once

// The message loop of a thread that runs its own (a worker with windows, a helper
// program, a modal run):
//
//   MSG message;
//   while (GetMessage(&message, 0, 0, 0) > 0) {
//       TranslateMessage(&message);
//       DispatchMessage(&message);
//   }
//
// GetMessage and PeekMessage first handle every message sent to the thread's windows
// (they are never returned), then look at posted messages in order, then a quit request
// (PostQuitMessage, taken when no posted message is left), then due timers. GetMessage
// waits when there is nothing; PeekMessage never waits. GUI threads drive the same queue
// through LoopIntegration.h.
//
// Filters: `hwnd` 0 for every message of the thread, (HWND)-1 for messages posted to the
// thread itself (hwnd 0) only, otherwise one window of the calling thread; a message range
// [minimum, maximum], every message when both are 0. WM_QUIT passes every filter.
//
// All act on the calling thread's queue (made on first use).

#include "platform/user/Messages.h"

// 1 for a message, 0 for WM_QUIT, -1 (ERROR_INVALID_WINDOW_HANDLE or
// ERROR_INVALID_PARAMETER) for a filter window that is not the thread's or a null `message`.
BOOL GetMessage(LPMSG message, HWND hwnd, UINT minimum, UINT maximum);
// `remove`: PM_REMOVE or PM_NOREMOVE (PM_NOYIELD is ignored). A timer message looked at
// with PM_NOREMOVE stays due.
BOOL PeekMessage(LPMSG message, HWND hwnd, UINT minimum, UINT maximum, UINT remove);
// Keyboard translation is the GUI toolkit's business here: nothing to do, FALSE.
BOOL TranslateMessage(const MSG* message);
// Runs the message through its window's procedure, or its timer's procedure for a WM_TIMER
// whose lParam names the procedure that SetTimer registered for it (any other lParam is
// never called). A message for no window of this thread gives 0.
LRESULT DispatchMessage(const MSG* message);
// Asks the calling thread's loop to end: GetMessage gives WM_QUIT with `exitCode` in wParam.
void PostQuitMessage(int exitCode);

#pragma once

// Timers of a thread: every `elapseMs` the timer falls due and the owner thread's loop
// gets WM_TIMER (wParam: the timer id, lParam: the procedure given to SetTimer or 0). At
// most one WM_TIMER of a timer waits at a time, however long the loop was busy; the next
// period starts when the loop takes it. Timer messages come after posted messages.
//
// A timer belongs to the calling thread: for a window, the window must be the caller's.
// SetTimer again with the same window and id restarts that timer with the new period.

#include "platform/user/Messages.h"

// `elapseMs` is kept within USER_TIMER_MINIMUM..USER_TIMER_MAXIMUM. With a window: the id
// given (1 when it is 0); without one (hwnd 0): a new thread timer id, or `id` itself when
// it names a running thread timer. 0 with ERROR_ACCESS_DENIED for a window of another
// thread, ERROR_INVALID_WINDOW_HANDLE for no window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
// FALSE (ERROR_INVALID_PARAMETER) when no such timer runs on the calling thread.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

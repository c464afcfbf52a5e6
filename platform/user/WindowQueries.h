#pragma once

// Questions about any window of the user's session, answered from the shared window
// directory without asking the owner, so they work for windows of other processes and
// never wait for a busy owner.
//
// A handle is a window from its creation until DestroyWindow, the end of its owner
// thread, or the end of its owner process (killed or not): the directory checks that the
// owner process still runs, so a dead process's windows stop being windows at once.
// Any thread may call.

#include "platform/kernel/WinTypes.h"

BOOL IsWindow(HWND hwnd);
// The parent given at creation; 0 for a top-level window, no window, or a parent that ended.
HWND GetParent(HWND hwnd);
BOOL IsIconic(HWND hwnd);
// TRUE when the window and all its parents are visible.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
// The owner thread's id (0 for no window); the owner process's id in `processId` if given.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
// The window its owner last brought to the foreground (SetForegroundWindow), if it lives.
HWND GetForegroundWindow();
// The window that has the focus (SetFocus) when the calling thread owns it, else 0.
HWND GetFocus();

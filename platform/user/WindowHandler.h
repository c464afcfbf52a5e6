#pragma once

// The code behind a window. Widgets of the GUI layer and plain objects that other code
// addresses by handle derive from it and register with createWindow (WindowCreation.h).
//
// All calls come on the window's owner thread: windowProc for every message, the request
// hooks when this or another thread or process asks to show, raise, focus, enable or
// re-order the window. When a hook runs, the directory already holds the new state, so
// IsWindowVisible and friends answer it in every process; a GUI widget makes its real
// window follow. A window whose state changes by itself (the user minimises it) reports
// that with noteWindowState (WindowRequests.h).
//
// Hazard: the handler must outlive its window: destroy the window (DestroyWindow) before
// the object goes.

#include "platform/user/Messages.h"

namespace lumora::user {

class WindowHandler {
public:
    virtual ~WindowHandler() = default;

    virtual LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // ShowWindow: one of the SW_ commands.
    virtual void showRequested(HWND hwnd, int showCommand);
    // BringWindowToTop, and the z-order part of SetWindowPos with HWND_TOP.
    virtual void raiseRequested(HWND hwnd);
    virtual void foregroundRequested(HWND hwnd);
    virtual void focusRequested(HWND hwnd);
    virtual void enableRequested(HWND hwnd, bool enabled);
    // SetWindowPos with HWND_TOPMOST or HWND_NOTOPMOST.
    virtual void topmostRequested(HWND hwnd, bool topmost);
};

} // namespace lumora::user

#pragma once

// The handler that platform/user knows for one of our windows. It stays put when the
// object that answers the window changes (a framework-made control taken over by a
// program's object), and it carries out the requests of other threads and processes
// (show, raise, focus, enable, topmost) on the window's widget.

#include "platform/user/WindowHandler.h"

class CWnd;

namespace lumora::afx {

class WindowLink final : public lumora::user::WindowHandler {
public:
    explicit WindowLink(CWnd* target)
        : m_target(target)
    { }

    CWnd* target() const { return m_target; }
    void setTarget(CWnd* target) { m_target = target; }

    LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void showRequested(HWND hwnd, int showCommand) override;
    void raiseRequested(HWND hwnd) override;
    void foregroundRequested(HWND hwnd) override;
    void focusRequested(HWND hwnd) override;
    void enableRequested(HWND hwnd, bool enabled) override;
    void topmostRequested(HWND hwnd, bool topmost) override;

private:
    CWnd* m_target;
};

} // namespace lumora::afx

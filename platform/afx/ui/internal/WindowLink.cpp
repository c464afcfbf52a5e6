/*
 * Passes messages and requests for a handle on to whichever CWnd is the current target. Messages
 * go to the procedure stored in that window's state, while requests act on its widget. With no
 * target, messages get default handling and requests are dropped.
 */
#include "platform/afx/ui/internal/WindowLink.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/internal/WindowState.h"
#include "platform/afx/ui/internal/WindowTable.h"
#include "platform/user/WindowCreation.h"

#include <QWidget>

namespace lumora::afx {

LRESULT WindowLink::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* window = m_target;
    if (!window)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    // The first message (WM_CREATE) comes before createWindow returns the handle.
    if (window->m_hWnd == 0) {
        // Handle and table entry are set before the message is dispatched, so code that runs
        // during it can already use both.
        window->m_hWnd = hwnd;
        registerWindow(hwnd, window);
    }
    WindowState& state = window->windowState();
    // A WM_CREATE that arrives without creation data gets the pending structure, so the procedure
    // can read it from lParam as usual.
    if (message == WM_CREATE && lParam == 0 && state.pendingCreate)
        lParam = reinterpret_cast<LPARAM>(state.pendingCreate);
    return state.procedure(hwnd, message, wParam, lParam);
}

void WindowLink::showRequested(HWND, int showCommand)
{
    if (m_target)
        m_target->applyShowCommand(showCommand);
}

void WindowLink::raiseRequested(HWND)
{
    if (m_target)
        m_target->windowWidget()->raise();
}

void WindowLink::foregroundRequested(HWND)
{
    if (!m_target)
        return;
    // The request may name a child; its whole top-level window is brought forward.
    QWidget* top = m_target->windowWidget()->window();
    top->raise();
    top->activateWindow();
}

void WindowLink::focusRequested(HWND)
{
    if (m_target)
        m_target->setFocus(Qt::OtherFocusReason);
}

void WindowLink::enableRequested(HWND, bool enabled)
{
    if (!m_target)
        return;
    // The widget changes first, so a WM_ENABLE handler already sees the new state.
    m_target->windowWidget()->setEnabled(enabled);
    m_target->SendMessage(WM_ENABLE, enabled ? TRUE : FALSE, 0);
}

void WindowLink::topmostRequested(HWND, bool topmost)
{
    if (!m_target)
        return;
    QWidget* top = m_target->windowWidget()->window();
    if (top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost)
        return;
    // Changing a window's flags hides it; it comes back where it was.
    const bool shown = top->isVisible();
    const QRect place = top->geometry();
    top->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    top->setGeometry(place);
    if (shown) {
        // Showing the window again must not take activation from the one in use. The attribute is
        // cleared afterwards so that later shows activate as usual.
        top->setAttribute(Qt::WA_ShowWithoutActivating, true);
        top->show();
        top->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    if (topmost)
        m_target->windowState().exStyle |= WS_EX_TOPMOST;
    else
        m_target->windowState().exStyle &= ~WS_EX_TOPMOST;
}

} // namespace lumora::afx

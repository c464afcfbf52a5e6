/*
 * Turns a request message into a directory update followed by a call to the window's handler.
 * carryOutRequest opens the shared directory, unpacks the parameters and picks a helper, while a
 * raise goes straight to the handler and records nothing. The show, enable and focus helpers
 * answer with the state from before the change. A window without a handler still has its recorded
 * state changed.
 */
#include "platform/user/internal/OwnerRequests.h"

#include "platform/user/WindowState.h"
#include "platform/user/internal/WindowDirectory.h"

namespace lumora::user {

namespace {

struct StateChange {
    DWORD set = 0;
    DWORD clear = 0;
};

// What a show command does to the recorded state.
StateChange showChange(int command, DWORD state)
{
    switch (command) {
    case SW_HIDE:
        return { 0, WINDOW_VISIBLE };
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWDEFAULT:
        return { WINDOW_VISIBLE, WINDOW_MINIMIZED | WINDOW_MAXIMIZED };
    case SW_RESTORE:
        // A minimised window goes back to what it was before, maximised included.
        if (state & WINDOW_MINIMIZED)
            return { WINDOW_VISIBLE, WINDOW_MINIMIZED };
        return { WINDOW_VISIBLE, WINDOW_MAXIMIZED };
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        // WINDOW_MAXIMIZED is left as it is so that SW_RESTORE can return to it. A maximised
        // window that is minimised holds both bits; the first restore clears only the minimised
        // bit, a second one clears the maximised bit.
        return { WINDOW_VISIBLE | WINDOW_MINIMIZED, 0 };
    case SW_SHOWMAXIMIZED:
        return { WINDOW_VISIBLE | WINDOW_MAXIMIZED, WINDOW_MINIMIZED };
    case SW_SHOW:
    case SW_SHOWNA:
        return { WINDOW_VISIBLE, 0 };
    }
    // An unlisted command changes no bits, though show() still passes it to the handler.
    return {};
}

// A window with no directory record gives 0, and its handler is not called.
LRESULT show(WindowDirectory& directory, const LocalWindow& window, HWND hwnd, int command)
{
    auto record = directory.find(hwnd);
    if (!record)
        return 0;
    const StateChange change = showChange(command, record->state);
    directory.changeState(hwnd, change.set, change.clear);
    if (window.handler)
        window.handler->showRequested(hwnd, command);
    return (record->state & WINDOW_VISIBLE) ? TRUE : FALSE;
}

LRESULT enable(WindowDirectory& directory, const LocalWindow& window, HWND hwnd, bool enabled)
{
    // The result serves as the state before the change, so the answer needs no separate lookup.
    // When it is empty, the handler is not told.
    auto before = enabled ? directory.changeState(hwnd, 0, WINDOW_DISABLED)
                          : directory.changeState(hwnd, WINDOW_DISABLED, 0);
    if (!before)
        return 0;
    if (window.handler)
        window.handler->enableRequested(hwnd, enabled);
    return (*before & WINDOW_DISABLED) ? TRUE : FALSE;
}

LRESULT focus(WindowDirectory& directory, const LocalWindow& window, HWND hwnd)
{
    // Read first, because after setFocus the directory could name hwnd itself as the previous
    // focus.
    const HWND before = directory.focus();
    directory.setFocus(hwnd);
    if (window.handler)
        window.handler->focusRequested(hwnd);
    return static_cast<LRESULT>(before);
}

// Acts on HWND_TOPMOST, HWND_NOTOPMOST and HWND_TOP; another insertAfter value leaves the order
// alone. HWND_TOP is passed to the handler without being recorded.
LRESULT windowPos(
    WindowDirectory& directory, const LocalWindow& window, HWND hwnd, HWND insertAfter, UINT flags)
{
    WindowHandler* handler = window.handler;
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            const bool topmost = insertAfter == HWND_TOPMOST;
            directory.changeState(hwnd, topmost ? WINDOW_TOPMOST : 0, topmost ? 0 : WINDOW_TOPMOST);
            if (handler)
                handler->topmostRequested(hwnd, topmost);
        } else if (insertAfter == HWND_TOP && handler) {
            handler->raiseRequested(hwnd);
        }
    }
    // SWP_SHOWWINDOW wins when both flags are set. The previous visibility that show() returns is
    // dropped, as this request answers TRUE.
    if (flags & SWP_SHOWWINDOW)
        show(directory, window, hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        show(directory, window, hwnd, SW_HIDE);
    return TRUE;
}

} // namespace

LRESULT carryOutRequest(
    const LocalWindow& window, HWND hwnd, UINT request, WPARAM wParam, LPARAM lParam)
{
    auto directory = WindowDirectory::shared();
    // Without the directory no request is carried out, not even a raise, which needs only the
    // handler.
    if (!directory)
        return 0;
    WindowDirectory& table = **directory;
    switch (request) {
    case REQUEST_SHOW:
        return show(table, window, hwnd, static_cast<int>(wParam));
    case REQUEST_RAISE:
        if (window.handler)
            window.handler->raiseRequested(hwnd);
        return TRUE;
    case REQUEST_FOREGROUND:
        table.setForeground(hwnd);
        if (window.handler)
            window.handler->foregroundRequested(hwnd);
        return TRUE;
    case REQUEST_FOCUS:
        return focus(table, window, hwnd);
    case REQUEST_ENABLE:
        return enable(table, window, hwnd, wParam != 0);
    case REQUEST_WINDOW_POS:
        return windowPos(table, window, hwnd, static_cast<HWND>(wParam), static_cast<UINT>(lParam));
    }
    return 0;
}

} // namespace lumora::user

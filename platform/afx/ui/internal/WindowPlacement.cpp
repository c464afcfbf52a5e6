/*
 * Turns Win32 creation data, styles and size limits into the frame and geometry of a Qt widget,
 * and reports changes back. Geometry calls act on windowWidget(), while the area around the client
 * is made only when a border, menu or scroll bar calls for it. The program takes part through
 * messages sent along the way, so its handlers run in the middle of some of these functions.
 */
#include "platform/afx/ui/internal/WindowPlacement.h"

#include "platform/afx/ui/CMenu.h"
#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/WindowFunctions.h"
#include "platform/afx/ui/internal/Metrics.h"
#include "platform/afx/ui/internal/NonClientArea.h"
#include "platform/afx/ui/internal/WindowState.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/WindowRequests.h"
#include "platform/user/WindowState.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace lumora::afx {

namespace {

bool isChild(DWORD style)
{
    return (style & WS_CHILD) != 0;
}

// The first match wins: a captionless top-level window with both WS_THICKFRAME and WS_BORDER gets
// the sizing frame, not the thin border. Only that case turns the sizing edges on.
int borderFor(DWORD style, DWORD exStyle, bool nativeControl, bool* sizingEdges)
{
    *sizingEdges = false;
    if (!isChild(style)) {
        // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is
        // compared; a plain test would take a window with just a border for a captioned one.
        if ((style & WS_CAPTION) == WS_CAPTION)
            return 0; // the desktop draws the frame
        if (style & WS_THICKFRAME) {
            *sizingEdges = true;
            return kSizingFrame;
        }
        if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
            return kDialogFrame;
        return (style & WS_BORDER) ? kThinBorder : 0;
    }
    if (nativeControl)
        return 0; // the control draws its own frame
    if (exStyle & WS_EX_CLIENTEDGE)
        return kClientEdge;
    return (style & WS_BORDER) ? kThinBorder : 0;
}

// Three fifths of the screen with a lower bound: 1920 x 1080 gives 1152 x 648, while a screen 500
// wide gives 320 instead of 300.
QSize defaultTopLevelSize()
{
    return QSize(std::max(320, ::GetSystemMetrics(SM_CXSCREEN) * 3 / 5),
        std::max(240, ::GetSystemMetrics(SM_CYSCREEN) * 3 / 5));
}

} // namespace

void prepareNonClientArea(CWnd* window, const CREATESTRUCT& cs)
{
    WindowState& state = window->windowState();
    const DWORD style = static_cast<DWORD>(cs.style);
    bool sizingEdges = false;
    const int border = borderFor(style, cs.dwExStyle, state.nativeControl != nullptr, &sizingEdges);
    const bool scrollBars = !state.nativeControl && (style & (WS_HSCROLL | WS_VSCROLL));
    // For a child, hMenu carries its control id and must not be treated as a menu.
    const bool menu = !isChild(style) && cs.hMenu != nullptr;
    // An area that already exists is still brought up to date, even if the new border is 0.
    if (border == 0 && !scrollBars && !menu && !state.nonClient)
        return;
    NonClientArea* area = NonClientArea::ensure(window);
    area->setBorder(border, sizingEdges);
    // A window made with scroll-bar styles starts with bars of range 0 .. 100.
    for (auto [bit, bar] :
        { std::pair { WS_HSCROLL, SB_HORZ }, std::pair { WS_VSCROLL, SB_VERT } }) {
        if (!scrollBars || !(style & bit))
            continue;
        ScrollBarState& bars = bar == SB_HORZ ? state.horizontal : state.vertical;
        // The state has to be filled in first, because syncScrollBar brings the bar in line with
        // it.
        bars = ScrollBarState { 0, 100, 0, 0, 0, true, false };
        area->syncScrollBar(bar);
    }
    if (menu)
        state.menu = CMenu::FromHandle(cs.hMenu);
}

void placeNewWindow(CWnd* window, const CREATESTRUCT& cs)
{
    QWidget* whole = window->windowWidget();
    const DWORD style = static_cast<DWORD>(cs.style);
    if (isChild(style)) {
        const int x = cs.x == CW_USEDEFAULT ? 0 : cs.x;
        const int y = cs.y == CW_USEDEFAULT ? 0 : cs.y;
        const int cx = cs.cx == CW_USEDEFAULT ? 0 : std::max(0, cs.cx);
        const int cy = cs.cy == CW_USEDEFAULT ? 0 : std::max(0, cs.cy);
        whole->setGeometry(x, y, cx, cy);
    } else {
        // For a top-level window cx and x decide for their pairs: if cx is CW_USEDEFAULT, cy is
        // ignored and the default size stands; if x is, y is ignored and no move is made. A child
        // has each value checked on its own, with 0 as the fallback.
        QSize size = defaultTopLevelSize();
        if (cs.cx != CW_USEDEFAULT)
            size = QSize(std::max(0, cs.cx), std::max(0, cs.cy));
        whole->resize(size);
        if (cs.x != CW_USEDEFAULT)
            whole->move(cs.x, cs.y);
    }
    if (auto* area = window->windowState().nonClient.data())
        area->relayout();
}

void placeWindow(CWnd* window, int x, int y, int cx, int cy, UINT flags)
{
    QWidget* whole = window->windowWidget();
    if (!(flags & SWP_NOSIZE))
        whole->resize(std::max(0, cx), std::max(0, cy));
    if (!(flags & SWP_NOMOVE))
        whole->move(x, y);
    // Reported once, after both steps, so the size and position go out together.
    window->reportGeometry();
}

// Defaults are filled in first, and the window may then change them through the pointer.
// SendMessage returns only after handling, so passing a local structure works. Without a handle
// the defaults come back unchanged.
MINMAXINFO trackingLimits(CWnd* window)
{
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    MINMAXINFO limits {};
    limits.ptMaxSize = POINT { screenWidth, screenHeight };
    limits.ptMaxPosition = POINT { 0, 0 };
    limits.ptMinTrackSize = POINT { 1, 1 };
    limits.ptMaxTrackSize
        = POINT { screenWidth + 2 * kSizingFrame, screenHeight + 2 * kSizingFrame };
    if (window->m_hWnd)
        window->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    return limits;
}

void applyTrackingLimits(CWnd* window)
{
    if (!window->m_hWnd || isChild(window->GetStyle()))
        return;
    const MINMAXINFO limits = trackingLimits(window);
    QWidget* whole = window->windowWidget();
    // Handlers can write any number, so values are brought into the range Qt accepts: a minimum of
    // -5 becomes 0, a maximum of 0 becomes 1.
    whole->setMinimumSize(
        std::max<LONG>(0, limits.ptMinTrackSize.x), std::max<LONG>(0, limits.ptMinTrackSize.y));
    whole->setMaximumSize(std::clamp<LONG>(limits.ptMaxTrackSize.x, 1, QWIDGETSIZE_MAX),
        std::clamp<LONG>(limits.ptMaxTrackSize.y, 1, QWIDGETSIZE_MAX));
}

void styleChanged(CWnd* window, DWORD styleBefore)
{
    const DWORD style = window->GetStyle();
    // XOR leaves just the bits that differ. If only WS_VSCROLL was added, the vertical bar is
    // shown and nothing else is touched.
    const DWORD changed = style ^ styleBefore;
    if (changed & WS_VISIBLE)
        ::ShowWindow(window->m_hWnd, (style & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
    if (changed & WS_DISABLED)
        ::EnableWindow(window->m_hWnd, (style & WS_DISABLED) ? FALSE : TRUE);
    for (auto [bit, bar] : { std::pair { WS_HSCROLL, SB_HORZ }, std::pair { WS_VSCROLL, SB_VERT } })
        if (changed & bit)
            ::ShowScrollBar(window->m_hWnd, bar, (style & bit) ? TRUE : FALSE);
}

void showMenuBar(CWnd* window, CMenu* menu)
{
    if (isChild(window->GetStyle()))
        return;
    QMenu* source = menu ? menu->qmenu() : nullptr;
    // Removing a menu bar is no reason to create an area.
    if (!source && !window->windowState().nonClient)
        return;
    NonClientArea* area = NonClientArea::ensure(window);
    if (!source) {
        area->setMenuBar(nullptr);
        return;
    }
    auto* bar = new QMenuBar(area);
    // The bar shares the menu's QAction objects and does not own them, so a change to an item's
    // text or enabled state shows in both.
    bar->addActions(source->actions());
    setMenuOwner(source, window->m_hWnd);
    area->setMenuBar(bar);
}

void noteActivation(CWnd* window, bool active)
{
    // Copied up front because a handler may destroy the window. Each later step asks IsWindow
    // about the copy before touching the window again.
    const HWND hwnd = window->m_hWnd;
    const bool minimized = window->windowWidget()->window()->isMinimized();
    window->SendMessage(WM_NCACTIVATE, active ? TRUE : FALSE, 0);
    // The low word holds the activation state and the high word the minimized flag: active and
    // minimized gives 0x00010001.
    if (::IsWindow(hwnd))
        window->SendMessage(
            WM_ACTIVATE, MAKEWPARAM(active ? WA_ACTIVE : WA_INACTIVE, minimized ? 1 : 0), 0);
    if (active && ::IsWindow(hwnd))
        lumora::user::noteForeground(hwnd);
}

void noteWindowStateChange(CWnd* window)
{
    using namespace lumora::user;
    const QWidget* top = window->windowWidget()->window();
    // Each flag goes into exactly one of the two masks, so a window back to normal clears both and
    // no old state lingers.
    DWORD set = 0;
    DWORD clear = 0;
    (top->isMinimized() ? set : clear) |= WINDOW_MINIMIZED;
    (top->isMaximized() ? set : clear) |= WINDOW_MAXIMIZED;
    noteWindowState(window->m_hWnd, set, clear);
    window->reportGeometry();
}

} // namespace lumora::afx

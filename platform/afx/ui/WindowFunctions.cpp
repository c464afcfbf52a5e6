/*
 * Implements the handle-based Windows calls on top of CWnd objects and Qt. Most functions turn the
 * handle into a window with requireWindow, which records the last error on failure, and then
 * either forward to the CWnd method or work on the window's WindowState. Scroll-bar setters change
 * that state first and then bring the visible bar into line through syncBar. Text and button calls
 * go through SendMessage, so the control's own message handling decides the result. Mouse capture
 * and the contexts opened by BeginPaint are kept per thread.
 */
#include "platform/afx/ui/WindowFunctions.h"

#include "platform/afx/ui/CWnd.h"
#include "platform/afx/ui/gdi/CDC.h"
#include "platform/afx/ui/internal/NonClientArea.h"
#include "platform/afx/ui/internal/PaintScope.h"
#include "platform/afx/ui/internal/WindowAccess.h"
#include "platform/afx/ui/internal/WindowPlacement.h"
#include "platform/afx/ui/internal/WindowState.h"
#include "platform/afx/ui/internal/WindowTable.h"
#include "platform/kernel/LastError.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"

#include <QApplication>
#include <QCursor>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

using namespace lumora::afx;

constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

namespace {

// A QPointer turns null by itself when the window object is destroyed, so a capture cannot outlive
// its window.
thread_local QPointer<CWnd> captured;
// Owns the contexts made by BeginPaint, keyed by handle; erasing an entry destroys its CDC.
thread_local std::map<HDC, std::unique_ptr<CDC>> openContexts;

// RECT's right and bottom lie just outside the area, so left 10 and right 110 give a width of 100.
QRect qrect(const RECT& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Adds the width and height instead of using QRect::right() and bottom(), which name the last
// pixel inside and would come out one short.
RECT winRect(const QRect& rect)
{
    return RECT { rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height() };
}

// Returns a pointer into the window's own state, or null. For a null window the last error was
// already set by requireWindow; here it is set only for a bar that is neither SB_HORZ nor SB_VERT,
// which includes SB_BOTH.
ScrollBarState* scrollState(CWnd* window, int bar)
{
    if (!window)
        return nullptr;
    if (bar == SB_HORZ)
        return &window->windowState().horizontal;
    if (bar == SB_VERT)
        return &window->windowState().vertical;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// The last position at which a full page still fits. Range 0 to 99 with page 10 gives 90, and page
// 0 gives 99. The result is never below the minimum, which the std::clamp calls rely on.
int highestPosition(const ScrollBarState& state)
{
    const int page = static_cast<int>(state.page);
    return std::max(state.minimum, state.maximum - std::max(page - 1, 0));
}

// Recomputes whether the bar shows and updates the real one. The callers have already checked
// window and bar, so scrollState cannot return null here.
void syncBar(CWnd* window, int bar)
{
    ScrollBarState& state = *scrollState(window, bar);
    const int span = state.maximum - state.minimum;
    // Both ends of the range count, so 0 to 99 holds 100 units: a page of 99 still needs a bar,
    // while a page of 100 shows everything. Page 0 means no page size was set.
    const bool wanted = span > 0 && (state.page == 0 || static_cast<int>(state.page) <= span);
    // With disableNoScroll a bar that has nothing to scroll stays visible, as long as the range is
    // not empty.
    state.shown = wanted || (state.disableNoScroll && span >= 0 && state.maximum != state.minimum);
    // A window without a non-client area does not get one just to hide a bar it never had.
    if (!state.shown && !window->windowState().nonClient)
        return;
    NonClientArea::ensure(window)->syncScrollBar(bar);
}

// Takes ownership and returns the handle. The handle is read before the move; a context without
// one is destroyed on return and 0 is given.
HDC keepContext(std::unique_ptr<CDC> context)
{
    const HDC hdc = context ? context->GetSafeHdc() : 0;
    if (hdc)
        openContexts[hdc] = std::move(context);
    return hdc;
}

} // namespace

namespace lumora::afx {

// The shared entry check. Callers can return their failure value straight away, since the last
// error is already set.
CWnd* requireWindow(HWND hwnd)
{
    CWnd* window = CWnd::FromHandlePermanent(hwnd);
    if (!window)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

} // namespace lumora::afx

// ---- geometry ----------------------------------------------------------------------------

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    CWnd* window = requireWindow(hwnd);
    if (!window || !rect)
        return FALSE;
    window->GetClientRect(rect);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    CWnd* window = requireWindow(hwnd);
    if (!window || !rect)
        return FALSE;
    window->GetWindowRect(rect);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    CWnd* window = requireWindow(hwnd);
    if (!window || !point)
        return FALSE;
    window->ClientToScreen(point);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    CWnd* window = requireWindow(hwnd);
    if (!window || !point)
        return FALSE;
    window->ScreenToClient(point);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    CWnd* window = requireWindow(hwnd);
    if (!window)
        return FALSE;
    window->MoveWindow(x, y, width, height, repaint);
    return TRUE;
}

// Unknown handles simply answer FALSE; the last error is left alone because requireWindow is not
// used.
BOOL IsChild(HWND parent, HWND hwnd)
{
    CWnd* outer = CWnd::FromHandlePermanent(parent);
    CWnd* inner = CWnd::FromHandlePermanent(hwnd);
    return outer && inner && outer->IsChild(inner);
}

HWND GetActiveWindow()
{
    CWnd* active = CWnd::GetActiveWindow();
    return active ? active->m_hWnd : 0;
}

HWND GetDesktopWindow()
{
    // The desktop is no window of ours; 0 stands for it where a window may be "none".
    return 0;
}

HWND WindowFromPoint(POINT point)
{
    // widgetAt needs a running application object.
    if (!qApp)
        return 0;
    CWnd* window = windowOfWidget(QApplication::widgetAt(QPoint(point.x, point.y)));
    return window ? window->m_hWnd : 0;
}

// ---- painting -----------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase)
{
    CWnd* window = requireWindow(hwnd);
    if (!window)
        return FALSE;
    window->InvalidateRect(rect, erase);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, LPCRECT rect)
{
    CWnd* window = requireWindow(hwnd);
    if (!window)
        return FALSE;
    window->ValidateRect(rect);
    return TRUE;
}

// Reports the bounding box of the invalid region, which may cover more than the region itself. The
// rectangle may be null when only the yes or no matters.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL)
{
    CWnd* window = requireWindow(hwnd);
    if (!window)
        return FALSE;
    const QRect bounds = window->windowState().invalidRegion.boundingRect();
    if (rect)
        *rect = winRect(bounds);
    return bounds.isEmpty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    CWnd* window = requireWindow(hwnd);
    if (!window)
        return FALSE;
    window->UpdateWindow();
    return TRUE;
}

// Steps run in a fixed order: mark or validate, do the same for the children, then paint at once
// if asked. Updating before the marking would paint the old region.
BOOL RedrawWindow(HWND hwnd, LPCRECT rect, void*, UINT flags)
{
    CWnd* window = requireWindow(hwnd);
    if (!window)
        return FALSE;
    if (flags & RDW_INVALIDATE)
        window->InvalidateRect(rect, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_VALIDATE)
        window->ValidateRect(rect);
    // Direct child windows are visited and pass the same flags on, which reaches the deeper
    // levels. They get a null rectangle because `rect` is in the parent's coordinates.
    if (flags & RDW_ALLCHILDREN)
        for (QObject* child : window->children())
            if (auto* inner = dynamic_cast<CWnd*>(child); inner && inner->m_hWnd)
                ::RedrawWindow(inner->m_hWnd, nullptr, nullptr, flags);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        window->UpdateWindow();
    return TRUE;
}

// Yields a context only while a PaintScope exists for the window. The CPaintDC is parked in
// openContexts so that it lives on after this call, until EndPaint.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    CWnd* window = requireWindow(hwnd);
    PaintScope* scope = window ? PaintScope::of(window) : nullptr;
    if (!scope || !paint) {
        // Outside a paint event the toolkit cannot paint a window; the region stays
        // invalid and is painted by the next paint event.
        if (paint)
            *paint = PAINTSTRUCT {};
        return 0;
    }
    paint->hdc = keepContext(std::make_unique<CPaintDC>(window));
    paint->fErase = scope->needsErase() ? TRUE : FALSE;
    paint->rcPaint = winRect(scope->region().boundingRect());
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    // Erasing the entry destroys the CPaintDC, so the handle must not be used afterwards. A zero
    // handle from a BeginPaint that gave no context is skipped.
    if (paint && paint->hdc)
        openContexts.erase(paint->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    // Handle 0 is a valid request here, so it must not reach requireWindow, which would record an
    // error.
    if (hwnd == 0)
        return lumora::afxgdi::acquireWindowDC(nullptr);
    CWnd* window = requireWindow(hwnd);
    return window ? lumora::afxgdi::acquireWindowDC(window) : 0;
}

HDC GetWindowDC(HWND hwnd)
{
    return GetDC(hwnd);
}

// The handle may come from BeginPaint or from GetDC, so the kept contexts are tried first and the
// window contexts second.
int ReleaseDC(HWND, HDC hdc)
{
    if (openContexts.erase(hdc) > 0)
        return 1;
    return lumora::afxgdi::releaseWindowDC(hdc) ? 1 : 0;
}

// Moves the pixels of the area and works out the strip left uncovered. The area is the scroll
// rectangle cut to the clip rectangle and to the window. For an area 100 high and dy -10, the
// uncovered strip is the bottom 10 rows.
int ScrollWindowEx(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect, void*,
    LPRECT updateRect, UINT flags)
{
    CWnd* window = requireWindow(hwnd);
    if (!window)
        return ERROR;
    QRect area = scrollRect ? qrect(*scrollRect) : window->rect();
    if (clipRect)
        area &= qrect(*clipRect);
    area &= window->rect();
    // Cleared before the early return, so a call that scrolls nothing still reports an empty
    // rectangle.
    if (updateRect)
        *updateRect = RECT { 0, 0, 0, 0 };
    if (area.isEmpty() || (dx == 0 && dy == 0))
        return NULLREGION;
    WindowState& state = window->windowState();
    // What was waiting to be painted moves with the pixels.
    const QRegion pending = state.invalidRegion & area;
    state.invalidRegion -= pending;
    // Cut to the area again, because pending parts shifted out of it have no pixels left to
    // repaint.
    state.invalidRegion += pending.translated(dx, dy) & area;
    window->scroll(dx, dy, area);
    // Whatever the shifted area no longer covers has no moved pixels to show.
    const QRegion uncovered = QRegion(area) - QRegion(area.translated(dx, dy));
    // Without either flag the uncovered strip is not marked, and repainting it is up to the
    // caller, who learns of it through updateRect.
    if (flags & (SW_INVALIDATE | SW_ERASE)) {
        state.invalidRegion += uncovered;
        if (flags & SW_ERASE)
            state.eraseRegion += uncovered;
    }
    if (updateRect)
        *updateRect = winRect(uncovered.boundingRect());
    return uncovered.isEmpty() ? NULLREGION : SIMPLEREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect)
{
    return ScrollWindowEx(hwnd, dx, dy, scrollRect, clipRect, nullptr, nullptr, SW_INVALIDATE)
        != ERROR;
}

// ---- scroll bars ----------------------------------------------------------------------------

int SetScrollPos(HWND hwnd, int bar, int position, BOOL)
{
    // Returns the position from before the call. That can be 0 as well, so 0 alone does not mean
    // failure.
    CWnd* window = requireWindow(hwnd);
    ScrollBarState* state = scrollState(window, bar);
    if (!state)
        return 0;
    const int before = state->position;
    // Limits the position to what the page allows: with range 0 to 99 and page 10, a request for
    // 95 is stored as 90.
    state->position = std::clamp(position, state->minimum, highestPosition(*state));
    state->trackPosition = state->position;
    syncBar(window, bar);
    return before;
}

int GetScrollPos(HWND hwnd, int bar)
{
    ScrollBarState* state = scrollState(requireWindow(hwnd), bar);
    return state ? state->position : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL)
{
    CWnd* window = requireWindow(hwnd);
    ScrollBarState* state = scrollState(window, bar);
    if (!state)
        return FALSE;
    state->minimum = minimum;
    state->maximum = maximum;
    // The old position may lie outside the new range and is pulled in: 80 becomes 50 when the
    // range shrinks to 0 to 50 with no page.
    state->position
        = std::clamp(state->position, minimum, std::max(minimum, highestPosition(*state)));
    syncBar(window, bar);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minimum, int* maximum)
{
    ScrollBarState* state = scrollState(requireWindow(hwnd), bar);
    if (!state)
        return FALSE;
    if (minimum)
        *minimum = state->minimum;
    if (maximum)
        *maximum = state->maximum;
    return TRUE;
}

// Applies the fields named in fMask, and the order matters: the page is limited by the new range,
// and the position is clamped last, against both.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL)
{
    CWnd* window = requireWindow(hwnd);
    ScrollBarState* state = scrollState(window, bar);
    if (!state || !info)
        return 0;
    if (info->fMask & SIF_RANGE) {
        state->minimum = info->nMin;
        state->maximum = info->nMax;
    }
    // A page cannot exceed the number of units in the range; 0 to 99 allows at most 100.
    if (info->fMask & SIF_PAGE)
        state->page = std::min<UINT>(
            info->nPage, static_cast<UINT>(std::max(0, state->maximum - state->minimum + 1)));
    if (info->fMask & SIF_POS)
        state->position = info->nPos;
    // Set afresh on each call, so a call without the flag switches the behaviour off again.
    state->disableNoScroll = (info->fMask & SIF_DISABLENOSCROLL) != 0;
    // Runs even without SIF_POS, since a new range or page can push the existing position out of
    // bounds.
    state->position = std::clamp(state->position, state->minimum, highestPosition(*state));
    state->trackPosition = state->position;
    syncBar(window, bar);
    // The position after clamping, which may differ from the one asked for.
    return state->position;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    ScrollBarState* state = scrollState(requireWindow(hwnd), bar);
    if (!state || !info)
        return FALSE;
    // Only the fields asked for in fMask are written; the rest of the caller's structure keeps its
    // values.
    if (info->fMask & SIF_RANGE) {
        info->nMin = state->minimum;
        info->nMax = state->maximum;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = state->page;
    if (info->fMask & SIF_POS)
        info->nPos = state->position;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = state->trackPosition;
    return TRUE;
}

// Overrides the computed visibility directly. It holds until the next change of position, range or
// page, when syncBar decides anew.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    CWnd* window = requireWindow(hwnd);
    if (!window)
        return FALSE;
    for (int one : { SB_HORZ, SB_VERT }) {
        if (bar != one && bar != SB_BOTH)
            continue;
        ScrollBarState& state = *scrollState(window, one);
        state.shown = show != FALSE;
        // Hiding needs no work when the window has no non-client area yet; showing creates one.
        if (show || window->windowState().nonClient)
            NonClientArea::ensure(window)->syncScrollBar(one);
    }
    return TRUE;
}

// ---- window procedure, style, properties ----------------------------------------------------

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    CWnd* window = requireWindow(hwnd);
    if (!window)
        return 0;
    WindowState& state = window->windowState();
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(state.procedure);
    case GWL_STYLE:
        // Going through LONG keeps the sign as in the 32-bit call: a style of 0x80000000 comes
        // back as a negative number.
        return static_cast<LONG>(state.style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(state.exStyle);
    case GWLP_ID:
        return static_cast<LONG_PTR>(state.id);
    case GWLP_USERDATA:
        return state.userData;
    case GWLP_HWNDPARENT:
        return window->GetParent() ? static_cast<LONG_PTR>(window->GetParent()->m_hWnd) : 0;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    // Stored values can be 0 too, so a caller must look at the last error to recognise a failure.
    return 0;
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    CWnd* window = requireWindow(hwnd);
    if (!window)
        return 0;
    WindowState& state = window->windowState();
    // Read before the switch changes anything, as the caller expects the previous value back.
    const LONG_PTR before = GetWindowLongPtr(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is refused and the current one stays in place.
        if (value == 0)
            return lumora::kernel::failWith(ERROR_INVALID_PARAMETER);
        state.procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_STYLE: {
        const DWORD style = static_cast<DWORD>(value);
        // Removing every bit not in the new style and adding those that are leaves exactly the new
        // style. Unlike the extended style, it goes through the window's method rather than
        // straight into the state.
        window->ModifyStyle(~style, style);
        break;
    }
    case GWL_EXSTYLE:
        state.exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_ID:
        state.id = static_cast<UINT>(value);
        break;
    case GWLP_USERDATA:
        state.userData = value;
        break;
    default:
        // GWLP_HWNDPARENT also ends up here: it can be read but not set through this call.
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return before;
}

// Keeps only what fits a LONG. Pointers such as the procedure or user data need the Ptr form on
// 64-bit builds.
LONG GetWindowLong(HWND hwnd, int index)
{
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

// Calls the procedure directly without looking up the handle, which lets a replaced procedure pass
// messages on to the one before it.
LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(hwnd, message, wParam, lParam) : 0;
}

BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data)
{
    CWnd* window = requireWindow(hwnd);
    if (!window || !name)
        return FALSE;
    // Setting a name again replaces its value. Only the handle is stored; releasing what it refers
    // to remains the caller's job.
    window->windowState().properties[name] = data;
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name)
{
    CWnd* window = CWnd::FromHandlePermanent(hwnd);
    if (!window || !name)
        return nullptr;
    auto& properties = window->windowState().properties;
    // Uses find rather than the index operator, so asking for an unknown name does not add an
    // entry.
    auto found = properties.find(name);
    return found == properties.end() ? nullptr : found->second;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name)
{
    CWnd* window = CWnd::FromHandlePermanent(hwnd);
    if (!window || !name)
        return nullptr;
    auto& properties = window->windowState().properties;
    auto found = properties.find(name);
    if (found == properties.end())
        return nullptr;
    // Saved before the erase, which invalidates the iterator. The handle goes back to the caller,
    // who may need to release it.
    HANDLE data = found->second;
    properties.erase(found);
    return data;
}

// ---- text ------------------------------------------------------------------------------------

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    // The handle is checked first so that a bad one sets the last error. Null text is sent as an
    // empty string, sparing handlers a null pointer.
    if (!requireWindow(hwnd))
        return FALSE;
    return static_cast<BOOL>(
        ::SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int bufferSize)
{
    if (!requireWindow(hwnd) || !buffer || bufferSize <= 0)
        return 0;
    return static_cast<int>(::SendMessage(
        hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferSize), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    if (!requireWindow(hwnd))
        return 0;
    return static_cast<int>(::SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- dialog items ------------------------------------------------------------------------------

HWND GetDlgItem(HWND dialog, int id)
{
    CWnd* parent = requireWindow(dialog);
    if (!parent)
        return 0;
    // Searches the whole window table for a child window with this id whose direct parent is the
    // dialog, so controls nested deeper are not found. With duplicate ids the first in table order
    // wins.
    for (CWnd* window : allWindows()) {
        if (window->GetDlgCtrlID() == id && (window->GetStyle() & WS_CHILD)
            && ::GetParent(window->m_hWnd) == dialog)
            return window->m_hWnd;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return 0;
}

int GetDlgCtrlID(HWND hwnd)
{
    CWnd* window = requireWindow(hwnd);
    return window ? window->GetDlgCtrlID() : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND item = GetDlgItem(dialog, id);
    // A missing item gives 0, which a message may also return as its normal answer.
    return item ? ::SendMessage(item, message, wParam, lParam) : 0;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Cleared first, so that each early return reports failure. Callers need this flag to tell a
    // real 0 from an unreadable text.
    if (translated)
        *translated = FALSE;
    const HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    char text[64] = {};
    GetWindowText(item, text, sizeof text);
    const char* begin = text;
    while (*begin == ' ')
        ++begin;
    // A minus sign is rejected for unsigned reads before parsing, so even "-0" fails there.
    if (*begin == '\0' || (!isSigned && *begin == '-'))
        return 0;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not reset it on success, so an old value
    // would look like a failure.
    errno = 0;
    // Parsed in 64 bits to cover both ranges: "4294967295" is accepted unsigned and refused
    // signed.
    const long long value = std::strtoll(begin, &end, 10);
    // Trailing blanks are allowed, other leftovers are not: "12 " reads as 12, while "12a" fails.
    while (end && *end == ' ')
        ++end;
    const bool inRange = isSigned ? value >= INT32_MIN && value <= INT32_MAX
                                  : value >= 0 && value <= static_cast<long long>(UINT32_MAX);
    if (errno != 0 || !end || *end != '\0' || end == begin || !inRange)
        return 0;
    if (translated)
        *translated = TRUE;
    // Signed results travel as UINT: -5 is returned as 4294967291 and becomes -5 again when cast
    // to int.
    return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The same bits read differently by sign: 4294967295 is written as "-1" when signed.
    const std::string text
        = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    const HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int bufferSize)
{
    const HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(GetWindowText(item, buffer, bufferSize)) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    const HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    ::SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    const HWND item = GetDlgItem(dialog, id);
    return item ? static_cast<UINT>(::SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    // Both ends of the range are included. Ids without a control are passed over, and a checkId
    // outside the range leaves all the buttons cleared.
    for (int id = firstId; id <= lastId; ++id)
        CheckDlgButton(dialog, id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// ---- capture and cursor position ------------------------------------------------------------

HWND SetCapture(HWND hwnd)
{
    CWnd* window = requireWindow(hwnd);
    const HWND before = captured ? captured->m_hWnd : 0;
    // A bad handle leaves the present capture as it is.
    if (!window)
        return before;
    if (captured && captured != window) {
        // The old window lets go of the mouse and is told the handle of its successor. While it
        // handles the message, GetCapture still names the old window.
        captured->releaseMouse();
        ::SendMessage(before, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
    }
    captured = window;
    // Qt lets only visible widgets grab the mouse. A hidden window is still recorded as the
    // capture holder.
    if (window->isVisible())
        window->grabMouse();
    return before;
}

BOOL ReleaseCapture()
{
    if (!captured)
        return TRUE;
    QPointer<CWnd> window = captured;
    // Cleared before the message goes out, so a handler that calls GetCapture sees 0 and one that
    // calls ReleaseCapture returns at once instead of recursing.
    captured = nullptr;
    window->releaseMouse();
    // A window whose handle is already gone gets no message.
    if (window->m_hWnd)
        ::SendMessage(window->m_hWnd, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return captured && captured->m_hWnd ? captured->m_hWnd : 0;
}

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
        return FALSE;
    // Qt gives the position in global screen coordinates, so a caller wanting client coordinates
    // must pass it through ScreenToClient.
    const QPoint position = QCursor::pos();
    *point = POINT { position.x(), position.y() };
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    QCursor::setPos(x, y);
    return TRUE;
}

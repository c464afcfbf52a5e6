/*
 * Implements a list box control whose state hangs on the window, not on the C++ object:
 * OnCreatingWindow puts a ListBoxData into windowState().control, and the methods cast it back
 * from there. Window messages and LB_ messages meet in DefWindowProc, which asks ListBoxModel to
 * change items, selection, caret or top index and then refreshes the scroll bar and the painted
 * area. Key and mouse input takes a longer way through onKey or onMouse to userChanged, which also
 * notifies the parent. The public methods near the end are thin wrappers that send the matching
 * LB_ message to the list's own window. Parent handlers run in the middle of several of these
 * paths and may destroy the window, so the code checks the saved handle before going on.
 */
#include "platform/afx/ui/CListBox.h"

#include "platform/afx/ui/VirtualKeys.h"
#include "platform/afx/ui/WindowFunctions.h"
#include "platform/afx/ui/gdi/CDC.h"
#include "platform/afx/ui/internal/ControlSupport.h"
#include "platform/afx/ui/internal/ListBoxModel.h"
#include "platform/afx/ui/internal/WindowState.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstring>
#include <strings.h>

using namespace lumora::afx;

namespace {

// Per-window state, created in OnCreatingWindow and reached by static_cast without a type check.
// The control slot of a list box window must therefore hold this type and nothing else.
struct ListBoxData : ControlData {
    ListBoxModel model;
    // One height in pixels shared by all items. The font height replaces this default at creation,
    // and an owner-drawing parent or LB_SETITEMHEIGHT can change it later.
    int itemHeight = 16;
    bool wantsScrollBar = false;
    // Set by a plain button press and cleared on release; while it is false, mouse moves are
    // ignored.
    bool dragging = false;
};

// The tests run from strongest to weakest, so combined style bits resolve in a fixed way:
// LBS_NOSEL beats the rest, and LBS_EXTENDEDSEL together with LBS_MULTIPLESEL gives Extended.
ListBoxModel::Selection selectionOf(DWORD style)
{
    if (style & LBS_NOSEL)
        return ListBoxModel::Selection::None;
    if (style & LBS_EXTENDEDSEL)
        return ListBoxModel::Selection::Extended;
    if (style & LBS_MULTIPLESEL)
        return ListBoxModel::Selection::Multiple;
    return ListBoxModel::Selection::Single;
}

bool ownerDrawn(DWORD style)
{
    return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// Searches in a circle, ignoring case, starting behind startAfter and looking at startAfter itself
// last. A non-exact search compares just the first strlen(text) characters, so it finds items that
// begin with the text.
int findText(const ListBoxModel& model, int startAfter, LPCSTR text, bool exact)
{
    const int count = model.count();
    if (count == 0 || !text)
        return LB_ERR;
    const size_t length = std::strlen(text);
    for (int step = 1; step <= count; ++step) {
        // With 5 items and startAfter 3, the steps give 4, 0, 1, 2, 3. With startAfter -1 they
        // give 0 to 4, a plain search from the top.
        const int index = ((startAfter < 0 ? -1 : startAfter) + step) % count;
        const std::string& item = model.item(index)->text;
        const bool found = exact ? strcasecmp(item.c_str(), text) == 0
                                 : strncasecmp(item.c_str(), text, length) == 0;
        if (found)
            return index;
    }
    return LB_ERR;
}

} // namespace

CListBox::CListBox() = default;

CListBox::~CListBox() = default;

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "LISTBOX", "", style | WS_CHILD, rect, parent, id);
}

// Needs the control data to exist, so it must not be called before OnCreatingWindow has run. The
// reference points into the window state and is dead once that state goes.
ListBoxModel& CListBox::model() const
{
    return static_cast<ListBoxData*>(windowState().control.get())->model;
}

// Runs before the window is complete, so the style comes from the creation data. What needs a
// working handle, such as asking the parent for a height or setting the scroll bar, waits for
// OnWindowCreated.
void CListBox::OnCreatingWindow(const CREATESTRUCT& cs)
{
    const DWORD style = static_cast<DWORD>(cs.style);
    auto data = std::make_unique<ListBoxData>();
    data->model = ListBoxModel(selectionOf(style), (style & LBS_SORT) != 0);
    // The height later serves as a divisor, hence the lower limit of 1.
    data->itemHeight = std::max(1, QFontMetrics(font()).height());
    data->wantsScrollBar = (style & WS_VSCROLL) != 0;
    windowState().control = std::move(data);
    // StrongFocus accepts focus by Tab and by click; without WS_TABSTOP the list can still be
    // clicked into but is skipped by Tab.
    setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
}

void CListBox::OnWindowCreated()
{
    CWnd::OnWindowCreated();
    if (ownerDrawn(GetStyle())) {
        // The struct goes out filled with the font-based height, so a parent that leaves it
        // untouched keeps that height. An answer of 0 is dropped below.
        MEASUREITEMSTRUCT measure { ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID()), 0,
            static_cast<UINT>(width()), static_cast<UINT>(itemHeight()), 0 };
        if (const HWND parent = ::GetParent(m_hWnd))
            ::SendMessage(
                parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        if (measure.itemHeight > 0)
            static_cast<ListBoxData*>(windowState().control.get())->itemHeight
                = static_cast<int>(measure.itemHeight);
    }
    // Comes last because the page size depends on the item height just settled.
    updateScrollBar();
}

int CListBox::itemHeight() const
{
    return static_cast<ListBoxData*>(windowState().control.get())->itemHeight;
}

// Counts rows that fit completely, but at least one, so paging still moves in a very low window. A
// height of 100 with 16-pixel items gives 6; a height of 10 gives 1.
int CListBox::visibleItems() const
{
    return std::max(1, height() / std::max(1, itemHeight()));
}

// Copies count, page size and top index from the model to the scroll bar. Call it after any change
// to one of these, since the bar does not follow the model by itself.
void CListBox::updateScrollBar()
{
    auto* data = static_cast<ListBoxData*>(windowState().control.get());
    if (!data || !data->wantsScrollBar || !m_hWnd)
        return;
    SCROLLINFO info {};
    info.cbSize = sizeof info;
    // With LBS_DISABLENOSCROLL a bar that has nothing to scroll stays visible but disabled;
    // without it the bar disappears.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS
        | ((GetStyle() & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
    info.nMin = 0;
    // The range is inclusive, so it ends at the last index. With 20 items and 6 visible, the range
    // 0 to 19 and page 6 let the thumb reach 14, where items 14 to 19 are in view.
    info.nMax = std::max(0, data->model.count() - 1);
    info.nPage = static_cast<UINT>(visibleItems());
    info.nPos = data->model.topIndex();
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
}

// Moves the view and repaints if it really moved. It compares the top index the model holds before
// and after, not the requested value, so a request that changes nothing causes no flicker.
void CListBox::scrollTo(int top)
{
    const int before = model().topIndex();
    model().setTopIndex(top, visibleItems());
    if (model().topIndex() == before)
        return;
    updateScrollBar();
    Invalidate(TRUE);
}

// Maps a point in the window to the nearest item and returns -1 only for an empty list. Points
// above or below the items are clamped to the first or last index, and the optional flag tells
// whether that happened or the point lay outside the window.
int CListBox::itemAt(CPoint point, bool* outside) const
{
    const int count = model().count();
    // With 16-pixel items and top index 10, y = 40 is row 2 and so item 12. Negative y is handled
    // apart because integer division would round -5 / 16 to 0, the first visible row.
    const int row = point.y < 0 ? -1 : point.y / std::max(1, itemHeight());
    const int index = model().topIndex() + row;
    if (outside)
        *outside = point.x < 0 || point.x >= width() || point.y < 0 || point.y >= height()
            || index >= count || index < 0;
    return count == 0 ? -1 : std::clamp(index, 0, count - 1);
}

// The common end of key and mouse actions: bring the caret into view, refresh, then notify.
// `changed` governs only the notification, since the caret or view may need redrawing in either
// case.
void CListBox::userChanged(bool changed)
{
    const HWND self = m_hWnd;
    model().ensureVisible(model().caret(), visibleItems());
    updateScrollBar();
    Invalidate(TRUE);
    // The notification comes last because the parent's handler may destroy the list. Callers that
    // continue after this method must test the window handle again.
    if (changed && ::IsWindow(self) && (GetStyle() & LBS_NOTIFY))
        notifyParent(this, LBN_SELCHANGE);
}

// Draws from the top index down until a row starts below the window, so a partly visible last row
// is drawn too. Selection, focus and enabled state are turned into ODS_ flags here, which gives
// owner-drawn and ordinary lists the same description of an item.
void CListBox::paintItems()
{
    CPaintDC dc(this);
    const int height = itemHeight();
    const int width = this->width();
    const ListBoxModel& items = model();
    const HWND parent = ::GetParent(m_hWnd);
    const bool focused = hasFocus();
    for (int index = items.topIndex(); index < items.count(); ++index) {
        const int top = (index - items.topIndex()) * height;
        if (top >= this->height())
            break;
        CRect place(0, top, width, top + height);
        // Rows outside the area to be repainted are skipped, which spares the parent needless
        // WM_DRAWITEM messages.
        if (!dc.RectVisible(&place))
            continue;
        const ListBoxModel::Item& item = *items.item(index);
        UINT state = 0;
        if (item.selected)
            state |= ODS_SELECTED;
        // The focus mark belongs to the caret, not to the selection; in a multiple-selection list
        // the two can be different items.
        if (focused && index == items.caret())
            state |= ODS_FOCUS;
        if (!isEnabled())
            state |= ODS_DISABLED;
        DRAWITEMSTRUCT draw { ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID()),
            static_cast<UINT>(index), ODA_DRAWENTIRE, state, m_hWnd, dc.GetSafeHdc(), place,
            item.data };
        // An ordinary list calls its virtual DrawItem directly, so a subclass that overrides it
        // changes the drawing even without an owner-draw style.
        if (ownerDrawn(GetStyle()) && parent)
            ::SendMessage(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        else
            DrawItem(&draw);
    }
}

// The default look of an item. It is reached directly from paintItems, or through OnChildNotify
// when a parent passes WM_DRAWITEM back to the list object. An itemID without an item draws
// nothing.
void CListBox::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    const ListBoxModel::Item* item = model().item(static_cast<int>(drawItem->itemID));
    if (!dc || !item)
        return;
    const bool selected = (drawItem->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&drawItem->rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    CRect text = drawItem->rcItem;
    text.left += 2;
    // DT_NOPREFIX keeps an ampersand in the text visible instead of underlining the character
    // after it.
    dc->DrawText(CString(item->text), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // Drawn last, because the solid fill and the text would otherwise cover it.
    if (drawItem->itemState & ODS_FOCUS)
        dc->DrawFocusRect(&drawItem->rcItem);
}

// Leaves the struct alone, so the font height filled in by OnWindowCreated stands.
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT)
{ }

int CListBox::VKeyToItem(UINT, UINT)
{
    return -1;
}

int CListBox::CharToItem(UINT, UINT)
{
    return -1;
}

// Routes owner-draw and key questions that come back from the parent to the virtual methods.
// Returning TRUE marks the message as answered, with the answer in *result; other messages go to
// the base class.
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_DRAWITEM:
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    case WM_MEASUREITEM:
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        *result = TRUE;
        return TRUE;
    case WM_VKEYTOITEM:
        *result = VKeyToItem(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_CHARTOITEM:
        *result = CharToItem(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// Handles one key press: the parent may be asked first, then the model interprets the key together
// with Shift and Ctrl.
LRESULT CListBox::onKey(UINT key)
{
    const HWND self = m_hWnd;
    ListBoxModel& items = model();
    if (GetStyle() & LBS_WANTKEYBOARDINPUT) {
        const HWND parent = ::GetParent(self);
        // The caret travels in a 16-bit word, where -1 would arrive as 65535, so a negative caret
        // is sent as 0.
        const int caret = std::max(0, items.caret());
        const LRESULT answer = parent
            ? ::SendMessage(parent, WM_VKEYTOITEM, MAKEWPARAM(static_cast<int>(key), caret),
                static_cast<LPARAM>(self))
            : -1;
        // The parent may have destroyed the list while answering, so the window is tested before
        // the model is touched again.
        if (!::IsWindow(self) || answer == -2)
            return 0;
        // Moving the caret first makes the key act from the item the parent named.
        if (answer >= 0)
            model().setCaret(static_cast<int>(answer));
    }
    bool changed = false;
    // GetKeyState sets the high bit while a key is down, which makes the returned value negative.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    // A false result ends the handling here, with no redraw and no notification.
    if (!model().key(key, shift, control, visibleItems(), &changed))
        return 0;
    userChanged(changed);
    return 0;
}

// Selects on press, extends the selection while dragging and ends the drag on release. The pointer
// is captured during a drag so that moves beyond the window's edge still arrive and can scroll.
LRESULT CListBox::onMouse(UINT message, WPARAM flags, CPoint point)
{
    auto* data = static_cast<ListBoxData*>(windowState().control.get());
    const HWND self = m_hWnd;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        bool outside = false;
        const int index = itemAt(point, &outside);
        if (index < 0)
            return 0;
        const bool changed
            = data->model.click(index, (flags & MK_SHIFT) != 0, (flags & MK_CONTROL) != 0);
        // The second press of a double click does not start a drag.
        data->dragging = message == WM_LBUTTONDOWN;
        if (data->dragging)
            ::SetCapture(self);
        // A single press is reported even on an item that was already selected; a double click
        // reports a selection change only if there was one.
        userChanged(changed || message == WM_LBUTTONDOWN);
        // The selection notification just sent may have closed the window, so the saved handle is
        // checked before the second one.
        if (message == WM_LBUTTONDBLCLK && ::IsWindow(self) && (GetStyle() & LBS_NOTIFY))
            notifyParent(this, LBN_DBLCLK);
        return 0;
    }
    case WM_MOUSEMOVE: {
        // The button flag is tested besides `dragging`, so a move without the button held selects
        // nothing.
        if (!data->dragging || !(flags & MK_LBUTTON))
            return 0;
        // Beyond the top or bottom edge the list scrolls along.
        if (point.y < 0)
            scrollTo(data->model.topIndex() - 1);
        else if (point.y >= height())
            scrollTo(data->model.topIndex() + 1);
        // Scrolling has already happened, so the point is pulled back to the edge to pick the row
        // now shown there. In a window 96 pixels high, y = 120 becomes 95, which is row 5 with
        // 16-pixel items.
        const int index = itemAt(
            CPoint(point.x, std::clamp<int>(point.y, 0, std::max(0, height() - 1))), nullptr);
        if (index >= 0 && data->model.dragTo(index))
            userChanged(true);
        return 0;
    }
    case WM_LBUTTONUP:
        // Capture is released only if a press in this list took it.
        if (data->dragging) {
            data->dragging = false;
            ::ReleaseCapture();
        }
        return 0;
    }
    return 0;
}

// The single entry point for window and LB_ messages. Messages not answered here, and any that
// arrive before the control data exists, go to CWnd.
LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!windowState().control)
        return CWnd::DefWindowProc(message, wParam, lParam);
    ListBoxModel& items = model();
    auto* data = static_cast<ListBoxData*>(windowState().control.get());
    // Many LB_ messages carry an index in wParam. Going through the 32-bit LONG turns a widened -1
    // back into -1, which matters for searches and for clearing a selection.
    const int index = static_cast<int>(static_cast<LONG>(wParam));
    auto changedContent = [this] {
        updateScrollBar();
        Invalidate(TRUE);
    };
    switch (message) {
    case WM_PAINT:
        paintItems();
        return 0;
    case WM_SIZE:
        // The same top index is set again so that the model can judge it against the new number of
        // visible rows. scrollTo would not do here, as it skips the refresh when the top index
        // stays the same.
        items.setTopIndex(items.topIndex(), visibleItems());
        updateScrollBar();
        Invalidate(TRUE);
        return 0;
    case WM_KEYDOWN:
        return onKey(static_cast<UINT>(wParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        return onMouse(message, wParam, CPoint(lParam));
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus rectangle depends on the focus, so both messages need a repaint; FALSE leaves
        // the background unerased.
        Invalidate(FALSE);
        if (GetStyle() & LBS_NOTIFY)
            notifyParent(this, message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_VSCROLL:
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            scrollTo(items.topIndex() - 1);
            break;
        case SB_LINEDOWN:
            scrollTo(items.topIndex() + 1);
            break;
        case SB_PAGEUP:
            scrollTo(items.topIndex() - visibleItems());
            break;
        case SB_PAGEDOWN:
            scrollTo(items.topIndex() + visibleItems());
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The position comes in a 16-bit word, so thumb messages can name items up to 65535.
            scrollTo(HIWORD(wParam));
            break;
        case SB_TOP:
            scrollTo(0);
            break;
        case SB_BOTTOM:
            scrollTo(items.count());
            break;
        }
        return 0;
    case WM_MOUSEWHEEL:
        // One wheel notch is 120 units and moves three items: +120 scrolls 3 up, -240 scrolls 6
        // down.
        scrollTo(items.topIndex() - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
        return 0;
    case WM_GETDLGCODE:
        // Tells a surrounding dialog to leave arrow keys and characters to the list instead of
        // using them for navigation.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        // In an owner-drawn list without LBS_HASSTRINGS, lParam is not a text but the item's own
        // number. It is stored as item data and must not be read as a pointer to characters.
        const bool strings = !ownerDrawn(GetStyle()) || (GetStyle() & LBS_HASSTRINGS);
        std::string text = strings && lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        const UINT_PTR itemData = strings ? 0 : static_cast<UINT_PTR>(lParam);
        const int at = message == LB_ADDSTRING ? items.add(std::move(text), itemData)
                                               : items.insert(index, std::move(text), itemData);
        changedContent();
        return at;
    }
    case LB_DELETESTRING: {
        const int left = items.remove(index);
        if (left != LB_ERR)
            changedContent();
        return left;
    }
    case LB_RESETCONTENT:
        items.clear();
        changedContent();
        return 0;
    case LB_GETCOUNT:
        return items.count();
    case LB_GETTEXT:
        if (!items.item(index))
            return LB_ERR;
        return copyText(items.item(index)->text, static_cast<WPARAM>(-1) >> 1, lParam);
    case LB_GETTEXTLEN:
        return items.item(index) ? static_cast<LRESULT>(items.item(index)->text.size()) : LB_ERR;
    case LB_GETITEMDATA:
        // LB_ERR is -1, so an item whose stored number is -1 looks the same as a missing item.
        return items.item(index) ? static_cast<LRESULT>(items.item(index)->data) : LB_ERR;
    case LB_SETITEMDATA:
        return items.setData(index, static_cast<UINT_PTR>(lParam)) ? LB_OKAY : LB_ERR;
    case LB_GETSEL:
        return items.item(index) ? (items.isSelected(index) ? 1 : 0) : LB_ERR;
    case LB_SETSEL: {
        // The parameters are the other way round than in most index messages: wParam is the new
        // state and lParam the index.
        const LRESULT result = items.setSelected(static_cast<int>(lParam), wParam != 0);
        if (result != LB_ERR) {
            // Scrolls to the caret, not to the given index, which may be -1 for all items.
            items.ensureVisible(items.caret(), visibleItems());
            changedContent();
        }
        return result;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        // LB_SELITEMRANGEEX has no state parameter; the order of its ends decides. 2 and 5 select
        // items 2 to 5, while 5 and 2 deselect the same items. The plain message takes the state
        // from wParam and both ends from the 16-bit halves of lParam.
        const bool select
            = message == LB_SELITEMRANGE ? wParam != 0 : index <= static_cast<int>(lParam);
        const int first = message == LB_SELITEMRANGE ? LOWORD(lParam)
                                                     : std::min(index, static_cast<int>(lParam));
        const int last = message == LB_SELITEMRANGE ? HIWORD(lParam)
                                                    : std::max(index, static_cast<int>(lParam));
        const LRESULT result = items.selectRange(first, last, select);
        changedContent();
        return result;
    }
    case LB_GETSELCOUNT:
        return items.selectedCount();
    case LB_GETSELITEMS: {
        if (items.mode() != ListBoxModel::Selection::Multiple
            && items.mode() != ListBoxModel::Selection::Extended)
            return LB_ERR;
        const std::vector<int> selected = items.selectedItems();
        // Copies no more than the caller has room for and returns that number: 7 selected items
        // and room for 4 give the first 4 and the answer 4.
        const size_t room = std::min<size_t>(selected.size(), wParam);
        auto* out = reinterpret_cast<int*>(lParam);
        if (out)
            std::copy(selected.begin(), selected.begin() + static_cast<long>(room), out);
        return static_cast<LRESULT>(room);
    }
    case LB_SETCURSEL: {
        const LRESULT result = items.setCurrentSelection(index);
        if (result != LB_ERR)
            items.ensureVisible(index, visibleItems());
        // On Windows, LB_SETCURSEL with -1 clears the selection and still answers LB_ERR, so that
        // answer is no proof that nothing changed. The redraw therefore does not depend on it.
        changedContent();
        return result;
    }
    case LB_GETCURSEL:
        return items.currentSelection();
    case LB_SETCARETINDEX: {
        const LRESULT result = items.setCaret(index);
        if (result != LB_ERR) {
            items.ensureVisible(index, visibleItems());
            changedContent();
        }
        return result;
    }
    case LB_GETCARETINDEX:
        return items.caret();
    case LB_SETANCHORINDEX:
        // No repaint is needed, as painting does not show the anchor.
        return items.setAnchor(index);
    case LB_GETANCHORINDEX:
        return items.count() == 0 ? LB_ERR : items.anchor();
    case LB_SETTOPINDEX:
        // An empty list accepts any index from 0 up, so setting the top before items are added is
        // no error.
        if (index < 0 || (index >= items.count() && items.count() > 0))
            return LB_ERR;
        scrollTo(index);
        return LB_OKAY;
    case LB_GETTOPINDEX:
        return items.topIndex();
    case LB_GETITEMRECT: {
        if (!items.item(index) || !lParam)
            return LB_ERR;
        // Items above the view get negative coordinates: with top index 10 and 16-pixel rows, item
        // 8 starts at -32.
        const int top = (index - items.topIndex()) * itemHeight();
        *reinterpret_cast<RECT*>(lParam) = RECT { 0, top, width(), top + itemHeight() };
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
        return itemHeight();
    case LB_SETITEMHEIGHT:
        // Rejecting 0 keeps the shared height usable as a divisor. wParam is not read, because
        // there is no height per item.
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
            return LB_ERR;
        data->itemHeight = LOWORD(lParam);
        changedContent();
        return LB_OKAY;
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        const int found = itemAt(CPoint(lParam), &outside);
        // The low word holds the index, the high word the outside flag. An empty list answers
        // index 0 with the flag set, so callers must look at the flag first.
        return MAKELONG(static_cast<WORD>(std::max(0, found)), outside ? 1 : 0);
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return findText(
            items, index, reinterpret_cast<LPCSTR>(lParam), message == LB_FINDSTRINGEXACT);
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// Like the wrappers after it, this sends a message instead of reading the model, so calls on this
// object and messages sent to the window handle end in the same code. The const_cast is there
// because SendMessage is not a const method.
int CListBox::GetCount() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCOUNT));
}

int CListBox::GetCurSel() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCURSEL));
}

int CListBox::SetCurSel(int index)
{
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index)));
}

int CListBox::GetSel(int index) const
{
    return static_cast<int>(
        const_cast<CListBox*>(this)->SendMessage(LB_GETSEL, static_cast<WPARAM>(index)));
}

int CListBox::SetSel(int index, BOOL select)
{
    return static_cast<int>(SendMessage(LB_SETSEL, select, index));
}

int CListBox::GetSelCount() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETSELCOUNT));
}

// `items` must have room for `maximum` integers; the result says how many were filled in.
// Single-selection lists answer LB_ERR.
int CListBox::GetSelItems(int maximum, LPINT items) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(
        LB_GETSELITEMS, static_cast<WPARAM>(maximum), reinterpret_cast<LPARAM>(items)));
}

// Both ends are packed into 16 bits each, so they must lie between 0 and 65535.
int CListBox::SelItemRange(BOOL select, int first, int last)
{
    return static_cast<int>(SendMessage(LB_SELITEMRANGE, select, MAKELPARAM(first, last)));
}

int CListBox::GetCaretIndex() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCARETINDEX));
}

int CListBox::SetCaretIndex(int index, BOOL scroll)
{
    return static_cast<int>(SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(index), !scroll));
}

int CListBox::GetAnchorIndex() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETANCHORINDEX));
}

void CListBox::SetAnchorIndex(int index)
{
    SendMessage(LB_SETANCHORINDEX, static_cast<WPARAM>(index));
}

int CListBox::GetTopIndex() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETTOPINDEX));
}

int CListBox::SetTopIndex(int index)
{
    return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index)));
}

// For an owner-drawn list without LBS_HASSTRINGS, the pointer itself becomes the item's data, and
// the caller must keep what it points to alive for as long as it is used.
int CListBox::AddString(LPCSTR text)
{
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CListBox::InsertString(int index, LPCSTR text)
{
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CListBox::DeleteString(UINT index)
{
    return static_cast<int>(SendMessage(LB_DELETESTRING, index));
}

void CListBox::ResetContent()
{
    SendMessage(LB_RESETCONTENT);
}

// The message carries no buffer size, so the buffer must hold GetTextLen(index) characters and the
// terminator.
int CListBox::GetText(int index, LPSTR buffer) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(
        LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer)));
}

// Asks for the length first so that the buffer fits. A missing item leaves `text` empty, which
// looks like an item with an empty text.
void CListBox::GetText(int index, CString& text) const
{
    const int length = GetTextLen(index);
    if (length == LB_ERR) {
        text.Empty();
        return;
    }
    GetText(index, text.GetBuffer(length));
    // Sets the string's length from the terminator; until then the string must not be used in
    // other ways.
    text.ReleaseBuffer();
}

int CListBox::GetTextLen(int index) const
{
    return static_cast<int>(
        const_cast<CListBox*>(this)->SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index)));
}

DWORD_PTR CListBox::GetItemData(int index) const
{
    return static_cast<DWORD_PTR>(
        const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
}

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    return static_cast<int>(
        SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

// A missing item yields a pointer of value -1, not null. Null is what an item with data 0 returns,
// so callers must compare with -1.
void* CListBox::GetItemDataPtr(int index) const
{
    const LRESULT data
        = const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index));
    return data == LB_ERR ? reinterpret_cast<void*>(-1) : reinterpret_cast<void*>(data);
}

int CListBox::SetItemDataPtr(int index, void* data)
{
    return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
}

int CListBox::GetItemRect(int index, LPRECT rect) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(
        LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

int CListBox::GetItemHeight(int index) const
{
    return static_cast<int>(
        const_cast<CListBox*>(this)->SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}

// The new height applies to every item whatever the index. Heights of 0 and 256 to 65535 are
// refused with LB_ERR.
int CListBox::SetItemHeight(int index, UINT height)
{
    return static_cast<int>(SendMessage(
        LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(static_cast<int>(height), 0)));
}

// Returns the nearest item even for a point beside the list, so the result means a hit only while
// `outside` is FALSE.
UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    const LRESULT answer = const_cast<CListBox*>(this)->SendMessage(
        LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    outside = HIWORD(answer) != 0;
    return LOWORD(answer);
}

// Matches the beginning of an item; FindStringExact compares the whole text. Both ignore case, and
// a startAfter of -1 searches from the first item.
int CListBox::FindString(int startAfter, LPCSTR text) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(
        LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}

int CListBox::FindStringExact(int startAfter, LPCSTR text) const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(
        LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}

/*
 * Joins a Qt widget to a window driven by messages. Qt events enter through overrides such as
 * deliverMouse and keyPressEvent, become WM_ messages, and travel through frameworkWindowProc,
 * WindowProc and OnWndMsg to the message map, ending in DefWindowProc when nothing handles them.
 * createWindow and finishDestroy mark the start and end of a handle's life, and m_state holds the
 * style, text, pending paint regions and last reported geometry in between. A handler may destroy
 * its window, so code that goes on after sending a message tests the handle again.
 */
#include "platform/afx/ui/CWnd.h"

#include "platform/afx/ui/CCmdUI.h"
#include "platform/afx/ui/CDataExchange.h"
#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CMenu.h"
#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/Cursors.h"
#include "platform/afx/ui/MessagePump.h"
#include "platform/afx/ui/VirtualKeys.h"
#include "platform/afx/ui/WindowFunctions.h"
#include "platform/afx/ui/gdi/CDC.h"
#include "platform/afx/ui/internal/CurrentMessage.h"
#include "platform/afx/ui/internal/InputTranslation.h"
#include "platform/afx/ui/internal/Metrics.h"
#include "platform/afx/ui/internal/NonClientArea.h"
#include "platform/afx/ui/internal/PaintScope.h"
#include "platform/afx/ui/internal/SystemMenu.h"
#include "platform/afx/ui/internal/WindowAccess.h"
#include "platform/afx/ui/internal/WindowClasses.h"
#include "platform/afx/ui/internal/WindowLink.h"
#include "platform/afx/ui/internal/WindowPlacement.h"
#include "platform/afx/ui/internal/WindowState.h"
#include "platform/afx/ui/internal/WindowTable.h"
#include "platform/kernel/LastError.h"
#include "platform/user/MessageLoop.h"
#include "platform/user/Messaging.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/Timers.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/WindowQueries.h"
#include "platform/user/WindowRequests.h"
#include "platform/user/WindowState.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <QWindow>

#include <cstring>

using namespace lumora::afx;

namespace {

// The z-order markers are compared by address only; they are never objects.
alignas(CWnd) unsigned char markerStorage[4][sizeof(CWnd)];

// Indexes 0 to 3 belong to the four references defined below. Each has storage of its own, which
// makes the addresses distinct; no member may be read through them.
const CWnd& marker(int index)
{
    return *static_cast<const CWnd*>(static_cast<const void*>(markerStorage[index]));
}

HWND insertAfterHandle(const CWnd* insertAfter)
{
    // The markers must be ruled out before the last line, which reads m_hWnd and so needs a real
    // window.
    if (insertAfter == nullptr || insertAfter == &CWnd::wndTop)
        return HWND_TOP;
    if (insertAfter == &CWnd::wndBottom)
        return HWND_BOTTOM;
    if (insertAfter == &CWnd::wndTopMost)
        return HWND_TOPMOST;
    if (insertAfter == &CWnd::wndNoTopMost)
        return HWND_NOTOPMOST;
    return insertAfter->m_hWnd;
}

bool isTopLevelStyle(DWORD style)
{
    return (style & WS_CHILD) == 0;
}

Qt::WindowFlags topLevelFlags(DWORD style, DWORD exStyle, bool owned)
{
    Qt::WindowFlags flags = owned ? Qt::Dialog : Qt::Window;
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so the full mask is compared: a
    // window with only a border stays frameless.
    if ((style & WS_CAPTION) != WS_CAPTION) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint switches off Qt's default title bar buttons, so that only those the
        // style asks for appear.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX)
            flags |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    // Qt::Tool contains the bits of both Qt::Window and Qt::Dialog, so adding it turns either into
    // a tool window.
    if (exStyle & WS_EX_TOOLWINDOW)
        flags |= Qt::Tool;
    if (exStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// Thread-local: the window that the mouse message being handled is for, so that
// SetCursor in its handlers applies there.
thread_local QPointer<CWnd> cursorWindow;
// The window that last received the focus, sent as the previous window with the next WM_SETFOCUS.
// finishDestroy clears it so that a dead handle is not reported.
thread_local HWND lastFocus = 0;
// How many reportGeometry calls are nested on this thread, counted over all windows together.
thread_local int sizeReportDepth = 0;

// Handlers can start a nested loop that delivers mouse messages to other windows, so the earlier
// target is put back when the scope ends.
class CursorWindowScope {
public:
    explicit CursorWindowScope(CWnd* window)
        : m_saved(cursorWindow)
    {
        cursorWindow = window;
    }
    ~CursorWindowScope() { cursorWindow = m_saved; }

private:
    // A QPointer, because the saved window may be deleted while the inner message runs; it then
    // reads as null.
    QPointer<CWnd> m_saved;
};

// Finds the window a widget belongs to by climbing its Qt parents. A native control inside a CWnd
// leads to that CWnd, a NonClientArea leads to the client it surrounds, and a CWnd without a
// handle is passed over.
CWnd* owningWindow(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto* window = dynamic_cast<CWnd*>(widget); window && window->m_hWnd)
            return window;
        if (auto* area = dynamic_cast<NonClientArea*>(widget))
            return area->client();
    }
    return nullptr;
}

} // namespace

const CWnd& CWnd::wndTop = marker(0);
const CWnd& CWnd::wndBottom = marker(1);
const CWnd& CWnd::wndTopMost = marker(2);
const CWnd& CWnd::wndNoTopMost = marker(3);

namespace lumora::afx {

CWnd* windowFromHandle(HWND hwnd)
{
    return CWnd::FromHandle(hwnd);
}

CWnd* cursorTargetWindow()
{
    return cursorWindow;
}

CWnd* windowOfWidget(QWidget* widget)
{
    return owningWindow(widget);
}

} // namespace lumora::afx

// ---- the window procedure -------------------------------------------------------------

LRESULT frameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handle that has no object in the table still gets default treatment.
    CWnd* window = CWnd::FromHandlePermanent(hwnd);
    if (!window)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    // Records the message so that Default() can pass the same one on later.
    CurrentMessageScope scope(hwnd, message, wParam, lParam);
    // The object may end itself while handling the message (a frame deleting itself is
    // deferred, so `window` stays valid until this returns).
    const LRESULT result = window->WindowProc(message, wParam, lParam);
    // WM_NCDESTROY is the last message of a window, so the object lets go of its handle only after
    // its handlers have seen it. The comparison skips this if the handle was already given up.
    if (message == WM_NCDESTROY && window->m_hWnd == hwnd)
        window->finishDestroy();
    return result;
}

// Makes only a parentless widget with its state. The handle comes later, from CreateEx or
// SubclassWindow.
CWnd::CWnd()
    : QWidget(nullptr)
    , m_state(std::make_unique<WindowState>())
{
    ensureGuiThread();
}

CWnd::~CWnd()
{
    // A window still open is ended here, but the derived parts of the object are already gone and
    // their handlers no longer run. A class that relies on its own OnDestroy must destroy the
    // window earlier.
    if (m_hWnd && !m_state->foreign && findWindow(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
    if (m_state->nonClient) {
        // A Qt parent deletes its children, so the surround must let go of this object before it
        // is deleted itself.
        m_state->nonClient->releaseClient();
        delete m_state->nonClient.data();
    }
}

HWND CWnd::GetSafeHwnd() const
{
    // Programs call this on pointers that may be null.
    const void* self = this;
    return self == nullptr ? 0 : m_hWnd;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (hwnd == 0)
        return nullptr;
    if (CWnd* ours = findWindow(hwnd))
        return ours;
    return foreignWindow(hwnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    // Answers null for a handle outside the table, where FromHandle would go on to foreignWindow.
    return hwnd == 0 ? nullptr : findWindow(hwnd);
}

QWidget* CWnd::windowWidget() const
{
    // The outermost widget of this window. Moving, showing and titles act on it, while painting
    // and client coordinates use this object itself, which lies inside the surround when there is
    // one.
    if (m_state->nonClient)
        return m_state->nonClient;
    return const_cast<CWnd*>(this);
}

bool CWnd::isFrameworkControl() const
{
    return m_state->frameworkControl;
}

// ---- creation and destruction ---------------------------------------------------------

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
    UINT id, CCreateContext* context)
{
    // WS_CHILD is added whatever the caller passes, and the control's id travels in the menu slot,
    // from which createWindow takes it back for child windows.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top,
        rect.right - rect.left, rect.bottom - rect.top, parent ? parent->m_hWnd : 0,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
    const RECT& rect, CWnd* parent, UINT id, LPVOID param)
{
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
        rect.right - rect.left, rect.bottom - rect.top, parent ? parent->m_hWnd : 0,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
    int width, int height, HWND parent, HMENU menuOrId, LPVOID param)
{
    CREATESTRUCT cs {};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = menuOrId;
    cs.lpCreateParams = param;
    // The override may change any field of cs before the window is made. On refusal PostNcDestroy
    // runs as it would after a normal end, so an object that deletes itself does so here too and
    // must not be used afterwards.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    return createWindow(cs, static_cast<CCreateContext*>(nullptr));
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::createWindow(CREATESTRUCT& cs, CCreateContext*)
{
    // One object holds one handle at a time; it can be created again only after finishDestroy has
    // cleared the old one.
    if (m_hWnd || m_state->foreign)
        return lumora::kernel::failWith(ERROR_INVALID_PARAMETER);
    const DWORD style = static_cast<DWORD>(cs.style);
    CWnd* parent = FromHandlePermanent(cs.hwndParent);
    // A child needs a parent that has an object here. A top-level window with an unknown parent is
    // simply made without an owner.
    if (!isTopLevelStyle(style) && !parent)
        return lumora::kernel::failWith(ERROR_INVALID_WINDOW_HANDLE);

    WindowState& state = *m_state;
    applyWindowClass(state, cs.lpszClass);
    state.style = style;
    state.exStyle = cs.dwExStyle;
    // The menu slot carries a control id only for child windows, so a top-level window gets id 0.
    state.id = isTopLevelStyle(style) ? 0 : static_cast<UINT>(reinterpret_cast<UINT_PTR>(cs.hMenu));
    state.text = cs.lpszName ? cs.lpszName : "";
    state.invalidRegion = QRegion();
    state.eraseRegion = QRegion();
    // Values no real window has, so the first reportGeometry sends both WM_SIZE and WM_MOVE, even
    // for a window of size zero.
    state.reportedSize = QSize(-1, -1);
    state.reportedPosition = QPoint(-1000000, -1000000);

    if (isTopLevelStyle(style)) {
        // The owner is the whole top-level widget around the parent, so a popup made from a
        // control belongs to that control's window.
        QWidget* owner = parent ? parent->windowWidget()->window() : nullptr;
        setParent(owner, topLevelFlags(style, cs.dwExStyle, owner != nullptr));
    } else {
        setParent(parent, Qt::Widget);
    }
    // Kept hidden while it is built; WS_VISIBLE is honoured at the end, when the handlers have
    // seen the creation messages.
    hide();
    // A derived class that wraps a native control must set it in this hook, because the next test
    // reads it.
    OnCreatingWindow(cs);
    if (!state.nativeControl) {
        // Tracking brings mouse moves without a pressed button, which WM_MOUSEMOVE needs.
        // WA_OpaquePaintEvent stops Qt from filling the background, since paintEvent does that
        // through WM_ERASEBKGND.
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Comes before placing and titling, because windowWidget() answers with the surround once
    // there is one.
    prepareNonClientArea(this, cs);
    placeNewWindow(this, cs);
    if (isTopLevelStyle(style))
        windowWidget()->setWindowTitle(QString::fromUtf8(state.text.GetString()));

    // An object can be created a second time. Its earlier link is set aside in retiredLinks and
    // not freed, and the new window gets a link of its own.
    if (!state.link) {
        state.link = std::make_unique<WindowLink>(this);
    } else {
        state.retiredLinks.push_back(std::move(state.link));
        state.link = std::make_unique<WindowLink>(this);
    }
    // Points at the caller's structure, so it is valid only during the createWindow call and is
    // cleared right after it.
    state.pendingCreate = &cs;
    // The window is entered as not visible, since its widget is still hidden; the ShowWindow call
    // below changes both.
    const DWORD directoryStyle = style & ~WS_VISIBLE;
    const HWND hwnd = lumora::user::createWindow(
        state.link.get(), cs.hwndParent, directoryStyle, cs.dwExStyle & WS_EX_TOPMOST);
    state.pendingCreate = nullptr;
    if (!hwnd) {
        // Creation can fail after the handle was attached. finishDestroy then undoes the half-made
        // window and calls PostNcDestroy, so the object may be about to delete itself.
        if (m_hWnd)
            finishDestroy();
        return FALSE;
    }
    OnWindowCreated();
    if (state.menu)
        showMenuBar(this, state.menu);
    // Sends the first size and position before the window is shown, once the menu bar has taken
    // its room.
    reportGeometry();
    if (style & WS_DISABLED)
        windowWidget()->setEnabled(false);
    // SW_SHOW also raises and activates a top-level window, while a child is shown without taking
    // the activation.
    if (style & WS_VISIBLE)
        ::ShowWindow(m_hWnd, isTopLevelStyle(style) ? SW_SHOW : SW_SHOWNA);
    return TRUE;
}

void CWnd::OnCreatingWindow(const CREATESTRUCT&)
{ }

void CWnd::OnWindowCreated()
{ }

void CWnd::OnWindowTextChanged()
{ }

BOOL CWnd::DestroyWindow()
{
    // A window that belongs to someone else is never destroyed from here.
    if (!m_hWnd || m_state->foreign)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// Cuts the object loose from its handle and from Qt. The order matters: things that are found
// through the handle are undone first, and PostNcDestroy comes last.
void CWnd::finishDestroy()
{
    const HWND hwnd = m_hWnd;
    // GetCapture looks the window up in the table, so this test has to run before the window is
    // unregistered.
    if (GetCapture() == this)
        ::ReleaseCapture();
    if (lastFocus == hwnd)
        lastFocus = 0;
    unregisterWindow(hwnd);
    m_hWnd = 0;
    // The link can outlive the handle, so it is told that there is no object behind it any more.
    if (m_state->link)
        m_state->link->setTarget(nullptr);
    QWidget* whole = windowWidget();
    whole->hide();
    if (m_state->nonClient) {
        m_state->nonClient->releaseClient();
        // Deleted later, not at once, because the surround may be handling the very event that led
        // here.
        m_state->nonClient->deleteLater();
        m_state->nonClient = nullptr;
    }
    // Without a Qt parent the object is no longer deleted along with its parent widget and is left
    // to its program or to PostNcDestroy.
    setParent(nullptr);
    hide();
    // The end of the main window ends the program: the pointer is cleared first, so nothing finds
    // a dead main window while the quit is on its way.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    // An override may delete the object, so nothing may touch a member after this call.
    PostNcDestroy();
}

void CWnd::PostNcDestroy()
{
    // Framework-made controls have no other owner; the rest belong to their program.
    if (m_state->frameworkControl || m_state->autoDelete)
        deleteLater();
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    // Attaches this object to the control with the given id; a missing parent or control gives
    // FALSE.
    CWnd* control = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return control ? SubclassWindow(control->m_hWnd) : FALSE;
}

// Lets this object take over a live control that the framework made, with its handle, state and
// place. No creation messages are sent, because the window already exists.
BOOL CWnd::SubclassWindow(HWND hwnd)
{
    CWnd* previous = FromHandlePermanent(hwnd);
    // Only a control made by the framework can be replaced, and only by an object without a
    // window, since the exchange below would drop a handle this object already had.
    if (!previous || previous == this || !previous->m_state->frameworkControl || m_hWnd)
        return FALSE;
    QWidget* container = previous->parentWidget();
    const QRect place = previous->geometry();
    const bool hidden = previous->isHidden();
    const bool enabled = previous->isEnabled();
    setParent(container, Qt::Widget);
    setGeometry(place);
    // Keeps the place in the stacking order: directly under the control that is about to go.
    stackUnder(previous);
    for (QObject* child : previous->children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            widget->setParent(this);
    // The live style, text, id and native control come over in one step, and the old control is
    // left with this object's unused state.
    std::swap(m_state, previous->m_state);
    m_state->frameworkControl = false;
    // Messages for the handle now arrive at this object.
    m_state->link->setTarget(this);
    if (m_state->nativeControl)
        setNativeControl(m_state->nativeControl);
    m_hWnd = hwnd;
    // Without a handle the old control's destructor leaves the live window alone.
    previous->m_hWnd = 0;
    registerWindow(hwnd, this);
    // Puts this object right behind the old control in the tab order, so it inherits the place
    // when that one goes.
    QWidget::setTabOrder(previous, this);
    setEnabled(enabled);
    setVisible(!hidden);
    previous->m_state->frameworkControl = true;
    previous->hide();
    previous->setParent(nullptr);
    previous->deleteLater();
    return TRUE;
}

// ---- message handling -----------------------------------------------------------------

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message map has the first say; DefWindowProc sees only what no handler took.
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    // Commands go through OnCommand and OnCmdMsg. When nobody takes one, the FALSE result lets it
    // fall to DefWindowProc.
    case WM_COMMAND:
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY:
        return lParam != 0 && OnNotify(wParam, lParam, result);
    case WM_DRAWITEM:
        // The window's own handler comes first; only when it has none is the control asked to draw
        // itself.
        if (DispatchMapMessage(message, wParam, lParam, result))
            return TRUE;
        return lParam != 0
            && reflectToChild(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem, message, wParam,
                lParam, result);
    case WM_MEASUREITEM:
        if (DispatchMapMessage(message, wParam, lParam, result))
            return TRUE;
        // The control is found by the id in wParam, because this structure carries no window
        // handle.
        if (CWnd* item = GetDlgItem(static_cast<int>(wParam)))
            return reflectToChild(item->m_hWnd, message, wParam, lParam, result);
        return FALSE;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (DispatchMapMessage(message, wParam, lParam, result))
            return TRUE;
        // lParam names the control that sent the message. It is 0 for the window's own scroll
        // bars, which have no control to ask.
        return lParam != 0
            && reflectToChild(static_cast<HWND>(lParam), message, wParam, lParam, result);
    }
    return DispatchMapMessage(message, wParam, lParam, result);
}

BOOL CWnd::reflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    CWnd* control = FromHandlePermanent(child);
    // A window never reflects to itself, which would handle the same message twice.
    if (!control || control == this)
        return FALSE;
    return control->OnChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Adding WM_REFLECT_BASE keeps a control's handlers for its own notifications apart from those
    // for its children's.
    if (message == WM_COMMAND)
        return DispatchCodedMessage(
            WM_COMMAND + WM_REFLECT_BASE, HIWORD(wParam), 0, nullptr, lParam, result);
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        return DispatchCodedMessage(
            WM_NOTIFY + WM_REFLECT_BASE, header->code, 0, header, lParam, result);
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word of wParam is the command id and the high word the notification code.
    const UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    const HWND control = static_cast<HWND>(lParam);
    if (control != 0) {
        LRESULT ignored = 0;
        // The control gets its own notification first, and if it handles it, the parent's map does
        // not see it.
        if (reflectToChild(control, WM_COMMAND, wParam, lParam, &ignored))
            return TRUE;
    } else {
        // A menu item or accelerator runs only while its command is enabled: an
        // accelerator can reach a command that the menu shows greyed.
        CCmdUIState state(id);
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // A disabled command counts as handled, so it is swallowed and not passed on.
        if (!state.enabled)
            return TRUE;
        // Menus and accelerators put different values in the high word; both become CN_COMMAND so
        // that one map entry serves both.
        code = CN_COMMAND;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // As with commands, the sending control may answer first, and the parent's map is searched
    // only if it does not.
    if (reflectToChild(header->hwndFrom, WM_NOTIFY, header->idFrom, lParam, result))
        return TRUE;
    return DispatchCodedMessage(
        WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), header, lParam, result);
}

LRESULT CWnd::Default()
{
    // Passes on the message as it arrived, not the arguments of the handler: changing those has no
    // effect here. It can only be used while a message is being handled.
    const MSG& message = currentMessage();
    return DefWindowProc(message.message, message.wParam, message.lParam);
}

// The default answer for each message. An override of a handler that skips the base class also
// skips what happens here, such as closing, bubbling up or making a context menu.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // Closing means destroying unless a handler for WM_CLOSE stops the message from coming
        // this far.
        DestroyWindow();
        return 0;
    case WM_SYSCOMMAND:
        return defaultSysCommand(wParam, lParam);
    case WM_SYSKEYDOWN:
        // Alt+F4 and Alt+Space act on the top-level window, whichever control has the focus.
        if (wParam == VK_F4 || wParam == VK_SPACE) {
            CWnd* top = GetTopLevelParent();
            top->SendMessage(WM_SYSCOMMAND, wParam == VK_F4 ? SC_CLOSE : SC_KEYMENU,
                wParam == VK_SPACE ? ' ' : 0);
        }
        return 0;
    case WM_SETCURSOR:
        return defaultSetCursor(wParam, lParam);
    case WM_ERASEBKGND:
        // A zero result says that nothing was erased. The stored value is a system colour number
        // plus one, so that 0 can mean no background; hence the minus one below.
        if (m_state->background == 0)
            return 0;
        if (CDC* dc = CDC::FromHandle(static_cast<HDC>(wParam))) {
            const CRect all(0, 0, width(), height());
            dc->FillSolidRect(&all, GetSysColor(static_cast<int>(m_state->background - 1)));
        }
        return 1;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
        // An unhandled wheel turn or context menu climbs from parent to parent and stops at the
        // first window that is not a child.
        if (CWnd* parent = (m_state->style & WS_CHILD) ? GetParent() : nullptr)
            return parent->SendMessage(message, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        // The release point is in client coordinates, but WM_CONTEXTMENU carries screen
        // coordinates.
        CPoint point(lParam);
        ClientToScreen(&point);
        SendMessage(WM_CONTEXTMENU, m_hWnd, packPoint(QPoint(point.x, point.y)));
        return 0;
    }
    case WM_SETTEXT:
        m_state->text = reinterpret_cast<LPCSTR>(lParam);
        if (isTopLevelStyle(m_state->style))
            windowWidget()->setWindowTitle(QString::fromUtf8(m_state->text.GetString()));
        // Runs after the new text is stored, so a derived class reads the current text in this
        // hook.
        OnWindowTextChanged();
        return TRUE;
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0)
            return 0;
        // The size includes the terminator: with room for 5, the text Window is cut to 4
        // characters plus the zero, and 4 is returned.
        const int length = std::min<int>(m_state->text.GetLength(), static_cast<int>(wParam) - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), m_state->text.GetString(), length);
        reinterpret_cast<char*>(lParam)[length] = '\0';
        return length;
    }
    case WM_GETTEXTLENGTH:
        return m_state->text.GetLength();
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_NCACTIVATE:
    case WM_SIZING:
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_SETREDRAW:
        SetRedraw(static_cast<BOOL>(wParam));
        return 0;
    }
    return 0;
}

LRESULT CWnd::defaultSysCommand(WPARAM wParam, LPARAM)
{
    // The low four bits of the command are used by the system, so they are masked off: 0xF061
    // still counts as SC_CLOSE.
    switch (wParam & 0xFFF0) {
    case SC_CLOSE:
        SendMessage(WM_CLOSE);
        break;
    case SC_MINIMIZE:
        ShowWindow(SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(SW_MAXIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(SW_RESTORE);
        break;
    case SC_KEYMENU:
    case SC_MOUSEMENU:
        showSystemMenu(this);
        break;
    case SC_MOVE:
        // The native window handle may not exist yet, in which case there is nothing to move.
        if (QWindow* handle = windowWidget()->windowHandle())
            handle->startSystemMove();
        break;
    }
    return 0;
}

LRESULT CWnd::defaultSetCursor(WPARAM wParam, LPARAM lParam)
{
    // Parents are asked first, so the outermost window can override the cursor of its children. A
    // TRUE from any of them ends the search.
    if (CWnd* parent = (m_state->style & WS_CHILD) ? GetParent() : nullptr)
        if (parent->SendMessage(WM_SETCURSOR, wParam, lParam))
            return TRUE;
    // The class cursor applies to the window under the mouse only, not to its parents.
    if (static_cast<HWND>(wParam) != m_hWnd || LOWORD(lParam) != HTCLIENT)
        return FALSE;
    ::SetCursor(m_state->classCursor ? m_state->classCursor : ::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    for (QObject* object : children()) {
        auto* child = dynamic_cast<CWnd*>(object);
        if (!child) {
            // A child with a surround is not a direct Qt child; it is reached through its
            // NonClientArea.
            if (auto* area = dynamic_cast<NonClientArea*>(object))
                child = area->client();
        }
        if (!child || !child->m_hWnd)
            continue;
        child->SendMessage(message, wParam, lParam);
        // The handler may have destroyed the child, whose handle is then 0.
        if (deep && child->m_hWnd)
            child->SendMessageToDescendants(message, wParam, lParam, deep);
    }
}

// ---- show state, focus, order ---------------------------------------------------------

BOOL CWnd::ShowWindow(int showCommand)
{
    return ::ShowWindow(m_hWnd, showCommand);
}

void CWnd::applyShowCommand(int showCommand)
{
    QWidget* whole = windowWidget();
    const bool topLevel = isTopLevelStyle(m_state->style) && !m_state->foreign;
    // isHidden tells whether this window itself was hidden, whatever its parents do, so a change
    // can be told from a repeated command.
    const bool wasShown = !whole->isHidden();
    switch (showCommand) {
    case SW_HIDE:
        whole->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        // Only a top-level window can be minimised or maximised; a child is just shown.
        if (topLevel)
            whole->showMinimized();
        else
            whole->show();
        break;
    case SW_SHOWMAXIMIZED:
        if (topLevel)
            whole->showMaximized();
        else
            whole->show();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        if (topLevel) {
            whole->showNormal();
            whole->raise();
            whole->activateWindow();
        } else {
            whole->show();
        }
        break;
    case SW_SHOW:
        whole->show();
        if (topLevel) {
            whole->raise();
            whole->activateWindow();
        }
        break;
    default: // SW_SHOWNA, SW_SHOWNOACTIVATE
        // The attribute is set only around this call, so a later SW_SHOW activates the window as
        // usual.
        whole->setAttribute(Qt::WA_ShowWithoutActivating, true);
        whole->show();
        whole->setAttribute(Qt::WA_ShowWithoutActivating, false);
        break;
    }
    const bool shown = !whole->isHidden();
    // WM_SHOWWINDOW is sent for a real change only; showing a visible window again sends nothing.
    // A minimised window still counts as shown.
    if (shown != wasShown && m_hWnd)
        SendMessage(WM_SHOWWINDOW, shown ? TRUE : FALSE, 0);
    if (topLevel)
        applyTrackingLimits(this);
    // Maximising or restoring can change the size, so handlers are told before this returns.
    reportGeometry();
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::IsZoomed() const
{
    if (m_state->foreign || !m_hWnd)
        return FALSE;
    return windowWidget()->window()->isMaximized() ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    return ::EnableWindow(m_hWnd, enable);
}

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    // These queries may run before the QApplication exists, when no window can have the focus.
    if (!qApp)
        return nullptr;
    // The focus may sit on a native control's own widget, so the answer is the CWnd around it.
    return owningWindow(QApplication::focusWidget());
}

BOOL CWnd::SetForegroundWindow()
{
    return ::SetForegroundWindow(m_hWnd);
}

void CWnd::BringWindowToTop()
{
    ::BringWindowToTop(m_hWnd);
}

CWnd* CWnd::SetActiveWindow()
{
    // Read before the change, since the caller is given the window that was active until now.
    CWnd* before = GetActiveWindow();
    ::SetForegroundWindow(m_hWnd);
    return before;
}

CWnd* CWnd::GetActiveWindow()
{
    if (!qApp)
        return nullptr;
    return owningWindow(QApplication::activeWindow());
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture()
{
    return FromHandlePermanent(::GetCapture());
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!m_hWnd)
        return FALSE;
    // Position and size are handled here unless the flags exclude both; the call below deals with
    // the stacking order and the remaining flags.
    if (!m_state->foreign && (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
        placeWindow(this, x, y, cx, cy, flags);
    return ::SetWindowPos(m_hWnd, insertAfterHandle(insertAfter), x, y, cx, cy, flags);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    placeWindow(this, x, y, width, height, SWP_NOZORDER);
    if (repaint)
        Invalidate();
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// Centres on the given window, else on the parent, else on the screen. With an owner at (100, 100)
// of 400 by 300, a window of 200 by 100 goes to (200, 200).
void CWnd::CenterWindow(CWnd* alternateOwner)
{
    QWidget* whole = windowWidget();
    QRect area;
    CWnd* owner = alternateOwner ? alternateOwner : GetParent();
    if (owner && owner->m_hWnd && !owner->m_state->foreign) {
        CRect ownerRect;
        owner->GetWindowRect(&ownerRect);
        area = QRect(ownerRect.left, ownerRect.top, ownerRect.Width(), ownerRect.Height());
    } else {
        area = QRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    }
    QRect place = whole->geometry();
    // Only the size of the old place matters, as moveCenter replaces its position with one in
    // screen coordinates.
    place.moveCenter(area.center());
    if (isTopLevelStyle(m_state->style)) {
        whole->move(place.topLeft());
    } else {
        // A child is placed relative to its parent, so the screen position is converted first.
        CPoint origin(place.left(), place.top());
        if (CWnd* parent = GetParent())
            parent->ScreenToClient(&origin);
        whole->move(origin.x, origin.y);
    }
    reportGeometry();
}

// ---- geometry ---------------------------------------------------------------------------

void CWnd::GetWindowRect(LPRECT rect) const
{
    // Without a widget behind the handle there is no geometry to give, so the rectangle is empty.
    if (m_state->foreign || !m_hWnd) {
        *rect = RECT { 0, 0, 0, 0 };
        return;
    }
    QWidget* whole = windowWidget();
    // For a top-level window the title bar and borders count; a child's place is relative to its
    // parent and is turned into screen coordinates below.
    const QRect local = whole->isWindow() ? whole->frameGeometry() : whole->geometry();
    // The right and bottom edges are later built from width and height, because QRect::right()
    // lies one short of left plus width.
    QPoint origin = local.topLeft();
    if (!whole->isWindow() && whole->parentWidget())
        origin = whole->parentWidget()->mapToGlobal(origin);
    *rect
        = RECT { origin.x(), origin.y(), origin.x() + local.width(), origin.y() + local.height() };
}

void CWnd::GetClientRect(LPRECT rect) const
{
    *rect = RECT { 0, 0, m_state->foreign ? 0 : width(), m_state->foreign ? 0 : height() };
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    const QPoint global = mapToGlobal(QPoint(point->x, point->y));
    *point = POINT { global.x(), global.y() };
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    // Moving a rectangle only shifts it, so mapping one point gives the offset for all four edges.
    const QPoint offset = mapToGlobal(QPoint(0, 0));
    *rect = RECT { rect->left + offset.x(), rect->top + offset.y(), rect->right + offset.x(),
        rect->bottom + offset.y() };
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    const QPoint local = mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT { local.x(), local.y() };
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    const QPoint offset = mapToGlobal(QPoint(0, 0));
    *rect = RECT { rect->left - offset.x(), rect->top - offset.y(), rect->right - offset.x(),
        rect->bottom - offset.y() };
}

// Tells the handlers about a new size or position by WM_SIZE and WM_MOVE, and only when it differs
// from what was last reported. It is called from many places, so calling it once too often does no
// harm.
void CWnd::reportGeometry()
{
    // A WM_SIZE handler that resizes its window comes back here. Five calls may be nested; a sixth
    // returns at once, which ends a handler that would resize for ever.
    if (!m_hWnd || m_state->foreign || sizeReportDepth > 4)
        return;
    ++sizeReportDepth;
    QWidget* top = windowWidget()->window();
    const bool topLevel = isTopLevelStyle(m_state->style);
    UINT type = SIZE_RESTORED;
    if (topLevel && top->isMinimized())
        type = SIZE_MINIMIZED;
    else if (topLevel && top->isMaximized())
        type = SIZE_MAXIMIZED;
    const QSize client = size();
    // A change of type alone is reported too, for instance when a window is maximised without
    // changing its client size.
    if (client != m_state->reportedSize || type != m_state->reportedSizeType) {
        // Stored before sending, so a nested call compares with the new values and does not report
        // the same size again.
        m_state->reportedSize = client;
        m_state->reportedSizeType = type;
        // A minimised window reports a size of 0 by 0.
        const bool minimized = type == SIZE_MINIMIZED;
        SendMessage(WM_SIZE, type,
            MAKELPARAM(minimized ? 0 : client.width(), minimized ? 0 : client.height()));
    }
    QPoint origin;
    if (topLevel) {
        // The position is that of the client area: on the screen for a top-level window, within
        // the parent for a child.
        origin = mapToGlobal(QPoint(0, 0));
    } else {
        const QWidget* whole = windowWidget();
        origin = whole->pos();
        if (m_state->nonClient)
            origin += QPoint(m_state->nonClient->clientMargins().left(),
                m_state->nonClient->clientMargins().top());
    }
    // The WM_SIZE handler may have destroyed the window, so the handle is tested again.
    if (m_hWnd && origin != m_state->reportedPosition) {
        m_state->reportedPosition = origin;
        SendMessage(WM_MOVE, 0, packPoint(origin));
    }
    --sizeReportDepth;
}

// ---- painting ---------------------------------------------------------------------------

void CWnd::Invalidate(BOOL erase)
{
    InvalidateRect(nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase)
{
    if (!m_hWnd || m_state->foreign)
        return;
    // A null rectangle stands for the whole client area.
    const QRect area = rect
        ? QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top)
        : QWidget::rect();
    m_state->invalidRegion += area;
    // The erase region is kept apart so that paintEvent can tell which parts need their background
    // again.
    if (erase)
        m_state->eraseRegion += area;
    // Drawing done on the window outside painting goes with the part that repaints.
    lumora::afxgdi::invalidateWindow(this, QRegion(area));
}

void CWnd::ValidateRect(LPCRECT rect)
{
    if (!rect) {
        // Both regions shrink together, so a part declared valid does not get its background
        // erased either.
        m_state->invalidRegion = QRegion();
        m_state->eraseRegion = QRegion();
        return;
    }
    const QRect area(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    m_state->invalidRegion -= area;
    m_state->eraseRegion -= area;
}

void CWnd::UpdateWindow()
{
    // Paints at once, but only what is pending; with nothing invalid or the window hidden, no
    // WM_PAINT is sent.
    if (!m_hWnd || m_state->foreign || m_state->invalidRegion.isEmpty() || !isVisible())
        return;
    repaint(m_state->invalidRegion);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, void* region, UINT flags)
{
    return ::RedrawWindow(m_hWnd, rect, region, flags);
}

CDC* CWnd::GetDC()
{
    // Each GetDC is to be paired with a ReleaseDC on the same window.
    return CDC::FromHandle(::GetDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* dc)
{
    return dc ? ::ReleaseDC(m_hWnd, dc->GetSafeHdc()) : 0;
}

void CWnd::SetRedraw(BOOL redraw)
{
    m_state->updatesSuspended = !redraw;
    setUpdatesEnabled(redraw != FALSE);
}

void CWnd::ScrollWindow(int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect)
{
    ScrollWindowEx(m_hWnd, dx, dy, scrollRect, clipRect, nullptr, nullptr, SW_INVALIDATE);
}

// ---- text ----------------------------------------------------------------------------

void CWnd::SetWindowText(LPCSTR text)
{
    ::SetWindowText(m_hWnd, text);
}

void CWnd::GetWindowText(CString& text) const
{
    const int length = GetWindowTextLength();
    text = CString();
    ::GetWindowText(m_hWnd, text.GetBuffer(length), length + 1);
    text.ReleaseBuffer();
}

int CWnd::GetWindowText(LPSTR buffer, int bufferSize) const
{
    return ::GetWindowText(m_hWnd, buffer, bufferSize);
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLength(m_hWnd);
}

// ---- relations -------------------------------------------------------------------------

CWnd* CWnd::GetParent() const
{
    if (!m_hWnd)
        return nullptr;
    // A parent set by SetParent counts before the one given at creation, as long as that window
    // still exists.
    if (!m_state->foreign && m_state->parentOverride && ::IsWindow(m_state->parentOverride))
        return FromHandle(m_state->parentOverride);
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* parent)
{
    CWnd* before = GetParent();
    // Only a child window can move, and only to a window that exists. A refusal gives null and
    // changes nothing.
    if (!m_hWnd || m_state->foreign || !parent || !parent->m_hWnd || !(m_state->style & WS_CHILD))
        return nullptr;
    QWidget* whole = windowWidget();
    // Qt hides a widget and moves it to the corner when its parent changes, so both the visibility
    // and the place are noted here and put back.
    const bool hidden = whole->isHidden();
    const QPoint place = whole->pos();
    whole->setParent(parent);
    whole->move(place);
    whole->setVisible(!hidden);
    m_state->parentOverride = parent->m_hWnd;
    reportGeometry();
    return before;
}

CWnd* CWnd::GetOwner() const
{
    return GetParent();
}

CWnd* CWnd::GetTopLevelParent() const
{
    // Climbs while the window is a child and stops early if a parent cannot be found. The result
    // is this window itself when it is already top-level, so it is not null.
    const CWnd* window = this;
    while (window && (window->m_state->style & WS_CHILD)) {
        CWnd* parent = window->GetParent();
        if (!parent)
            break;
        window = parent;
    }
    return const_cast<CWnd*>(window);
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // The search starts at the parent, so a frame asks for the frame around it and does not get
    // itself.
    for (CWnd* window = GetParent(); window; window = window->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(window))
            return frame;
    return nullptr;
}

BOOL CWnd::IsChild(const CWnd* window) const
{
    // Descendants of any depth count; the window itself does not.
    for (const CWnd* walk = window ? window->GetParent() : nullptr; walk; walk = walk->GetParent())
        if (walk == this)
            return TRUE;
    return FALSE;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandlePermanent(::GetDlgItem(m_hWnd, id));
}

int CWnd::GetDlgCtrlID() const
{
    return static_cast<int>(m_state->id);
}

int CWnd::SetDlgCtrlID(int id)
{
    const int before = static_cast<int>(m_state->id);
    m_state->id = static_cast<UINT>(id);
    return before;
}

// Finds the next control in Qt's focus order that Tab may stop at. When there is none, the control
// passed in comes back.
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const
{
    QWidget* start = control ? control : const_cast<CWnd*>(this);
    QWidget* next = previous ? start->previousInFocusChain() : start->nextInFocusChain();
    // The focus chain is a ring through the whole top-level window, so the walk ends back at the
    // start; the limit of 1000 steps ends it in case the start is not met again.
    for (int guard = 0; next && next != start && guard < 1000; ++guard) {
        CWnd* window = owningWindow(next);
        // The chain holds widgets from outside this window as well, so only enabled descendants
        // with WS_TABSTOP qualify.
        if (window && window != this && IsChild(window) && window->IsWindowEnabled()
            && (window->GetStyle() & WS_TABSTOP))
            return window;
        next = previous ? next->previousInFocusChain() : next->nextInFocusChain();
    }
    return control;
}

// ---- dialog items ----------------------------------------------------------------------

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const
{
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned)
{
    ::SetDlgItemInt(m_hWnd, id, value, isSigned);
}

void CWnd::SetDlgItemText(int id, LPCSTR text)
{
    ::SetDlgItemText(m_hWnd, id, text);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first, so a missing item gives an empty text and length 0.
    text = CString();
    if (CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
    return text.GetLength();
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    ::CheckDlgButton(m_hWnd, id, check);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return ::IsDlgButtonChecked(m_hWnd, id);
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId)
{
    ::CheckRadioButton(m_hWnd, firstId, lastId, checkId);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const
{
    // Both ends of the id range are included, and 0 means that no button is checked.
    for (int id = firstId; id <= lastId; ++id)
        if (IsDlgButtonChecked(id) == BST_CHECKED)
            return id;
    return 0;
}

// ---- style -----------------------------------------------------------------------------

DWORD CWnd::GetStyle() const
{
    return m_state->style;
}

DWORD CWnd::GetExStyle() const
{
    return m_state->exStyle;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    const DWORD before = m_state->style;
    // Removing comes before adding, so a bit named in both ends up set: 0110 without 0010 and with
    // 0001 gives 0101.
    m_state->style = (before & ~remove) | add;
    if (m_state->style != before && m_hWnd)
        styleChanged(this, before);
    return m_state->style != before;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    const DWORD before = m_state->exStyle;
    m_state->exStyle = (before & ~remove) | add;
    return m_state->exStyle != before;
}

LONG_PTR CWnd::GetWindowLongPtr(int index) const
{
    return ::GetWindowLongPtr(m_hWnd, index);
}

LONG_PTR CWnd::SetWindowLongPtr(int index, LONG_PTR value)
{
    return ::SetWindowLongPtr(m_hWnd, index, value);
}

// ---- timers, message boxes, menus ---------------------------------------------------

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC procedure)
{
    return ::SetTimer(m_hWnd, id, elapseMs, procedure);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type)
{
    if (!caption)
        caption = AfxGetAppName();
    return ::MessageBox(m_hWnd, text, caption, type);
}

CMenu* CWnd::GetMenu() const
{
    return m_state->menu;
}

BOOL CWnd::SetMenu(CMenu* menu)
{
    // For a child the menu slot at creation holds its id, so only top-level windows can have a
    // menu.
    if (!m_hWnd || !isTopLevelStyle(m_state->style))
        return FALSE;
    m_state->menu = menu;
    DrawMenuBar();
    return TRUE;
}

void CWnd::DrawMenuBar()
{
    showMenuBar(this, m_state->menu);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    if (revert) {
        // Drops the changed menu, after which a pointer from an earlier call must not be used. The
        // next call without revert makes a fresh one.
        m_state->systemMenu.reset();
        return nullptr;
    }
    // Made on first use and owned by the window, so callers must not delete it.
    if (!m_state->systemMenu)
        m_state->systemMenu = makeSystemMenu();
    return m_state->systemMenu.get();
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    HICON& slot = big ? m_state->bigIcon : m_state->smallIcon;
    HICON before = slot;
    slot = icon;
    // Qt knows one window icon, so the last icon set, big or small, is the one it shows. Before
    // creation the icon is only stored.
    if (icon && m_hWnd)
        windowWidget()->setWindowIcon(qiconOf(icon));
    return before;
}

HICON CWnd::GetIcon(BOOL big) const
{
    return big ? m_state->bigIcon : m_state->smallIcon;
}

// ---- scroll bars ------------------------------------------------------------------------

int CWnd::GetScrollPos(int bar) const
{
    return ::GetScrollPos(m_hWnd, bar);
}

int CWnd::SetScrollPos(int bar, int position, BOOL redraw)
{
    return ::SetScrollPos(m_hWnd, bar, position, redraw);
}

void CWnd::SetScrollRange(int bar, int minimum, int maximum, BOOL redraw)
{
    ::SetScrollRange(m_hWnd, bar, minimum, maximum, redraw);
}

void CWnd::GetScrollRange(int bar, LPINT minimum, LPINT maximum) const
{
    ::GetScrollRange(m_hWnd, bar, minimum, maximum);
}

BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw)
{
    return ::SetScrollInfo(m_hWnd, bar, info, redraw) != 0;
}

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const
{
    // The size and mask are filled in here, so the caller passes a structure and merely reads it
    // afterwards.
    info->cbSize = sizeof(SCROLLINFO);
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::GetScrollLimit(int bar) const
{
    SCROLLINFO info {};
    if (!GetScrollInfo(bar, &info, SIF_RANGE | SIF_PAGE))
        return 0;
    // The last position a user can scroll to: a range of 0 to 99 with a page of 10 gives 90, and
    // without a page 99. It never falls below the minimum.
    return std::max(info.nMin, info.nMax - std::max<int>(static_cast<int>(info.nPage) - 1, 0));
}

void CWnd::ShowScrollBar(UINT bar, BOOL show)
{
    ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show);
}

// ---- data exchange -----------------------------------------------------------------------

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    // The derived class's override moves the values between controls and members, and the exchange
    // object remembers whether any of them failed.
    DoDataExchange(&exchange);
    return exchange.succeeded() ? TRUE : FALSE;
}

void CWnd::DoDataExchange(CDataExchange*)
{ }

// ---- default handlers -------------------------------------------------------------------

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // This handler and those below ignore their arguments and hand the current message to
    // DefWindowProc through Default(). A derived handler calls its base version to keep the
    // default action and leaves it out to suppress it.
    return static_cast<int>(Default());
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnNcDestroy()
{
    Default();
}

void CWnd::OnClose()
{
    // The default destroys the window, so an override that asks the user first must not come here
    // when the answer is no.
    Default();
}

void CWnd::OnPaint()
{
    Default();
}

BOOL CWnd::OnEraseBkgnd(CDC*)
{
    // A non-zero result tells paintEvent that the background has been drawn.
    return static_cast<BOOL>(Default());
}

void CWnd::OnSize(UINT, int, int)
{
    Default();
}

void CWnd::OnMove(int, int)
{
    Default();
}

void CWnd::OnSizing(UINT, LPRECT)
{
    Default();
}

void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnSysKeyDown(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}

void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}

void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}

void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}

void CWnd::OnRButtonUp(UINT, CPoint)
{
    // The context menu starts here: an override that skips this call gets no WM_CONTEXTMENU from
    // the right button.
    Default();
}

void CWnd::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}

void CWnd::OnMButtonDown(UINT, CPoint)
{
    Default();
}

void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}

BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    return static_cast<BOOL>(Default());
}

void CWnd::OnSetFocus(CWnd*)
{
    Default();
}

void CWnd::OnKillFocus(CWnd*)
{
    Default();
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL)
{
    Default();
}

void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}

BOOL CWnd::OnNcActivate(BOOL)
{
    return static_cast<BOOL>(Default());
}

int CWnd::OnMouseActivate(CWnd*, UINT, UINT)
{
    return static_cast<int>(Default());
}

BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    // TRUE means that the cursor has been set, and it stops the windows further in from setting
    // theirs.
    return static_cast<BOOL>(Default());
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*)
{
    Default();
}

void CWnd::OnContextMenu(CWnd*, CPoint)
{
    Default();
}

void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT drawItem)
{
    LRESULT result = 0;
    const MSG& message = currentMessage();
    // A class that maps WM_DRAWITEM and calls this for items it does not draw itself still reaches
    // the control. The default answer is used only when the control declines as well.
    if (!drawItem
        || !reflectToChild(
            drawItem->hwndItem, WM_DRAWITEM, message.wParam, message.lParam, &result))
        Default();
}

void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT)
{
    LRESULT result = 0;
    const MSG& message = currentMessage();
    // The control is looked up by id, as in OnWndMsg, and asked for its own measure before the
    // default applies.
    CWnd* item = GetDlgItem(id);
    if (!item
        || !reflectToChild(item->m_hWnd, WM_MEASUREITEM, message.wParam, message.lParam, &result))
        Default();
}

int CWnd::OnVKeyToItem(UINT, CListBox*, UINT)
{
    return static_cast<int>(Default());
}

void CWnd::OnEnable(BOOL)
{
    Default();
}

LRESULT CWnd::OnNcHitTest(CPoint)
{
    return Default();
}

// ---- the Qt side ---------------------------------------------------------------------

void CWnd::setNativeControl(QWidget* control)
{
    // The control must not be null. As focus proxy it takes the keyboard for this window, and the
    // event filter lets this object notice when that happens.
    m_state->nativeControl = control;
    setFocusProxy(control);
    setFocusPolicy(control->focusPolicy());
    control->installEventFilter(this);
}

QWidget* CWnd::nativeControl() const
{
    return m_state->nativeControl;
}

bool CWnd::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (isWindow() && m_hWnd)
            noteActivation(this, event->type() == QEvent::WindowActivate);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void CWnd::paintEvent(QPaintEvent* event)
{
    // A native control paints itself, and without a handle there is nobody to send WM_PAINT to.
    if (!m_hWnd || m_state->nativeControl) {
        QWidget::paintEvent(event);
        return;
    }
    // If 50 by 50 was invalidated without erasing and Qt asks for 80 by 50, the extra strip makes
    // erase true for this paint.
    const QRegion region = event->region();
    // What Qt asks to paint beyond what was invalidated is newly exposed: it needs its
    // background as well.
    const bool erase
        = !(region - m_state->invalidRegion).isEmpty() || region.intersects(m_state->eraseRegion);
    // Taken off before the handlers run, so anything they invalidate while painting stays pending
    // for the next time.
    m_state->invalidRegion -= region;
    m_state->eraseRegion -= region;
    // Lets the device contexts made by the handlers know which region is being painted.
    PaintScope scope(this, region, erase);
    if (erase) {
        // This device context lives only for the erasing and is closed before WM_PAINT, whose
        // handler makes its own.
        CPaintDC dc(this);
        scope.setErased(SendMessage(WM_ERASEBKGND, dc.GetSafeHdc()) != 0);
    }
    SendMessage(WM_PAINT);
}

void CWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_state->nativeControl)
        m_state->nativeControl->setGeometry(rect());
    // A new size repaints the whole window, background first, as the framework's window
    // classes redraw on every size change.
    if (m_hWnd && !m_state->nativeControl) {
        m_state->invalidRegion = QRegion(rect());
        m_state->eraseRegion = QRegion(rect());
    }
    // The regions are set first, so a WM_SIZE handler that calls UpdateWindow already repaints the
    // whole window.
    reportGeometry();
}

void CWnd::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    reportGeometry();
}

void CWnd::deliverMouse(UINT message, QMouseEvent* event)
{
    // Key and button states are noted before any message is sent, so that handlers asking for them
    // see the state of this event.
    noteModifiers(event->modifiers());
    noteButtons(event->buttons());
    event->accept();
    if (!m_hWnd)
        return;
    // Kept as a plain handle, because a WM_SETCURSOR handler may destroy the window and m_hWnd
    // would then be 0.
    const HWND hwnd = m_hWnd;
    CursorWindowScope cursorScope(this);
    // While a window has captured the mouse, the cursor is left alone, as on the system.
    if (::GetCapture() != hwnd)
        SendMessage(WM_SETCURSOR, hwnd, MAKELPARAM(HTCLIENT, static_cast<int>(message)));
    if (!::IsWindow(hwnd))
        return;
    ::SendMessage(hwnd, message, mouseKeyFlags(event->buttons(), event->modifiers()),
        packPoint(event->position().toPoint()));
}

void CWnd::mousePressEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        deliverMouse(WM_LBUTTONDOWN, event);
        break;
    case Qt::RightButton:
        deliverMouse(WM_RBUTTONDOWN, event);
        break;
    case Qt::MiddleButton:
        deliverMouse(WM_MBUTTONDOWN, event);
        break;
    default:
        // Further buttons have no message here and go to Qt's own handling.
        QWidget::mousePressEvent(event);
    }
}

void CWnd::mouseReleaseEvent(QMouseEvent* event)
{
    switch (event->button()) {
    case Qt::LeftButton:
        deliverMouse(WM_LBUTTONUP, event);
        break;
    case Qt::RightButton:
        deliverMouse(WM_RBUTTONUP, event);
        break;
    case Qt::MiddleButton:
        deliverMouse(WM_MBUTTONUP, event);
        break;
    default:
        QWidget::mouseReleaseEvent(event);
    }
}

void CWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this in place of the second press, so a double click arrives as down, up, double
    // click, up.
    switch (event->button()) {
    case Qt::LeftButton:
        deliverMouse(WM_LBUTTONDBLCLK, event);
        break;
    case Qt::RightButton:
        deliverMouse(WM_RBUTTONDBLCLK, event);
        break;
    case Qt::MiddleButton:
        deliverMouse(WM_MBUTTONDBLCLK, event);
        break;
    default:
        QWidget::mouseDoubleClickEvent(event);
    }
}

void CWnd::mouseMoveEvent(QMouseEvent* event)
{
    deliverMouse(WM_MOUSEMOVE, event);
}

void CWnd::wheelEvent(QWheelEvent* event)
{
    noteModifiers(event->modifiers());
    noteButtons(event->buttons());
    event->accept();
    // The wheel belongs to the window with the focus, as on the system.
    CWnd* target = GetFocus();
    if (!target || !target->m_hWnd)
        target = this;
    if (!target->m_hWnd)
        return;
    // The turn goes into the high word, usually 120 or -120 for one notch. Unlike the other mouse
    // messages, this one carries a screen position.
    const int delta = event->angleDelta().y();
    const QPoint global = event->globalPosition().toPoint();
    target->SendMessage(WM_MOUSEWHEEL,
        MAKEWPARAM(static_cast<int>(mouseKeyFlags(event->buttons(), event->modifiers())), delta),
        packPoint(global));
}

void CWnd::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    noteModifiers(event->modifiers());
    const UINT key = virtualKeyOf(*event);
    // Noted even without a handle, so the table of pressed keys stays in step with the keyboard.
    noteKey(key, true);
    if (!m_hWnd)
        return;
    const HWND hwnd = m_hWnd;
    const bool alt = event->modifiers() & Qt::AltModifier;
    const LPARAM lParam = keyMessageLParam(*event, false);
    // A key without a virtual code sends no key message, but its text still follows below. F10
    // counts as a system key even without Alt.
    if (key != 0)
        ::SendMessage(hwnd, alt || key == VK_F10 ? WM_SYSKEYDOWN : WM_KEYDOWN, key, lParam);
    // Keys pressed with Alt produce no characters, and the key handler may have destroyed the
    // window.
    if (alt || !::IsWindow(hwnd))
        return;
    // Text is sent as UTF-8, one message per byte: é arrives as 0xC3 and then 0xA9. The unsigned
    // cast keeps such bytes from turning negative in wParam.
    for (char byte : event->text().toUtf8())
        ::SendMessage(hwnd, WM_CHAR, static_cast<unsigned char>(byte), lParam);
}

void CWnd::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    noteModifiers(event->modifiers());
    const UINT key = virtualKeyOf(*event);
    noteKey(key, false);
    if (!m_hWnd || key == 0)
        return;
    const bool alt = event->modifiers() & Qt::AltModifier;
    SendMessage(alt ? WM_SYSKEYUP : WM_KEYUP, key, keyMessageLParam(*event, true));
}

void CWnd::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (!m_hWnd)
        return;
    // Changed before the message goes out, so a handler that moves the focus on finds this window
    // recorded as the previous one.
    const HWND previous = lastFocus;
    lastFocus = m_hWnd;
    lumora::user::noteFocus(m_hWnd);
    // A window that gets the focus back from outside would name itself as the previous one, so 0
    // is sent instead.
    SendMessage(WM_SETFOCUS, previous == m_hWnd ? 0 : previous);
}

void CWnd::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (!m_hWnd)
        return;
    // lastFocus is left as it is, because the window that gains the focus next needs it to name
    // this one. 0 means that the focus leaves this program's windows.
    CWnd* next = owningWindow(QApplication::focusWidget());
    SendMessage(WM_KILLFOCUS, next && next != this ? next->m_hWnd : 0);
}

void CWnd::closeEvent(QCloseEvent* event)
{
    // Closing is the window's own decision (WM_SYSCOMMAND SC_CLOSE, then WM_CLOSE).
    event->ignore();
    if (m_hWnd && isWindow())
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CWnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isWindow() && m_hWnd)
        noteWindowStateChange(this);
}

void CWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without a surround this widget is the whole window, so it keeps the recorded visibility in
    // step with Qt.
    if (m_hWnd && !m_state->nonClient)
        lumora::user::noteWindowState(m_hWnd, lumora::user::WINDOW_VISIBLE, 0);
}

void CWnd::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Qt also sends this event when a parent is hidden. isHidden is true only if this window
    // itself was hidden, so its own visible state survives the parent's hiding.
    if (m_hWnd && !m_state->nonClient && isHidden())
        lumora::user::noteWindowState(m_hWnd, 0, lumora::user::WINDOW_VISIBLE);
}

void CWnd::contextMenuEvent(QContextMenuEvent* event)
{
    // WM_CONTEXTMENU comes from the right button's release (DefWindowProc).
    event->accept();
}

bool CWnd::eventFilter(QObject* watched, QEvent* event)
{
    // A native control's own widget takes the focus for this window.
    if (watched == m_state->nativeControl && event->type() == QEvent::FocusIn && m_hWnd) {
        // The control receives the focus event in place of this window, so focusInEvent does not
        // run here and the same steps are repeated.
        const HWND previous = lastFocus;
        lastFocus = m_hWnd;
        lumora::user::noteFocus(m_hWnd);
        SendMessage(WM_SETFOCUS, previous == m_hWnd ? 0 : previous);
    }
    // The event is only observed: it goes on to the control, which still needs it to show its own
    // focus.
    return QWidget::eventFilter(watched, event);
}

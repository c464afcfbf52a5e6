#pragma once

// A window: a Qt widget that is also a window of the message stand-in (a HWND in the
// shared window directory) and a command target with a message map.
//
// Model:
// - Two steps, as the framework has them: constructing the object makes a hidden widget
//   that is no window yet (m_hWnd 0); Create/CreateEx gives it its parent, style,
//   position and handle, sends WM_CREATE (OnCreate), then WM_SIZE and WM_MOVE, and shows
//   it when WS_VISIBLE is set. DestroyWindow ends the window (WM_DESTROY, WM_NCDESTROY,
//   children first) and leaves the object, hidden and without a parent; PostNcDestroy
//   runs last, where frames and views delete themselves (deferred to the event loop, so a
//   window may destroy itself from its own handler).
// - The widget is the client area: client coordinates are widget coordinates. What lies
//   outside it — a menu bar, scroll bars, a border, sizing edges of a frameless window —
//   belongs to a surrounding widget the framework adds when the window needs one.
// - Every message reaches the window on its owner thread through its window procedure:
//   messages sent or posted by any thread or process (platform/user), and the widget's
//   own Qt events, which become the system's messages (mouse, keys, focus, painting, size,
//   activation, closing). WindowProc runs the message map; what no entry handles goes to
//   DefWindowProc, the default handling. The procedure can be replaced (SetWindowLongPtr
//   with GWLP_WNDPROC) and the replaced one called on (CallWindowProc), as the system
//   allows.
// - Painting: a widget paints in its paint event only, so WM_PAINT comes from there:
//   InvalidateRect marks a region, UpdateWindow paints it at once. WM_ERASEBKGND comes
//   first when the region asks for erasing. What is not painted keeps its old pixels.
// - Show, focus, enabling, z-order and always-on-top go through platform/user, so that
//   other processes see the state; the widget follows.
//
// Rules and hazards:
// - GUI thread only, and only once a QApplication exists.
// - Handlers (afx_msg) are found through the message map, not through virtual calls: a
//   class lists ON_WM_SIZE() to have its OnSize called. The base versions run Default().
// - A destroyed window's object must not be used as a window again until Create.

#include "platform/afx/core/CString.h"
#include "platform/afx/ui/CCmdTarget.h"
#include "platform/afx/ui/CRect.h"
#include "platform/afx/ui/ControlStyles.h"
#include "platform/afx/ui/MessageBox.h"
#include "platform/afx/ui/WindowStyles.h"

#include <QWidget>

#include <memory>

class CFrameWnd;
class CDataExchange;
struct CCreateContext;

namespace lumora::afx {
class WindowLink;
class NonClientArea;
struct WindowState;
} // namespace lumora::afx

using LPINT = int*;

// SetWindowLongPtr indexes.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

class CWnd : public QWidget, public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd = 0;
    // Null-safe, as programs use it on pointers that may be null.
    HWND GetSafeHwnd() const;
    operator HWND() const { return m_hWnd; }

    // Our window of that handle; for a window of another process or a plain window, a
    // stand-in object that forwards what platform/user can do for it; null for 0.
    static CWnd* FromHandle(HWND hwnd);
    // Our window of that handle, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Creation. `className` names a class registered with AfxRegisterWndClass (or null);
    // for a child window, `id` (or `menuOrId`) is its control id, for a top-level window
    // `menuOrId` its menu.
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
        CWnd* parent, UINT id, CCreateContext* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
        int y, int width, int height, HWND parent, HMENU menuOrId, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
        CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PostNcDestroy();
    // Takes over a control window made by the framework (a dialog template's control), so
    // that this object answers its messages from now on. FALSE for any other window.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // Messages.
    virtual BOOL PreTranslateMessage(MSG* message);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled now.
    LRESULT Default();
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification of this control that its parent offers back to it first.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendMessageToDescendants(
        UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);

    // Show state, focus, enabling and order.
    BOOL ShowWindow(int showCommand);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    CWnd* SetFocus();
    static CWnd* GetFocus();
    BOOL SetForegroundWindow();
    void BringWindowToTop();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    // `insertAfter`: a window, or &CWnd::wndTop, wndTopMost, wndNoTopMost, wndBottom.
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    void CenterWindow(CWnd* alternateOwner = nullptr);
    // Markers of a place in the z-order; only their addresses mean anything.
    static const CWnd& wndTop;
    static const CWnd& wndBottom;
    static const CWnd& wndTopMost;
    static const CWnd& wndNoTopMost;

    // Geometry: the window rectangle in screen coordinates, the client rectangle from
    // (0, 0).
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;

    // Painting.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr, UINT flags = 0x0105);
    // A context for drawing on the window outside painting; give it back with ReleaseDC.
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    void SetRedraw(BOOL redraw = TRUE);
    void ScrollWindow(int dx, int dy, LPCRECT scrollRect = nullptr, LPCRECT clipRect = nullptr);

    // Text.
    void SetWindowText(LPCSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowText(LPSTR buffer, int bufferSize) const;
    int GetWindowTextLength() const;

    // Relations.
    CWnd* GetParent() const;
    // Moves a child window into another window (a tool bar into a rebar).
    CWnd* SetParent(CWnd* parent);
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    CFrameWnd* GetParentFrame() const;
    BOOL IsChild(const CWnd* window) const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;

    // Dialog items by id.
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;

    // Style.
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

    // Timers deliver WM_TIMER (OnTimer) on this window's thread.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC procedure = nullptr);
    BOOL KillTimer(UINT_PTR id);

    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);

    // Menus.
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    void DrawMenuBar();
    // The window's own system menu (standard entries, then what the program added);
    // `revert` puts the standard one back and gives null.
    CMenu* GetSystemMenu(BOOL revert) const;
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;

    // Scroll bars of the window (SB_HORZ, SB_VERT). A range of 0 .. 0 hides a bar.
    int GetScrollPos(int bar) const;
    int SetScrollPos(int bar, int position, BOOL redraw = TRUE);
    void SetScrollRange(int bar, int minimum, int maximum, BOOL redraw = TRUE);
    void GetScrollRange(int bar, LPINT minimum, LPINT maximum) const;
    BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int GetScrollLimit(int bar) const;
    void ShowScrollBar(UINT bar, BOOL show = TRUE);

    // Dialog data exchange (CDataExchange.h).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* exchange);

    // Window-procedure state, as SetWindowLongPtr and SetProp reach it.
    LONG_PTR GetWindowLongPtr(int index) const;
    LONG_PTR SetWindowLongPtr(int index, LONG_PTR value);

    // Handlers: the default handling, for derived classes to call.
    afx_msg int OnCreate(LPCREATESTRUCT createStruct);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnSizing(UINT edge, LPRECT rect);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnKeyDown(UINT key, UINT repeatCount, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeatCount, UINT flags);
    afx_msg void OnChar(UINT character, UINT repeatCount, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeatCount, UINT flags);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnSetFocus(CWnd* oldWindow);
    afx_msg void OnKillFocus(CWnd* newWindow);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg BOOL OnNcActivate(BOOL active);
    afx_msg int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* scrollBar);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* scrollBar);
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT drawItem);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measureItem);
    afx_msg int OnVKeyToItem(UINT key, CListBox* listBox, UINT index);
    afx_msg void OnEnable(BOOL enable);
    afx_msg LRESULT OnNcHitTest(CPoint point);

    // For the framework: the window's state, and the widget that is the whole window (this
    // widget, or the one around it that holds its menu, border and scroll bars).
    lumora::afx::WindowState& windowState() const { return *m_state; }
    QWidget* windowWidget() const;
    // The control window a framework object stands in for (see SubclassWindow).
    bool isFrameworkControl() const;
    // Sends WM_SIZE and WM_MOVE when the client size or place changed since last told.
    void reportGeometry();
    // Carries out a show command on the widget (platform/user has recorded it already).
    void applyShowCommand(int showCommand);

protected:
    // The Qt side of the window: what the widget receives becomes messages.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Controls built on a Qt widget of their own put it inside this one; their input
    // then goes to that widget, not through the window's messages.
    void setNativeControl(QWidget* control);
    QWidget* nativeControl() const;

    // Called while the window is being made, before it is placed: controls make the Qt
    // widget they are built on here.
    virtual void OnCreatingWindow(const CREATESTRUCT& cs);
    // Called once the handle exists and WM_CREATE succeeded (the window's style is final).
    virtual void OnWindowCreated();
    // Text set with WM_SETTEXT, for controls that show it.
    virtual void OnWindowTextChanged();

private:
    friend class lumora::afx::WindowLink;
    friend class lumora::afx::NonClientArea;
    friend LRESULT frameworkWindowProc(HWND, UINT, WPARAM, LPARAM);

    BOOL createWindow(CREATESTRUCT& cs, CCreateContext* context);
    void finishDestroy();
    LRESULT defaultSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT defaultSysCommand(WPARAM wParam, LPARAM lParam);
    BOOL reflectToChild(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void deliverMouse(UINT message, QMouseEvent* event);

    std::unique_ptr<lumora::afx::WindowState> m_state;
};

// The procedure every framework window starts with: it runs the window's WindowProc.
LRESULT frameworkWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A class of windows: its style, cursor, background (a system colour index + 1, as
// programs pass it, or 0 for none) and icon. Returns the class name to pass to Create.
LPCSTR AfxRegisterWndClass(
    UINT classStyle, HCURSOR cursor = nullptr, LONG_PTR background = 0, HICON icon = nullptr);

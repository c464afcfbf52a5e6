#pragma once

// The window functions of the system that act on a window by handle, for the framework's
// windows (CWnd and everything built on it): geometry, painting, scroll bars, the window
// procedure and properties, text, dialog items, capture and device contexts. Code that
// works with handles (a window procedure that takes a view over, a plain window class)
// uses these; framework code mostly calls the CWnd members of the same names.
//
// Show state, focus, enabling, z-order and the queries that any process may ask
// (IsWindow, IsWindowVisible, ...) are platform/user's (WindowRequests.h,
// WindowQueries.h).
//
// On a handle that is not a window of this process's framework, the functions fail
// (FALSE, 0 or null) with ERROR_INVALID_WINDOW_HANDLE. GUI thread only.

#include "platform/afx/ui/CRect.h"
#include "platform/afx/ui/WindowStructs.h"
#include "platform/afx/ui/gdi/GdiConstants.h"
#include "platform/user/Messages.h"

BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL IsChild(HWND parent, HWND window);
HWND GetActiveWindow();
HWND GetDesktopWindow();
HWND WindowFromPoint(POINT point);

// Painting: a null rectangle is the whole client area.
BOOL InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, LPCRECT rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
// Invalidates (RDW_INVALIDATE, with RDW_ERASE) or validates a rectangle (null: all) and,
// with RDW_UPDATENOW or RDW_ERASENOW, paints it at once.
BOOL RedrawWindow(HWND hwnd, LPCRECT rect, void* region, UINT flags);
// Inside WM_PAINT only: the device context of the region to paint.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// Drawing outside WM_PAINT; a null window is the screen.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// Moves the pixels of `scrollRect` (the client area when null), cut by `clipRect`, by
// (dx, dy); the uncovered part is invalidated (SW_INVALIDATE, SW_ERASE) and given in
// `updateRect`. Returns SIMPLEREGION, NULLREGION or ERROR.
int ScrollWindowEx(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect,
    void* updateRegion, LPRECT updateRect, UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, LPCRECT scrollRect, LPCRECT clipRect);

// Scroll bars of a window (SB_HORZ, SB_VERT).
int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minimum, int* maximum);
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

// The window procedure, style, id and user data (GWLP_WNDPROC, GWL_STYLE, GWL_EXSTYLE,
// GWLP_ID, GWLP_USERDATA); SetWindowLongPtr returns the value it replaced.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Named properties of a window (case-sensitive names).
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetProp(HWND hwnd, LPCSTR name);
HANDLE RemoveProp(HWND hwnd, LPCSTR name);

// Text.
BOOL SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int bufferSize);
int GetWindowTextLength(HWND hwnd);

// Dialog items: the child window with a control id.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int bufferSize);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);

// Mouse capture: while a window has it, every mouse message goes to it, also outside it.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);

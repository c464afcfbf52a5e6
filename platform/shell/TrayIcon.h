#pragma once

// Icons in the desktop's notification area (Shell_NotifyIcon), over QSystemTrayIcon.
//
// An icon belongs to a window (hWnd) and has an id (uID). Mouse actions on it reach that
// window as its callback message, posted with wParam = the id and lParam = the mouse
// message: a click gives WM_LBUTTONDOWN then WM_LBUTTONUP, a right click WM_RBUTTONDOWN
// then WM_RBUTTONUP, a double click WM_LBUTTONDBLCLK, a middle click WM_MBUTTONDOWN.
//
// Desktops without a notification area (GNOME without its tray extension, bare window
// managers, the offscreen platform) would leave a program whose only way out is its tray
// menu without one. There the icon is shown instead in a small window of its own, above
// the other windows in the lower right corner of the screen, which takes the same mouse
// actions and sends the same messages; adding the icon still succeeds.
//
// GUI thread only; without a widget application NIM_ADD fails. An icon whose window has
// ended is removed the next time it is used.

#include "platform/afx/ui/WindowStructs.h"
#include "platform/kernel/WinTypes.h"

class QWidget;

constexpr DWORD NIM_ADD = 0;
constexpr DWORD NIM_MODIFY = 1;
constexpr DWORD NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1;
constexpr UINT NIF_ICON = 0x2;
constexpr UINT NIF_TIP = 0x4;

struct NOTIFYICONDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[64]; // at most 63 characters and the terminating NUL
};

// NIM_ADD fails for an icon that exists, NIM_MODIFY and NIM_DELETE for one that does not.
BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data);

namespace lumora::shell {

enum class TrayPlace { None, NotificationArea, OwnWindow };

// Where the icon (owner, id) is shown.
TrayPlace trayPlace(HWND owner, UINT id);
// The window that stands in for the notification area for that icon, or null.
QWidget* trayStandInWindow(HWND owner, UINT id);

} // namespace lumora::shell

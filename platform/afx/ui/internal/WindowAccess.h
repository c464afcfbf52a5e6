#pragma once

// Finding the framework's window behind a handle or a widget.

#include "platform/kernel/WinTypes.h"

class CWnd;
class QWidget;

namespace lumora::afx {

// Our window of a handle; null (with ERROR_INVALID_WINDOW_HANDLE as the last error) for
// anything else.
CWnd* requireWindow(HWND hwnd);
// The window a widget belongs to: itself, or the nearest window around it.
CWnd* windowOfWidget(QWidget* widget);
// The window whose mouse message is being handled (SetCursor applies there), if any.
CWnd* cursorTargetWindow();

} // namespace lumora::afx

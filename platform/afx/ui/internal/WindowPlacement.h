#pragma once

// How a window's widget is set up and placed: the area around the client (menu bar,
// border, sizing edges, scroll bars), the first position and size, later moves and
// sizes, the tracking limits of top-level windows, and the notes platform/user gets when
// the toolkit changed a window by itself.

#include "platform/afx/ui/WindowStructs.h"

class CWnd;
class CMenu;

namespace lumora::afx {

struct WindowState;

// Makes the area around the client when the style asks for one.
void prepareNonClientArea(CWnd* window, const CREATESTRUCT& cs);
// The position and size of CREATESTRUCT (window rectangle: parent client coordinates for
// a child, screen coordinates for a top-level window; CW_USEDEFAULT leaves it to us).
void placeNewWindow(CWnd* window, const CREATESTRUCT& cs);
// SetWindowPos's position and size part (SWP_NOMOVE, SWP_NOSIZE respected).
void placeWindow(CWnd* window, int x, int y, int cx, int cy, UINT flags);
// WM_GETMINMAXINFO as limits of a top-level window's size.
MINMAXINFO trackingLimits(CWnd* window);
void applyTrackingLimits(CWnd* window);
// Follows a style change that the widget shows (scroll bars, border).
void styleChanged(CWnd* window, DWORD styleBefore);
// The menu bar of a top-level window (null removes it).
void showMenuBar(CWnd* window, CMenu* menu);
// Activation and window-state changes that the toolkit made.
void noteActivation(CWnd* window, bool active);
void noteWindowStateChange(CWnd* window);
// The class attributes (style, cursor, background, icon) of a registered class name.
void applyWindowClass(WindowState& state, const char* className);

} // namespace lumora::afx

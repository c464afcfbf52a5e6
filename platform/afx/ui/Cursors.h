#pragma once

// Cursors and icons by handle. The standard cursors (IDC_ARROW, IDC_SIZEALL, ...) and the
// program's cursor and icon resources (Resources.h) load once and live as long as the
// process; their handles never need destroying.
//
// SetCursor changes the cursor of the window under the mouse: while a mouse message or
// WM_SETCURSOR is handled, the window that message is for; otherwise the window that has
// the mouse captured, else the one under the mouse. GetCursor gives the handle last set.

#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/WindowStructs.h"

#include <QCursor>
#include <QIcon>

// Standard cursors and icons, as resource ids in name form.
inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCE(32515);
inline const LPCSTR IDC_UPARROW = MAKEINTRESOURCE(32516);
inline const LPCSTR IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const LPCSTR IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const LPCSTR IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const LPCSTR IDC_SIZENS = MAKEINTRESOURCE(32645);
inline const LPCSTR IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline const LPCSTR IDC_NO = MAKEINTRESOURCE(32648);
inline const LPCSTR IDC_HAND = MAKEINTRESOURCE(32649);
inline const LPCSTR IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline const LPCSTR IDC_HELP = MAKEINTRESOURCE(32651);
inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);

// With a null instance, a standard cursor; otherwise the program's cursor resource of
// that id. Null when there is none.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);

namespace lumora::afx {

// A cursor or icon made from a picture (a program-made cursor, a tray icon).
HCURSOR makeCursor(const QImage& image, int hotSpotX, int hotSpotY);
HICON makeIcon(const QImage& image);

QCursor qcursorOf(HCURSOR cursor);
QIcon qiconOf(HICON icon);

} // namespace lumora::afx

#pragma once

// The desktop clipboard as the sink of "copy the picture" (platform/gdi/PictureClipboard.h):
// the picture goes onto QClipboard as an image, with its resolution, so that any program
// of the desktop can paste it.
//
// Loading this library installs the sink (with the framework's printer set-up dialog,
// CPrintDialog.h, and the framework's bitmap resources for CBitmap::LoadBitmap), so a
// program that links it copies to the desktop without further steps. The sink needs a GUI
// application; without one it fails with a readable error. From a thread other than the
// application's, the picture is handed to that thread and put on the clipboard there.

#include "platform/gdi/PictureClipboard.h"

#include <QImage>

namespace lumora::shell {

// Installs the sink; returns the one it replaces.
gdi::PictureClipboardSink installDesktopClipboard();

// The picture as it goes onto the clipboard (32-bit, with alpha only when it has any).
QImage clipboardImage(const gdi::ClipboardPicture& picture);

} // namespace lumora::shell

#pragma once

// The widget that owns a dialog for a window handle: the framework's window of that
// handle in this process, or none.

#include "platform/kernel/WinTypes.h"

class QWidget;

namespace lumora::shell {

QWidget* dialogOwner(HWND owner);

} // namespace lumora::shell

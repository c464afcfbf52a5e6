#pragma once

// Qt input events in the system's terms: virtual-key codes, the lParam of keyboard
// messages, the MK_ flags and packed coordinates of mouse messages. Every event that the
// framework turns into a message is also noted here, so that GetKeyState answers as the
// system does: the state of the keys and buttons as of the input being handled.

#include "platform/user/Messages.h"

#include <QPoint>
#include <Qt>

class QKeyEvent;

namespace lumora::afx {

// 0 for keys without a virtual-key code.
UINT virtualKeyOf(const QKeyEvent& event);
// Repeat count 1, the scan code, bit 24 for extended keys, bit 29 with Alt, bit 30 for an
// auto-repeat, bit 31 for a release.
LPARAM keyMessageLParam(const QKeyEvent& event, bool release);
UINT mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
// Signed 16-bit x and y, clamped.
LPARAM packPoint(QPoint point);

void noteModifiers(Qt::KeyboardModifiers modifiers);
void noteButtons(Qt::MouseButtons buttons);
void noteKey(UINT virtualKey, bool down);
// The high bit set (a negative value) while the key or button is down.
SHORT keyState(int virtualKey);

} // namespace lumora::afx

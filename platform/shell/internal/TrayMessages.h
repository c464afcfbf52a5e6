#pragma once

// The mouse messages that one action on a tray icon sends to its window.

#include "platform/kernel/WinTypes.h"

#include <QSystemTrayIcon>
#include <vector>

namespace lumora::shell {

std::vector<UINT> trayMessagesFor(QSystemTrayIcon::ActivationReason reason);

} // namespace lumora::shell

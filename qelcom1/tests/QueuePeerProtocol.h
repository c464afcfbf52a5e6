#pragma once

// What the queue tests and their peer process say to each other beyond the system's own
// messages.

#include "platform/kernel/WinTypes.h"

namespace queuepeer {

// Posted to the peer's thumbnail view: from now on answer the readiness question with
// wParam.
constexpr UINT WM_SET_ANSWER = 0x0400 + 77;

} // namespace queuepeer

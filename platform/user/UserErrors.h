#pragma once

// Error numbers of the window and message functions that platform/kernel/WinTypes.h does
// not list (yet); the system's own numbers, reported through GetLastError.

#include "platform/kernel/WinTypes.h"

namespace lumora::user {

constexpr DWORD ERROR_NO_MORE_USER_HANDLES = 1158; // the window directory is full
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444; // PostThreadMessage to no thread of ours
constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816; // a queue already holds 10000 messages

} // namespace lumora::user

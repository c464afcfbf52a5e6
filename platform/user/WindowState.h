#pragma once

// The state of a window as the window directory keeps it for every process to read
// (IsWindowVisible, IsIconic, IsWindowEnabled), and as an owner reports it with
// noteWindowState when its window changes by itself.

#include "platform/kernel/WinTypes.h"

namespace lumora::user {

constexpr DWORD WINDOW_VISIBLE = 0x1;
constexpr DWORD WINDOW_MINIMIZED = 0x2;
constexpr DWORD WINDOW_MAXIMIZED = 0x4;
constexpr DWORD WINDOW_DISABLED = 0x8;
constexpr DWORD WINDOW_TOPMOST = 0x10;

} // namespace lumora::user

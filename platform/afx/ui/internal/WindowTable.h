#pragma once

// The windows of this process that the framework made, by handle, and the stand-in
// objects of windows it did not make (other processes' windows, plain windows), which
// FromHandle hands out so that code can ask platform/user about them.
//
// GUI thread only.

#include "platform/kernel/WinTypes.h"

#include <vector>

class CWnd;

namespace lumora::afx {

void registerWindow(HWND hwnd, CWnd* window);
void unregisterWindow(HWND hwnd);
CWnd* findWindow(HWND hwnd);
CWnd* foreignWindow(HWND hwnd);
// Every window of ours, in the order they were made.
std::vector<CWnd*> allWindows();
// Drops the stand-ins of other windows (before the application object goes).
void clearForeignWindows();

} // namespace lumora::afx

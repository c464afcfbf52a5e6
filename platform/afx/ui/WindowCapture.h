#pragma once

// Pictures of windows as they show, for people to look at: a window with everything in it
// (its menu bar, bars, children, and what was drawn on it outside painting), saved as PNG.
// Hidden windows are drawn as they would show.

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

#include <QImage>

#include <string>
#include <vector>

class CWnd;

namespace lumora::afx {

QImage grabWindow(CWnd* window);
lumora::Status captureWindow(CWnd* window, const std::string& path);
lumora::Status captureWindow(HWND hwnd, const std::string& path);
// Every visible top-level window of the framework into `folder` (made when missing), one
// file each named "<handle>-<title>.png"; the paths written.
lumora::Result<std::vector<std::string>> captureAllWindows(const std::string& folder);

} // namespace lumora::afx

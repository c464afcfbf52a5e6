#pragma once

// Pictures of the viewer's windows for a person to look at (documentation, test runs):
// when LUMORA_CAPTURE_DIR names a folder, the two windows are captured there once the
// program has shown them ("viewer-window.png", "thumbnail-window.png"), and each
// progress dialog as its run ends, still showing what the run set up (its caption in
// lower case with dashes: "compact-repeated-images.png"). Without the variable nothing is captured.
//
// A picture appears under its name only once it is complete. GUI thread only.

#include <string>

class CWnd;

// Captures both windows once the message loop has laid them out and painted them.
void CaptureWindowsWhenShown(CWnd* viewerFrame, CWnd* thumbnailFrame);
// Captures `window` now, under `name` (without ".png").
void CaptureWindowNow(CWnd* window, const char* name);
// The file name a caption is captured under, without ".png".
std::string CaptureNameOf(const char* caption);

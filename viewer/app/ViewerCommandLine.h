#pragma once

// What the viewer's command line asks for. The maintenance keywords are plain,
// case-sensitive substrings of the whole line, as the relaunch writes them: a longer
// word that contains "Compact" or "Repeat" asks for the run as well, and the order in
// which they are written does not matter (compaction always runs first).
//
// "--exit" (a word of its own) asks a running viewer to end and starts nothing: the way
// to end the program on a desktop without a notification area, where the tray menu's
// Exit is missing.

#include "platform/afx/core/CString.h"

struct ViewerCommandLine {
    bool compact = false;
    bool repeat = false;
    bool exitRunning = false;
};

ViewerCommandLine ParseViewerCommandLine(const CString& commandLine);

/*
 * Sets three independent flags: "/Compact" asks for a compaction because a substring is enough,
 * while "--exitnow" sets nothing because that word must match whole.
 */
#include "viewer/app/ViewerCommandLine.h"

#include <sstream>
#include <string>

ViewerCommandLine ParseViewerCommandLine(const CString& commandLine)
{
    ViewerCommandLine parsed;
    parsed.compact = commandLine.Find("Compact") >= 0;
    parsed.repeat = commandLine.Find("Repeat") >= 0;
    std::istringstream words { std::string(static_cast<LPCSTR>(commandLine)) };
    for (std::string word; words >> word;)
        if (word == "--exit")
            parsed.exitRunning = true;
    return parsed;
}

/*
 * Finds a format code by walking a short table and writes the extension, or a fallback on a miss,
 * into the caller's string.
 */
#include "viewer/imageview/FormatExtension.h"

namespace {

struct FormatName {
    LONG format;
    const char* extension;
};

constexpr FormatName kExtensions[] = {
    { 1, "JPG" },
    { 2, "PNG" },
    { 3, "TIF" },
    { 6, "BMP" },
    { 11, "GIF" },
};

} // namespace

bool FormatExtension(LONG format, CString& text)
{
    for (const FormatName& entry : kExtensions) {
        if (entry.format == format) {
            text = entry.extension;
            return true;
        }
    }
    text = "tmp";
    return false;
}

#pragma once

// Where "copy the picture" goes: a sink that the desktop side installs.
//
// The imaging component hands its picture here and knows nothing of the desktop. The
// application framework installs a sink that puts the picture on the desktop clipboard;
// until one is installed (and in programs without a desktop), copying fails with a
// readable error rather than pretending to have worked. Tests install a sink of their own.
// Any thread may call; the sink runs on the caller's thread, outside the seam's lock.

#include "platform/kernel/Result.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace lumora::gdi {

struct ClipboardPicture {
    int width = 0;
    int height = 0;
    // 0xAARRGGBB with straight (not premultiplied) alpha, rows top-down.
    std::vector<std::uint32_t> pixels;
    int xDpi = 96;
    int yDpi = 96;
};

using PictureClipboardSink = std::function<Status(const ClipboardPicture&)>;

// Installs `sink` (an empty one restores the default that refuses); returns the one it
// replaces, so that a test can put the previous sink back.
PictureClipboardSink setPictureClipboardSink(PictureClipboardSink sink);

// Gives the picture to the installed sink.
Status putPictureOnClipboard(const ClipboardPicture& picture);

} // namespace lumora::gdi

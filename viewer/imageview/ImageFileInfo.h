#pragma once

// What the imaging component reads from a picture file's headers. The image intake keeps
// one of these per collected picture and stores its fields in the image database, so the
// five fields keep this order and width.

#include "platform/kernel/WinTypes.h"

struct ImageFileInfo {
    LONG Width;
    LONG Height;
    LONG BitsPerPixel;
    LONG TotalPage; // pages (TIFF) or frames (GIF) in the file
    LONG Format; // the component's format code; 0: not a picture it can read
};

static_assert(sizeof(ImageFileInfo) == 20, "ImageFileInfo is five 32-bit fields");

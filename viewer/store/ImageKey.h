#pragma once

// What the search for repeated pictures knows of one record without reading its bytes:
// its ID and the six numbers that two copies of one picture share.

#include "platform/kernel/WinTypes.h"

struct ImageKey {
    LONG id;
    SHORT height;
    SHORT width;
    BYTE bpp;
    BYTE format;
    BYTE totalPage;
    LONG repeated; // 1 once the picture is found to repeat an earlier one
    LONG size;
};

// Width, height, bpp, format, totalPage and size all equal.
inline bool SameKeyNumbers(const ImageKey& a, const ImageKey& b)
{
    return a.width == b.width && a.height == b.height && a.bpp == b.bpp && a.format == b.format
        && a.totalPage == b.totalPage && a.size == b.size;
}

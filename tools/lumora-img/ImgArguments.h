#pragma once

// The pieces of lumora-img's command line that need more than a lookup: format names,
// depths, thumbnail sizes and which format a thumbnail's file name asks for.

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

#include <string>
#include <string_view>

namespace lumora::img {

// A format code (1, 2, 3, 6, 10, 11) or a name: jpg, jpeg, png, tif, tiff, bmp, gif (any
// letter case).
Result<LONG> parseFormat(std::string_view text);

// A positive decimal number no larger than `largest`; `what` names it in the error.
Result<LONG> parsePositive(std::string_view text, LONG largest, const std::string& what);

struct PictureSize {
    LONG width;
    LONG height;
};

// The size of a width × height picture fitted inside box, keeping its proportions
// (rounded, never below 1 × 1). A picture that already fits keeps its size: thumbnails
// are never enlarged.
PictureSize fitInside(PictureSize picture, PictureSize box);

struct OutputForm {
    LONG format;
    LONG bitsPerPixel;
};

// What a thumbnail is written as, told by the extension of its file name (.jpg/.jpeg,
// .png, .tif/.tiff, .bmp, .gif; PNG for anything else). PNG keeps transparency when the
// source has an alpha channel (32 or 64 bits per pixel).
OutputForm thumbnailForm(const std::string& outputPath, LONG sourceBitsPerPixel);

} // namespace lumora::img

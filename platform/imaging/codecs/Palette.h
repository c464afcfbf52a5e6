#pragma once

// Reduction of a picture to a palette of at most 2^bits colours, for the writers of
// palette files. 1 bit is always black and white, Floyd-Steinberg dithered on luminance;
// 2 to 8 bits get a palette made for the picture by libimagequant, dithered.
//
// Alpha: files without alpha get the picture laid on white first. A GIF keeps one
// transparent colour (pixels under half opacity), a PNG palette keeps alpha per entry.

#include "platform/imaging/codecs/CodecSupport.h"

namespace lumora::imaging {

enum class PaletteAlpha {
    FlattenOnWhite,
    OneTransparentColour,
    KeepAlpha,
};

struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> palette; // 0xAARRGGBB, at most 2^bits entries
    std::vector<std::uint8_t> indices; // one per pixel, rows top to bottom
    int transparentIndex = -1; // OneTransparentColour only; -1 when nothing is transparent
};

Result<IndexedImage> reduceToPalette(const Image& image, int bitsPerPixel, PaletteAlpha alpha);

// Packs one row of indices of `bits` each (1, 2, 4 or 8), the leftmost pixel in the high
// bits of a byte, as BMP, PNG and TIFF store them.
void packIndexRow(const std::uint8_t* indices, int width, int bits, std::uint8_t* row);

// The pixel laid on white: opaque, each channel c*a + 255*(1-a).
std::uint32_t flattenOnWhite(std::uint32_t pixel);

} // namespace lumora::imaging

#pragma once

// Pictures and files the codec tests are made of: small synthetic pictures, and
// multi-page TIFF, multi-frame GIF and hand-shaped PNG files written with the libraries
// directly, so that the readers are checked against files our writers cannot make.

#include "platform/imaging/codecs/ImageCodecs.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace lumora::imaging::testing {

using ByteVector = std::vector<std::uint8_t>;

// Opaque, every pixel different in a smooth way (so that palettes have work to do).
Image gradientPicture(int width, int height);

// Stripes of the given colours, one column each, repeated.
Image stripedPicture(int width, int height, std::initializer_list<std::uint32_t> colours);

std::set<std::uint32_t> distinctColours(const Image& image);

ByteVector readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const ByteVector& bytes);

// `pages` pages of 8-bit RGB, page i filled with colour (i * 40, 0, 255 - i * 40), the
// first `width` x `height`, each later one a pixel smaller.
ByteVector multiPageTiff(int pages, int width, int height);

// A TIFF written by libtiff with the given resolution and unit (RESUNIT_*).
ByteVector tiffWithResolution(float x, float y, int unit);

// An animated GIF of `frames` frames on a width x height screen; the first frame is a
// 2 x 2 square at (1, 1), colour index 1 (red), on a transparent screen (index 0 is the
// transparent colour). Later frames cover the screen in green.
ByteVector multiFrameGif(int frames, int width, int height);

// A one-frame interlaced GIF, `height` rows of one pixel: row y has colour index y % 4 of
// black, red, green, blue.
ByteVector interlacedGif(int height);

// A progressive colour JPEG of the gradient picture.
ByteVector progressiveJpeg(int width, int height);

// A PNG written by libpng from raw rows (already packed for the depth).
struct PngRecipe {
    int width = 1;
    int height = 1;
    int colourType = 0; // PNG_COLOR_TYPE_*
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> rows; // height rows, each packed
    std::vector<std::uint8_t> palette; // RGB triples
    std::vector<std::uint8_t> paletteAlpha; // tRNS for palettes
    int greyTransparent = -1; // tRNS for grey
};
ByteVector pngFrom(const PngRecipe& recipe);

// A CMYK JPEG as Adobe's writers store it (inverted ink values, Adobe marker).
ByteVector adobeCmykJpeg(
    int width, int height, std::uint8_t c, std::uint8_t m, std::uint8_t y, std::uint8_t k);

} // namespace lumora::imaging::testing

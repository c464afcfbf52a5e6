#pragma once

// Small pictures written by our own encoders, for the tests of the component and of the
// image object.

#include "platform/imaging/codecs/ImageCodecs.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumora::imaging::testing {

inline constexpr std::uint32_t kRed = 0xFFFF0000u;
inline constexpr std::uint32_t kGreen = 0xFF00FF00u;
inline constexpr std::uint32_t kBlue = 0xFF0000FFu;
inline constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// A picture of the given pixels (0xAARRGGBB, rows top-down) with a resolution.
Image makeImage(
    int width, int height, std::vector<std::uint32_t> pixels, int xDpi = 96, int yDpi = 96);
// width × height of one colour.
Image solidImage(int width, int height, std::uint32_t colour);
// Pixels that do not compress: a file of it is large, so that cutting it short cuts
// into the pixels and not into the header.
Image noiseImage(int width, int height);
// Red green / blue white.
Image twoByTwo();

// Writes `image` as `format` at `bitsPerPixel` into `folder`/`name`; fails the test (and
// returns an empty path) when the encoder refuses.
std::filesystem::path writePicture(const std::filesystem::path& folder, const std::string& name,
    const Image& image, ImageFormat format, int bitsPerPixel);

// The file's first `keep` bytes only: a picture whose header is whole but whose pixels
// are cut off.
std::filesystem::path cutShort(
    const std::filesystem::path& file, std::size_t keep, const std::string& name);

} // namespace lumora::imaging::testing

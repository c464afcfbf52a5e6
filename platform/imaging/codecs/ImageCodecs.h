#pragma once

// Reading, writing and resampling of the picture formats the imaging component knows:
// BMP, PNG, JPEG, GIF and TIFF.
//
// Model: a picture is decoded into one plain 32-bit pixel per picture pixel, rows top to
// bottom, no padding. A pixel is the value 0xAARRGGBB (alpha in the top byte, blue in the
// low byte) with straight (not premultiplied) alpha; 0xFF in the top byte is opaque. On a
// little-endian machine that is the byte order B, G, R, A in memory, the layout of
// QImage::Format_ARGB32.
//
// The format of a file is told by its content, never by its name.
//
// Bits per pixel, as the file stores a pixel (not as it is decoded):
//   palette pictures 1, 2, 4 or 8 (GIF: the size of its colour table, 1 to 8);
//   grey 1, 2, 4, 8 or 16; grey with alpha 16 (8-bit) or 32 (16-bit);
//   BMP 16 for its 5-5-5 and 5-6-5 forms; RGB 24; RGB with alpha 32;
//   RGB with 16-bit channels 48, with alpha 64; JPEG 8 (grey), 24 (colour), 32 (CMYK);
//   TIFF samples per pixel times bits per sample (CMYK 32).
//
// Hazards: every file is outside input. A file that is not a picture, is cut short, is
// corrupt, lies about its size or would decode to more than DecodeLimits::maxPixels gives
// an error result; nothing here crashes, hangs, prints or allocates beyond what the limit
// allows on such a file. Every function is reentrant and may be called from any thread;
// nothing is shared between calls.
//
// Error codes are errno values: ENOENT, EACCES, EISDIR (the file cannot be opened),
// ENOTSUP (not a picture we know, or a depth a format cannot be written in),
// EFBIG (beyond the pixel limit), EINVAL (corrupt, cut short or lying), EIO (write failed).

#include "platform/kernel/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace lumora::imaging {

// The values are the imaging component's own format codes.
enum class ImageFormat {
    Unknown = 0,
    Jpeg = 1,
    Png = 2,
    Tiff = 3,
    Bmp = 6,
    Gif = 11,
};

struct ImageHeader {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int pageCount = 0; // TIFF pages, GIF frames; 1 for the other formats
    ImageFormat format = ImageFormat::Unknown;
    int xDpi = 96; // 96 when the file gives no resolution
    int yDpi = 96;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // width * height values 0xAARRGGBB, straight alpha
    ImageHeader source; // what the file said; encode() writes its xDpi and yDpi back

    std::uint32_t pixel(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    bool empty() const { return width <= 0 || height <= 0; }
};

inline constexpr std::uint64_t kDefaultMaxPixels = 100'000'000;

struct DecodeLimits {
    // Width times height of the largest picture (or GIF frame, or TIFF page) decoded;
    // a larger one is refused from its header, before anything is allocated for it.
    std::uint64_t maxPixels = kDefaultMaxPixels;
};

// The smallest picture the caller will use. A decoder that can cheaply make a smaller
// picture (JPEG's scaled decoding by 1/2, 1/4 or 1/8) returns one whose width and height
// are each no smaller than these (nor than the picture's own, if that is smaller);
// others return the full size. The result's `source` still tells the full size.
struct SizeHint {
    int width = 0;
    int height = 0;
};

// The format told by the first bytes, or Unknown.
ImageFormat sniffFormat(std::span<const std::uint8_t> bytes);

// Reads the headers only (and walks the frames or pages to count them); never decodes
// the pixels. Fast enough to run on every downloaded file.
Result<ImageHeader> readHeader(const std::filesystem::path& path);
Result<ImageHeader> readHeader(std::span<const std::uint8_t> bytes);

// The first page or frame, as seen: palettes resolved, transparency as alpha, CMYK and
// grey as RGB, GIF frames placed on their logical screen.
Result<Image> decode(const std::filesystem::path& path, const DecodeLimits& limits = {},
    std::optional<SizeHint> hint = std::nullopt);
Result<Image> decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {},
    std::optional<SizeHint> hint = std::nullopt);

// Whether encode() writes `format` at `bitsPerPixel`:
//   BMP 1, 4, 8, 16 (5-5-5), 24, 32;  PNG 1, 2, 4, 8, 24, 32;  TIFF 1, 4, 8, 24, 32;
//   GIF 1 to 8;  JPEG 8 (grey) and 24.
// 1 bit is black and white, dithered on luminance; 2 to 8 bits are a palette of at most
// 2^bits colours made for the picture, dithered. Where the written form has no alpha
// (every BMP and TIFF depth but 32, PNG 1 and 24, JPEG, GIF 1) transparent pixels are
// laid on white; PNG palettes keep alpha, GIF keeps one transparent colour.
bool canEncode(ImageFormat format, int bitsPerPixel);

// Writes the picture as a complete file (replacing any file at `path`; on failure no
// half-written file is left at `path`). Writes source.xDpi/yDpi as the resolution.
Status encode(
    const Image& image, const std::filesystem::path& path, ImageFormat format, int bitsPerPixel);
Result<std::vector<std::uint8_t>> encode(const Image& image, ImageFormat format, int bitsPerPixel);

// The picture resampled to exactly width x height (proportions are the caller's business):
// Lanczos-3, with area averaging first when shrinking by a large factor; alpha-correct
// (colours are weighted by their alpha). `source` is copied unchanged. Sizes below 1 or a
// result beyond `maxPixels` give EINVAL or EFBIG.
Result<Image> resize(
    const Image& image, int width, int height, std::uint64_t maxPixels = kDefaultMaxPixels);

} // namespace lumora::imaging

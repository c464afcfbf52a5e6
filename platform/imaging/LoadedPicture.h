#pragma once

// The current picture of an imaging engine: a file read into memory, whose pixels are
// decoded when something first needs them.
//
// Why lazy: the most common use is "load, shrink to a thumbnail, draw". Knowing the size
// wanted before decoding lets the JPEG decoder scale while it decodes (1/2 to 1/8), which
// is most of the cost of a thumbnail. So open() reads the file and its header only;
// resize() decodes with the target size as a hint; draw, save and copy decode in full.
//
// The file's bytes are held until the pixels are decoded, so the picture survives its
// file being deleted or replaced after open() (the viewer loads from temporary files and
// deletes them at once; the collector converts a file onto itself).
//
// A decoding failure is remembered: a corrupt file is decoded (and refused) once, not on
// every paint. Every limit of ImagingLimits holds: no file larger than maxFileBytes is
// read, no picture larger than maxPixels is decoded or made. One thread at a time.

#include "platform/gdi/Gdi.h"
#include "platform/imaging/ImagingSettings.h"
#include "platform/imaging/codecs/ImageCodecs.h"
#include "platform/kernel/Result.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace lumora::imaging {

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class LoadedPicture {
public:
    // Reads a regular file of at most maxFileBytes and its picture header.
    static Result<LoadedPicture> open(
        const std::filesystem::path& path, const ImagingLimits& limits);

    int width() const;
    int height() const;
    int xDpi() const { return m_header.xDpi; }
    int yDpi() const { return m_header.yDpi; }
    // What the file's header said (its size stays the file's after a resize).
    const ImageHeader& header() const { return m_header; }
    // Whether the pixels have been decoded yet.
    bool decoded() const { return m_image.has_value(); }

    // Resamples to exactly width × height with the codecs' high-quality filter. A failure
    // leaves the picture as it was.
    Status resize(int width, int height);

    // Writes the picture as `format` at `bitsPerPixel` (any depth the codecs write).
    Status save(const std::filesystem::path& path, ImageFormat format, int bitsPerPixel);

    // Draws `source` (inside the picture, positive size) scaled into `destination` of
    // `hdc`. Transparent parts are laid on white, as the saved forms without alpha do.
    // An empty destination draws nothing and succeeds.
    Status draw(HDC hdc, PixelRect source, PixelRect destination, DWORD rop);

    Status copyToClipboard();

private:
    LoadedPicture(std::vector<std::uint8_t> bytes, ImageHeader header, ImagingLimits limits);

    // The decoded pixels, decoding in full on first use.
    Result<Image*> pixels();
    Result<Image> decodeBytes(std::optional<SizeHint> hint);
    const std::vector<std::uint32_t>& drawablePixels();
    void replaceImage(Image image);

    std::vector<std::uint8_t> m_bytes;
    ImageHeader m_header;
    ImagingLimits m_limits;
    std::optional<Image> m_image;
    std::optional<Error> m_decodeError;
    // The pixels laid on white, made for drawing only when the picture has transparency.
    std::optional<std::vector<std::uint32_t>> m_opaquePixels;
};

} // namespace lumora::imaging

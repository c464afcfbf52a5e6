/*
 * Recognises, measures, reads and writes PNG pictures. Reading runs twice over the bytes: a small
 * chunk walk takes size, depth and resolution, so that limits can be applied before libpng
 * allocates or decompresses anything, then libpng's simplified reader fills the pixels. Writing
 * first builds finished rows, palette and alphas in C++ containers, then hands bare pointers to
 * them to one function that makes the libpng calls. Those containers must outlive that call and
 * must not grow once their pointers are taken.
 */
#include "platform/imaging/codecs/PngCodec.h"

#include "platform/imaging/codecs/Palette.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>

namespace lumora::imaging {

namespace {

// PNG (ISO/IEC 15948): an 8-byte signature, then chunks of length u32 (big endian), type
// (4 letters), data and CRC. IHDR comes first: width u32, height u32, bit depth u8, colour
// type u8 (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGB and alpha), compression,
// filter and interlace u8. pHYs (before IDAT): pixels per unit x u32, y u32, unit u8
// (1: metre).
constexpr std::uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
// The largest size the PNG format allows, and also the largest that fits the int fields of
// ImageHeader.
constexpr std::uint32_t kMaxDimension = 0x7FFFFFFF;

// Reads four bytes without a length check, so callers test in.ok() after taking the type and
// before coming here.
bool chunkIs(Bytes type, const char* name)
{
    return std::memcmp(type.data(), name, 4) == 0;
}

// Samples per pixel. A palette pixel counts as one, its index, so an 8-bit palette file reports 8
// bits per pixel and not 24.
int channelsOf(int colourType)
{
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 0;
    }
}

// Also rejects unknown colour types, so channelsOf never returns its 0 for a header that passed
// here.
bool validDepth(int colourType, int depth)
{
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

// What the libpng writer needs, kept in plain storage so that its error exits (a longjmp)
// skip no C++ destructor.
struct PngWriteJob {
    const std::uint8_t* rows = nullptr;
    std::size_t rowBytes = 0;
    int width = 0;
    int height = 0;
    int colourType = 0;
    int bitDepth = 0;
    // Null means that no PLTE chunk is written.
    const png_color* palette = nullptr;
    int paletteSize = 0;
    const png_byte* alphas = nullptr;
    // May be smaller than paletteSize, as the palette entries after the last alpha count as
    // opaque. With 0 no tRNS chunk is written.
    int alphaCount = 0;
    std::uint32_t xPixelsPerMetre = 0;
    std::uint32_t yPixelsPerMetre = 0;
    // Borrowed from encodePng, and grown by onWriteData as libpng delivers bytes.
    ByteVector* out = nullptr;
    char message[256] = {};
};

// libpng requires that an error handler does not return. The text is copied into the job, cut to
// fit, before the jump back to the setjmp in runPngWrite.
void onWriteError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngWriteJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, and an empty handler also keeps libpng from printing them to standard
// error.
void onWriteWarning(png_structp, png_const_charp)
{ }

void onWriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* job = static_cast<PngWriteJob*>(png_get_io_ptr(png));
    // png_error leaves by longjmp, which must not jump out of a catch block with the exception
    // still being handled. The flag carries the failure out of the handler first.
    bool grown = false;
    try {
        job->out->insert(job->out->end(), data, data + length);
        grown = true;
    } catch (...) { }
    if (!grown)
        png_error(png, "no memory for the PNG file");
}

// The target is memory, so there is nothing to flush. It is still passed, because libpng would
// replace a null flush function by one that treats the io pointer as a FILE.
void onFlush(png_structp)
{ }

// Holds no object with a destructor, since an error may jump over the rest of the body at any
// libpng call. Returns false with the reason in job.message, which stays empty if libpng gave
// none.
bool runPngWrite(PngWriteJob& job)
{
    png_structp png
        = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, onWriteError, onWriteWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first and 1 when onWriteError jumps back. Neither png nor info is
    // assigned between the two, so both still have their values for the clean-up.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &job, onWriteData, onFlush);
    // The header goes first, since libpng judges the palette and transparency set after it by its
    // colour type and depth.
    png_set_IHDR(png, info, job.width, job.height, job.bitDepth, job.colourType, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job.palette)
        png_set_PLTE(png, info, job.palette, job.paletteSize);
    if (job.alphaCount > 0)
        png_set_tRNS(png, info, job.alphas, job.alphaCount, nullptr);
    if (job.xPixelsPerMetre && job.yPixelsPerMetre)
        png_set_pHYs(png, info, job.xPixelsPerMetre, job.yPixelsPerMetre, PNG_RESOLUTION_METER);
    // Filters do not pay on palette and bi-level rows.
    if (job.colourType == PNG_COLOR_TYPE_PALETTE || job.bitDepth < 8)
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // Writes every chunk that belongs before the pixels, so palette, alphas and resolution must be
    // set by now.
    png_write_info(png, info);
    for (int y = 0; y < job.height; ++y)
        png_write_row(png, job.rows + std::size_t(y) * job.rowBytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<std::uint8_t> packIndices(const IndexedImage& indexed, int bits, std::size_t rowBytes)
{
    // Each row starts on a new byte: 5 pixels of 2 bits are 10 bits and take 2 bytes.
    std::vector<std::uint8_t> rows(rowBytes * indexed.height, 0);
    for (int y = 0; y < indexed.height; ++y)
        packIndexRow(indexed.indices.data() + std::size_t(y) * indexed.width, indexed.width, bits,
            rows.data() + std::size_t(y) * rowBytes);
    return rows;
}

std::vector<std::uint8_t> packTrueColour(const Image& image, bool alpha)
{
    const int channels = alpha ? 4 : 3;
    // Bytes are stored one by one as red, green, blue and perhaps alpha, so the result does not
    // depend on the byte order of the machine.
    std::vector<std::uint8_t> rows(image.pixels.size() * channels);
    std::uint8_t* out = rows.data();
    for (std::uint32_t p : image.pixels) {
        if (!alpha)
            p = flattenOnWhite(p);
        *out++ = redOf(p);
        *out++ = greenOf(p);
        *out++ = blueOf(p);
        if (alpha)
            *out++ = alphaOf(p);
    }
    return rows;
}

} // namespace

bool sniffPng(Bytes bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

Result<ImageHeader> readPngHeader(Bytes bytes)
{
    // Starts behind the signature, which is not tested here.
    ByteReader in(bytes, 8);
    const std::uint32_t length = in.u32be();
    Bytes type = in.take(4);
    if (!in.ok())
        return truncatedError("PNG header cut short");
    if (!chunkIs(type, "IHDR") || length != 13)
        return corruptError("PNG does not start with its header chunk");
    ImageHeader header;
    const std::uint32_t width = in.u32be();
    const std::uint32_t height = in.u32be();
    const int depth = in.u8();
    const int colourType = in.u8();
    // Compression, filter and interlace, then the CRC of the chunk, which is not verified here.
    in.skip(3 + 4);
    if (!in.ok())
        return truncatedError("PNG header cut short");
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension)
        return corruptError("PNG size " + std::to_string(width) + " x " + std::to_string(height)
            + " is not a size");
    if (!validDepth(colourType, depth))
        return corruptError(
            "PNG colour type " + std::to_string(colourType) + " at depth " + std::to_string(depth));
    header.width = int(width);
    header.height = int(height);
    // Bits of the file and not of the decoded picture: RGB and alpha at depth 16 gives 4 * 16 =
    // 64.
    header.bitsPerPixel = channelsOf(colourType) * depth;
    header.pageCount = 1;
    header.format = ImageFormat::Png;

    // Resolution must come before the pixel data; stop there.
    for (;;) {
        // Each turn consumes at least 12 bytes (length, type and CRC), even for an empty chunk, so
        // the walk ends at pixel data, at IEND or at the end of the bytes.
        const std::uint32_t chunkLength = in.u32be();
        Bytes chunkType = in.take(4);
        if (!in.ok())
            return truncatedError("PNG cut short before its pixel data");
        if (chunkIs(chunkType, "IDAT") || chunkIs(chunkType, "IEND"))
            break;
        if (chunkIs(chunkType, "pHYs") && chunkLength == 9) {
            const std::uint32_t x = in.u32be();
            const std::uint32_t y = in.u32be();
            const int unit = in.u8();
            // Unit 0 gives just an aspect ratio and is ignored. Both axes must convert to a
            // non-zero value or neither is taken; 11811 dots per metre is 300 dpi.
            if (unit == 1 && dpiFromDotsPerMetre(x) && dpiFromDotsPerMetre(y)) {
                header.xDpi = dpiFromDotsPerMetre(x);
                header.yDpi = dpiFromDotsPerMetre(y);
            }
            in.skip(4);
        } else {
            // Widened before the addition, as a length of 0xFFFFFFFF plus 4 would wrap to 3 in 32
            // bits and send the walk backwards into the chunk.
            in.skip(std::size_t(chunkLength) + 4);
        }
    }
    return header;
}

Result<Image> decodePng(Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>&)
{
    Result<ImageHeader> header = readPngHeader(bytes);
    if (!header)
        return header.error();
    // Must precede the resize below, which would otherwise allocate whatever size the file claims.
    if (Status size = checkPictureSize(header->width, header->height, limits); !size)
        return size.error();

    // libpng's simplified reader keeps its error exits to itself and resolves every
    // colour type, depth, interlacing and tRNS into 8-bit straight alpha.
    png_image reader {};
    reader.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&reader, bytes.data(), bytes.size()))
        return corruptError(std::string("PNG: ") + reader.message);
    // The pixel buffer is sized from our header but filled by libpng's, so a difference would mean
    // writing outside it.
    if (int(reader.width) != header->width || int(reader.height) != header->height) {
        png_image_free(&reader);
        return corruptError("PNG header read two ways gives two sizes");
    }
    // A pixel is the number 0xAARRGGBB, which lies in memory as B, G, R, A on a little endian
    // machine and as A, R, G, B on a big endian one.
    reader.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    Image image;
    image.width = header->width;
    image.height = header->height;
    image.source = *header;
    image.pixels.resize(std::size_t(image.width) * image.height);
    // A row stride of 0 means rows without gaps, as image.pixels has them. This call releases the
    // reader whether it succeeds or fails, so no png_image_free follows.
    if (!png_image_finish_read(&reader, nullptr, image.pixels.data(), 0, nullptr))
        return corruptError(std::string("PNG: ") + reader.message);
    return image;
}

// Up to 8 bits the picture becomes indices; above that 32 keeps alpha and other depths write RGB
// laid on white.
Result<ByteVector> encodePng(const Image& image, int bits)
{
    PngWriteJob job;
    job.width = image.width;
    job.height = image.height;
    job.xPixelsPerMetre = dotsPerMetreFromDpi(image.source.xDpi);
    job.yPixelsPerMetre = dotsPerMetreFromDpi(image.source.yDpi);

    std::vector<std::uint8_t> rows;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (bits <= 8) {
        Result<IndexedImage> indexed = reduceToPalette(image, bits, PaletteAlpha::KeepAlpha);
        if (!indexed)
            return indexed.error();
        job.rowBytes = (std::size_t(image.width) * bits + 7) / 8;
        rows = packIndices(*indexed, bits, job.rowBytes);
        job.bitDepth = bits;
        // No palette is written for one bit: the index itself is the grey sample, 0 for black and
        // 1 for white.
        if (bits == 1) {
            job.colourType = PNG_COLOR_TYPE_GRAY;
        } else {
            job.colourType = PNG_COLOR_TYPE_PALETTE;
            for (std::uint32_t c : indexed->palette) {
                palette.push_back(png_color { redOf(c), greenOf(c), blueOf(c) });
                alphas.push_back(alphaOf(c));
            }
            // Opaque entries at the end need no alpha: 0, 128, 255, 255 is stored as 0, 128. A
            // fully opaque palette ends with none, and so without a tRNS chunk.
            while (!alphas.empty() && alphas.back() == 255)
                alphas.pop_back();
            // Taken after the last push_back and pop_back, as growth could move the data.
            job.palette = palette.data();
            job.paletteSize = int(palette.size());
            job.alphas = alphas.data();
            job.alphaCount = int(alphas.size());
        }
    } else {
        const bool alpha = bits == 32;
        rows = packTrueColour(image, alpha);
        job.rowBytes = std::size_t(image.width) * (alpha ? 4 : 3);
        job.bitDepth = 8;
        job.colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    }
    job.rows = rows.data();

    ByteVector out;
    // A guess that saves regrowth; onWriteData extends the buffer further if it falls short.
    out.reserve(rows.size() / 2 + 1024);
    job.out = &out;
    if (!runPngWrite(job))
        return Error { EIO, std::string("cannot write PNG: ") + job.message };
    return out;
}

} // namespace lumora::imaging

/*
 * Recognises, measures, reads and writes TIFF pictures through libtiff, which does its input and
 * output through a small stream object with callbacks. That object also collects what went wrong,
 * and the calling code judges the outcome by it as well as by libtiff's return values. Reading
 * measures the file, checks the limits, returns to the first page and takes either a direct row
 * path or libtiff's general RGBA conversion. Writing prepares all rows, sets the tags, writes the
 * rows and closes the handle before the result is checked.
 */
#include "platform/imaging/codecs/TiffCodec.h"

#include "platform/imaging/codecs/Palette.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace lumora::imaging {

namespace {

// TIFF 6.0: "II*\0" (little endian) or "MM\0*" (big endian), then the offset of the first
// image file directory; BigTIFF uses 43 instead of 42. Everything else is left to libtiff.

// Where libtiff reads from or writes to: bytes in memory, a growing buffer, or a file
// read with pread. Its procedures below never let an exception or a longjmp out.
struct TiffStream {
    // Borrowed: the bytes must stay in place as long as the stream is in use.
    Bytes input;
    ByteVector* output = nullptr;
    // Zero or more selects reading from the file; -1 leaves input or output.
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    bool ranOut = false; // a read wanted bytes past the end
    bool failed = false; // a write could not be stored
    // The first error of libtiff, empty as long as there was none.
    char message[512] = {};
};

// Gives as many bytes as there are and notes in ranOut when that was too few. The flag is never
// cleared, so one short read marks the whole stream.
tmsize_t streamRead(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* s = static_cast<TiffStream*>(handle);
    if (length <= 0)
        return 0;
    // Seeking past the end is allowed, so the position may exceed the size and the plain
    // difference would wrap.
    const std::uint64_t available = s->position < s->size ? s->size - s->position : 0;
    const std::uint64_t count = std::min<std::uint64_t>(std::uint64_t(length), available);
    if (count < std::uint64_t(length))
        s->ranOut = true;
    if (count == 0)
        return 0;
    if (s->fd >= 0) {
        std::uint64_t done = 0;
        while (done < count) {
            // pread may return less than asked, so the loop goes on from done. It takes its own
            // offset and leaves the file position of the descriptor alone.
            ssize_t got = ::pread(
                s->fd, static_cast<char*>(buffer) + done, count - done, off_t(s->position + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += std::uint64_t(got);
        }
        s->position += done;
        return tmsize_t(done);
    }
    // While writing, libtiff may read back what it has written, so output takes precedence over
    // input.
    const std::uint8_t* source
        = s->output ? s->output->data() + s->position : s->input.data() + s->position;
    std::memcpy(buffer, source, count);
    s->position += count;
    return tmsize_t(count);
}

// Writes at the current position, over old bytes or past the end. With 10 bytes stored and the
// position at 20, writing 4 makes the buffer 24 bytes long with zeros in the gap.
tmsize_t streamWrite(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* s = static_cast<TiffStream*>(handle);
    if (!s->output || length < 0)
        return -1;
    try {
        const std::uint64_t end = s->position + std::uint64_t(length);
        if (end > s->output->size())
            s->output->resize(std::size_t(end));
        std::memcpy(s->output->data() + s->position, buffer, std::size_t(length));
        s->position = end;
        s->size = s->output->size();
    } catch (...) {
        // libtiff is C code and must not be crossed by an exception, so running out of memory
        // becomes a flag and a failed write.
        s->failed = true;
        return -1;
    }
    return length;
}

toff_t streamSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* s = static_cast<TiffStream*>(handle);
    const std::uint64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->size : 0;
    const std::uint64_t target = base + offset;
    // The first test catches a sum that wrapped round 64 bits, the second refuses positions beyond
    // 2^40 bytes. In both cases the old position stays.
    if (target < base || target > (std::uint64_t(1) << 40))
        return toff_t(-1);
    s->position = target;
    return target;
}

// The buffers and the descriptor belong to the caller, so closing the TIFF leaves them as they
// are.
int streamClose(thandle_t)
{
    return 0;
}

toff_t streamSize(thandle_t handle)
{
    return static_cast<TiffStream*>(handle)->size;
}

// Never mapped: every read goes through streamRead, so that bytes in memory and a file
// on disk give the same answers, and a read past the end is always seen.
int streamMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void streamUnmap(thandle_t, void*, toff_t)
{ }

int onError(TIFF*, void* user, const char* module, const char* format, va_list arguments)
{
    auto* s = static_cast<TiffStream*>(user);
    // Later errors are often consequences of the first, so only that one is kept.
    if (s->message[0] == 0) {
        char text[400];
        std::vsnprintf(text, sizeof text, format, arguments);
        std::snprintf(s->message, sizeof s->message, "%s%s%s", module ? module : "",
            module ? ": " : "", text);
    }
    return 1; // handled: nothing goes to standard error
}

int onWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Closing a handle opened for writing may still write, so the stream and its buffer must exist
// until then.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// libtiff keeps the address of the stream for its callbacks, so the stream must neither move nor
// go before the handle. Callers declare it first, which makes it the last to be destroyed. Returns
// null on failure, with the reason in the stream if libtiff gave one.
TiffHandle openStream(TiffStream& stream, const char* mode, std::uint64_t maxPixels)
{
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), onError, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), onWarning, &stream);
    // One buffer of libtiff's never needs more than a page at 16 bits a channel.
    const std::uint64_t cap
        = std::min<std::uint64_t>(maxPixels, std::uint64_t(1) << 36) * 8 + (std::uint64_t(1) << 24);
    // Limits what a damaged or absurd tag can make libtiff allocate at once: a million pixels
    // allow 8,000,000 + 16,777,216 bytes. Capping the pixels at 2^36 first keeps the
    // multiplication from overflowing.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(cap));
    return TiffHandle(TIFFClientOpenExt("picture", mode, &stream, streamRead, streamWrite,
        streamSeek, streamClose, streamSize, streamMap, streamUnmap, options.get()));
}

Error tiffError(const TiffStream& stream, const char* what)
{
    // Tested before the message, since a read past the end usually makes libtiff complain as well,
    // and callers distinguish missing bytes from damage.
    if (stream.ranOut)
        return truncatedError(std::string("TIFF cut short: ") + what);
    return corruptError(std::string("TIFF: ") + what
        + (stream.message[0] ? std::string(": ") + stream.message : ""));
}

Result<ImageHeader> headerOf(TIFF* tiff, TiffStream& stream)
{
    std::uint32_t width = 0, height = 0;
    // Starting values for tags that a file may leave out; the Defaulted calls below fill in the
    // defaults of the format.
    std::uint16_t bitsPerSample = 1, samplesPerPixel = 1, unit = RESUNIT_INCH;
    float xResolution = 0, yResolution = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width)
        || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        return tiffError(stream, "page without a size");
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    const bool hasX = TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xResolution);
    const bool hasY = TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yResolution);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return corruptError("TIFF size " + std::to_string(width) + " x " + std::to_string(height)
            + " is not a size");
    ImageHeader header;
    header.width = int(width);
    header.height = int(height);
    // Bits as stored: 8 bits by 3 samples gives 24.
    header.bitsPerPixel = int(bitsPerSample) * samplesPerPixel;
    header.format = ImageFormat::Tiff;
    // Needs both axes and a real unit; otherwise the header keeps its own default resolution.
    if (hasX && hasY && (unit == RESUNIT_INCH || unit == RESUNIT_CENTIMETER)) {
        const int x = dpiFromResolution(xResolution, unit);
        const int y = dpiFromResolution(yResolution, unit);
        if (x && y) {
            header.xDpi = x;
            header.yDpi = y;
        }
    }
    // Counting follows the chain of directories through the file, so a file cut off behind its
    // first page shows up here as ranOut.
    const tdir_t pages = TIFFNumberOfDirectories(tiff);
    if (stream.ranOut)
        return truncatedError("TIFF cut short in its pages");
    header.pageCount = std::max<int>(1, int(pages));
    return header;
}

Result<ImageHeader> readHeaderFrom(TiffStream& stream)
{
    TiffHandle tiff = openStream(stream, "r", kDefaultMaxPixels);
    if (!tiff)
        return tiffError(stream, "unreadable header");
    Result<ImageHeader> header = headerOf(tiff.get(), stream);
    // libtiff may report an error and still deliver the fields; such a header is not passed on.
    if (header && stream.message[0])
        return tiffError(stream, "damaged header");
    return header;
}

// libtiff gives 0xAABBGGRR with alpha premultiplied; we keep 0xAARRGGBB straight.
void convertRaster(std::vector<std::uint32_t>& pixels)
{
    for (std::uint32_t& p : pixels) {
        const std::uint32_t a = TIFFGetA(p);
        std::uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
        // Alpha 255 needs no change and alpha 0 would divide by zero. Otherwise the division is
        // rounded: red 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128.
        if (a != 255 && a != 0) {
            // A colour greater than its alpha would come out above 255 and spill into the next
            // channel.
            r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
            g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
            b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
        }
        p = packPixel(r, g, b, a);
    }
}

// Rows ready for TIFFWriteScanline, with the layout that setTags has to announce for them.
struct EncodedRows {
    int bitsPerSample = 8;
    int samplesPerPixel = 3;
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> rows;
    std::vector<std::uint16_t> colourMap; // red, green, blue runs of 2^bits entries
};

// Up to 8 bits gives packed palette indices, above that 3 or 4 bytes a pixel. Only 32 bits keeps
// alpha; the rest is laid on white.
Result<EncodedRows> prepareRows(const Image& image, int bits)
{
    EncodedRows out;
    if (bits <= 8) {
        Result<IndexedImage> indexed = reduceToPalette(image, bits, PaletteAlpha::FlattenOnWhite);
        if (!indexed)
            return indexed.error();
        out.bitsPerSample = bits;
        out.samplesPerPixel = 1;
        // Rounded up to whole bytes, as each row starts on a new one: 10 pixels at 1 bit take 2
        // bytes.
        out.rowBytes = (std::size_t(image.width) * bits + 7) / 8;
        out.rows.assign(out.rowBytes * image.height, 0);
        for (int y = 0; y < image.height; ++y)
            packIndexRow(indexed->indices.data() + std::size_t(y) * image.width, image.width, bits,
                out.rows.data() + std::size_t(y) * out.rowBytes);
        // One bit has no colour map; the empty vector tells setTags to declare plain black and
        // white.
        if (bits > 1) {
            const std::size_t entries = std::size_t(1) << bits;
            // TIFF wants all 2^bits entries even if the palette has fewer; the remaining ones stay
            // black and unused.
            out.colourMap.assign(entries * 3, 0);
            for (std::size_t i = 0; i < indexed->palette.size() && i < entries; ++i) {
                const std::uint32_t c = indexed->palette[i];
                // Map entries have 16 bits. Multiplying by 257 spreads 0 to 255 exactly over 0 to
                // 65535, so 128 becomes 32896.
                out.colourMap[i] = std::uint16_t(redOf(c) * 257);
                // The three colours lie in separate runs: at 8 bits red starts at 0, green at 256
                // and blue at 512.
                out.colourMap[entries + i] = std::uint16_t(greenOf(c) * 257);
                out.colourMap[2 * entries + i] = std::uint16_t(blueOf(c) * 257);
            }
        }
        return out;
    }
    out.samplesPerPixel = bits / 8;
    out.rowBytes = std::size_t(image.width) * out.samplesPerPixel;
    out.rows.resize(out.rowBytes * image.height);
    std::uint8_t* target = out.rows.data();
    for (std::uint32_t p : image.pixels) {
        if (bits == 24)
            p = flattenOnWhite(p);
        *target++ = redOf(p);
        *target++ = greenOf(p);
        *target++ = blueOf(p);
        if (bits == 32)
            *target++ = alphaOf(p);
    }
    return out;
}

// The order matters to libtiff: bits per sample before the colour map, whose length follows from
// it, and compression before the predictor, a tag that only exists once the LZW codec is chosen.
void setTags(TIFF* tiff, const Image& image, const EncodedRows& rows)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, std::uint16_t(rows.bitsPerSample));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(rows.samplesPerPixel));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (rows.samplesPerPixel >= 3) {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        // Stores differences between neighbouring pixels, which helps LZW on continuous colour.
        // Palette indices are not values that vary smoothly, so they go without it.
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    } else if (rows.colourMap.empty()) {
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else {
        const std::size_t entries = rows.colourMap.size() / 3;
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        TIFFSetField(tiff, TIFFTAG_COLORMAP, rows.colourMap.data(), rows.colourMap.data() + entries,
            rows.colourMap.data() + 2 * entries);
    }
    if (rows.samplesPerPixel == 4) {
        // Declares the fourth sample as straight alpha, as our pixels hold it; hasPlainRows looks
        // for the same mark when reading.
        const std::uint16_t extra[] = { EXTRASAMPLE_UNASSALPHA };
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
    }
    // A picture without a known resolution is written as 96 dpi.
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(image.source.xDpi > 0 ? image.source.xDpi : 96));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(image.source.yDpi > 0 ? image.source.yDpi : 96));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Comes last, because the suggested strip height is worked out from the row size that the tags
    // above determine.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
}

// 8-bit grey, RGB and RGB with unassociated alpha in strips, top row first: the common
// forms, read row by row without the detour (and the premultiplying) of TIFFRGBAImage.
bool hasPlainRows(TIFF* tiff)
{
    std::uint16_t photometric = 0, bits = 0, samples = 0, planar = 0, orientation = 0;
    std::uint16_t extraCount = 0;
    std::uint16_t* extras = nullptr;
    // Photometric has no default, so a file without it is left to the general path, as are tiled
    // files, which cannot be read by scanline.
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) || TIFFIsTiled(tiff))
        return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extras);
    if (bits != 8 || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT)
        return false;
    if (photometric == PHOTOMETRIC_MINISBLACK)
        return samples == 1;
    if (photometric != PHOTOMETRIC_RGB)
        return false;
    // The count is tested before extras[0], as there may be no array to look at when the file
    // names no extra samples.
    return samples == 3 || (samples == 4 && extraCount == 1 && extras[0] == EXTRASAMPLE_UNASSALPHA);
}

Status readPlainRows(TIFF* tiff, TiffStream& stream, Image& image)
{
    std::uint16_t samples = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const tmsize_t rowBytes = TIFFScanlineSize(tiff);
    // The loop below takes samples bytes for each pixel of the width, so a shorter row would be
    // read past its end.
    if (rowBytes < tmsize_t(image.width) * samples)
        return tiffError(stream, "rows shorter than the picture");
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    for (int y = 0; y < image.height; ++y) {
        // Rows are asked for from top to bottom, since compressed strips can only be unpacked in
        // sequence.
        if (TIFFReadScanline(tiff, row.data(), std::uint32_t(y), 0) < 0)
            return tiffError(stream, "pixel data");
        std::uint32_t* out = image.pixels.data() + std::size_t(y) * image.width;
        const std::uint8_t* in = row.data();
        // Advances by one whole pixel of the file; a single grey sample is repeated for red, green
        // and blue.
        for (int x = 0; x < image.width; ++x, in += samples) {
            out[x] = samples == 1 ? packPixel(in[0], in[0], in[0])
                                  : packPixel(in[0], in[1], in[2], samples == 4 ? in[3] : 255);
        }
    }
    return success();
}

// Takes every form that libtiff can turn into RGBA itself, such as palettes, tiles, other depths
// and other orientations. A form it refuses is reported as unsupported with its reason, not as
// damage.
Status readThroughRgba(TIFF* tiff, TiffStream& stream, Image& image)
{
    char reason[1024] = {};
    TIFFRGBAImage reader {};
    if (!TIFFRGBAImageOK(tiff, reason) || !TIFFRGBAImageBegin(&reader, tiff, 1, reason))
        return unsupportedError(std::string("TIFF: ") + reason);
    // Must be set between Begin and Get. libtiff's own default is the bottom row first, which
    // would turn the picture upside down.
    reader.req_orientation = ORIENTATION_TOPLEFT;
    const int got = TIFFRGBAImageGet(
        &reader, image.pixels.data(), std::uint32_t(image.width), std::uint32_t(image.height));
    // Released before the result is tested, so that the failure path frees it too.
    TIFFRGBAImageEnd(&reader);
    if (!got)
        return tiffError(stream, "pixel data");
    convertRaster(image.pixels);
    return success();
}

} // namespace

bool sniffTiff(Bytes bytes)
{
    // The third and fourth byte are read below, so shorter input is simply not a TIFF.
    if (bytes.size() < 4)
        return false;
    const bool little
        = bytes[0] == 'I' && bytes[1] == 'I' && bytes[3] == 0 && (bytes[2] == 42 || bytes[2] == 43);
    const bool big
        = bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43);
    return little || big;
}

Result<ImageHeader> readTiffHeader(Bytes bytes)
{
    // The stream contains a message buffer of 512 bytes and lives on the heap, where its address
    // stays fixed for libtiff.
    auto stream = std::make_unique<TiffStream>();
    stream->input = bytes;
    stream->size = bytes.size();
    return readHeaderFrom(*stream);
}

// Reads the header without loading the file. The descriptor remains the caller's and is not closed
// here.
Result<ImageHeader> readTiffHeaderFromFile(int fd, std::uint64_t size)
{
    auto stream = std::make_unique<TiffStream>();
    stream->fd = fd;
    stream->size = size;
    Result<ImageHeader> header = readHeaderFrom(*stream);
    // The whole file is already within reach, so asking for more bytes could never help; a cut-off
    // file is reported as corrupt instead.
    if (!header && header.error().code == kNeedMoreBytes)
        return corruptError(header.error().message);
    return header;
}

Result<Image> decodeTiff(Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>&)
{
    auto stream = std::make_unique<TiffStream>();
    stream->input = bytes;
    stream->size = bytes.size();
    TiffHandle tiff = openStream(*stream, "r", limits.maxPixels);
    if (!tiff)
        return tiffError(*stream, "unreadable header");
    Result<ImageHeader> header = headerOf(tiff.get(), *stream);
    if (!header)
        return header.error();
    // Stands before the pixel buffer is allocated, since the size comes straight from the file.
    if (Status size = checkPictureSize(header->width, header->height, limits); !size)
        return size.error();
    // Makes the first page current again after the pages were counted, so that tags and pixels
    // below come from the page that was measured.
    if (!TIFFSetDirectory(tiff.get(), 0))
        return tiffError(*stream, "first page");

    Image image;
    image.width = header->width;
    image.height = header->height;
    image.source = *header;
    image.pixels.resize(std::size_t(image.width) * image.height);
    Status read = hasPlainRows(tiff.get()) ? readPlainRows(tiff.get(), *stream, image)
                                           : readThroughRgba(tiff.get(), *stream, image);
    if (!read)
        return read.error();
    // libtiff reports some damage (a tag past the end) and reads on; we do not.
    if (stream->ranOut || stream->message[0])
        return tiffError(*stream, "damaged file");
    return image;
}

// The handle is declared after out and the stream, so on an early return it is closed while both
// still exist.
Result<ByteVector> encodeTiff(const Image& image, int bits)
{
    Result<EncodedRows> rows = prepareRows(image, bits);
    if (!rows)
        return rows.error();
    ByteVector out;
    // An estimate to save regrowth; streamWrite enlarges the buffer as needed.
    out.reserve(rows->rows.size() / 2 + 4096);
    auto stream = std::make_unique<TiffStream>();
    stream->output = &out;
    TiffHandle tiff = openStream(*stream, "w", kDefaultMaxPixels);
    if (!tiff)
        return Error { EIO, std::string("cannot write TIFF: ") + stream->message };
    setTags(tiff.get(), image, *rows);
    // Top row first, matching the orientation declared in setTags.
    for (int y = 0; y < image.height; ++y) {
        if (TIFFWriteScanline(tiff.get(), rows->rows.data() + std::size_t(y) * rows->rowBytes,
                std::uint32_t(y), 0)
            < 0)
            return Error { EIO, std::string("cannot write TIFF: ") + stream->message };
    }
    // Writes out the last buffered strip and then the directory that points to all of them.
    if (!TIFFWriteDirectory(tiff.get()))
        return Error { EIO, std::string("cannot write TIFF: ") + stream->message };
    // Closing may still write or fail and has no return value, so it comes before the checks below
    // and before out is handed over.
    tiff.reset();
    if (stream->failed || stream->message[0])
        return Error { EIO, std::string("cannot write TIFF: ") + stream->message };
    return out;
}

} // namespace lumora::imaging

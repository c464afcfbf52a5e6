/*
 * Reads and writes GIF pictures in memory, with giflib doing the LZW work. Header reading steps
 * over the blocks by their lengths, without giflib, to count frames and settle the screen size;
 * decoding begins with the same walk and then has giflib draw the first frame onto a transparent
 * canvas of that size. Encoding reduces the picture to a palette and writes one frame in a fixed
 * order: version, screen, transparency, frame header, rows, close. giflib reaches the input or
 * output object through UserData, so that object must outlive the giflib handle.
 */
#include "platform/imaging/codecs/GifCodec.h"

#include "platform/imaging/codecs/Palette.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

namespace lumora::imaging {

namespace {

// GIF89a: "GIF87a" or "GIF89a"; logical screen: width u16, height u16, flags u8 (bit 7 a
// global colour table of 2^(bits 0-2 + 1) RGB entries follows), background u8, aspect u8.
// Then blocks: 0x2C image (left, top, width, height u16, flags u8 with bit 7 a local
// table and bit 6 interlacing, the table, the LZW code size u8, data sub-blocks), 0x21
// extension (label u8, sub-blocks), 0x3B end. Sub-blocks are a length u8 and that many
// bytes, ended by a zero length.
constexpr std::uint8_t kImageBlock = 0x2C;
constexpr std::uint8_t kExtensionBlock = 0x21;
constexpr std::uint8_t kTrailer = 0x3B;

// Filled by walkBlocks() and turned into an ImageHeader by readGifHeader(). A tableBits of 0 means
// that no colour table has been met yet.
struct GifLayout {
    int screenWidth = 0;
    int screenHeight = 0;
    int tableBits = 0; // of the global table, else of the first frame's
    int frames = 0;
    int firstRight = 0; // where the first frame ends on the screen
    int firstBottom = 0;
};

// Leaves the reader just after the zero length that ends the chain. False means the bytes ran out
// first, so the block it belongs to is incomplete.
bool skipSubBlocks(ByteReader& in)
{
    for (;;) {
        const std::uint8_t length = in.u8();
        if (!in.ok())
            return false;
        if (length == 0)
            return true;
        in.skip(length);
    }
}

// Walks the blocks without decoding them, to count the frames.
Result<GifLayout> walkBlocks(Bytes bytes, bool complete)
{
    // Starts behind the six signature bytes, which sniffGif() has to have matched already.
    ByteReader in(bytes, 6);
    GifLayout layout;
    layout.screenWidth = in.u16le();
    layout.screenHeight = in.u16le();
    const std::uint8_t flags = in.u8();
    in.skip(2);
    // For flags 0xF7 bit 7 is set and the low bits are 7, so tableBits is 8 and 3 << 8 = 768 bytes
    // of RGB entries are skipped.
    if (flags & 0x80) {
        layout.tableBits = (flags & 7) + 1;
        in.skip(std::size_t(3) << layout.tableBits);
    }
    if (!in.ok())
        return truncatedError("GIF header cut short");
    for (;;) {
        const std::uint8_t block = in.u8();
        // Running out of bytes here also ends the walk; the checks after the loop decide whether
        // that is an error.
        if (!in.ok() || block == kTrailer)
            break;
        if (block == kExtensionBlock) {
            in.skip(1);
            if (!skipSubBlocks(in))
                break;
        } else if (block == kImageBlock) {
            const int left = in.u16le(), top = in.u16le(), width = in.u16le(), height = in.u16le();
            // The first frame's far corner is kept for files whose screen size is 0.
            if (layout.frames == 0) {
                layout.firstRight = left + width;
                layout.firstBottom = top + height;
            }
            const std::uint8_t imageFlags = in.u8();
            if (imageFlags & 0x80) {
                // A local table counts for the depth only while none was found before, so the
                // global table, or else the earliest local one, wins.
                if (layout.tableBits == 0)
                    layout.tableBits = (imageFlags & 7) + 1;
                in.skip(std::size_t(3) << ((imageFlags & 7) + 1));
            }
            in.skip(1);
            if (!skipSubBlocks(in))
                break;
            // Counted only once its data chain has ended, so a frame that is cut short does not
            // add to the page count.
            ++layout.frames;
        } else {
            return corruptError("GIF with an unknown block " + std::to_string(block));
        }
    }
    // A file that ends after whole frames but lacks its end marker is still shown by
    // every viewer; one that ends inside its first frame is cut short.
    if (!in.ok() && !complete)
        return truncatedError("GIF cut short");
    // With the whole file at hand, running out after at least one whole frame is accepted and
    // those frames are reported; with no whole frame it is an error.
    if (layout.frames == 0)
        return corruptError(in.ok() ? "GIF without a frame" : "GIF cut short");
    // Without any colour table the indices are shown as 256 grey levels by frameColours(), hence 8
    // bits.
    if (layout.tableBits == 0)
        layout.tableBits = 8;
    // Some writers leave the screen size 0 and rely on the first frame's.
    if (layout.screenWidth == 0 || layout.screenHeight == 0) {
        // Both sides are replaced even if just one was 0. A first frame at left 10 with width 100
        // gives a screen width of 110, so its columns 10 to 109 fit.
        layout.screenWidth = layout.firstRight;
        layout.screenHeight = layout.firstBottom;
    }
    return layout;
}

// The read position giflib advances through readInput(); offset stays at or below bytes.size().
struct MemoryInput {
    Bytes bytes;
    std::size_t offset = 0;
};

// Hands out at most what is left, so the subtraction cannot wrap and the copy stays inside the
// input. At the end it returns fewer bytes than asked for, which giflib takes as a failed read.
int readInput(GifFileType* gif, GifByteType* buffer, int length)
{
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const std::size_t count = std::min<std::size_t>(
        std::size_t(std::max(length, 0)), input->bytes.size() - input->offset);
    std::memcpy(buffer, input->bytes.data() + input->offset, count);
    input->offset += count;
    return int(count);
}

// Drops the close error: by then the pixels have been read or another error is already being
// returned.
struct GifReaderCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifReader = std::unique_ptr<GifFileType, GifReaderCloser>;

// GifErrorString() gives null for a code it does not know, in which case the message ends after
// `what`.
Error gifError(const char* what, int code)
{
    const char* text = GifErrorString(code);
    return corruptError(std::string("GIF: ") + what + (text ? std::string(": ") + text : ""));
}

struct FirstFrame {
    int transparentIndex = NO_TRANSPARENT_COLOR;
};

// The row of the picture that the n-th stored row of an interlaced frame fills.
int interlacedRow(int stored, int height)
{
    // The four passes take rows 0, 8, 16..., then 4, 12..., then 2, 6..., then the odd rows. With
    // height 10 they hold 2, 1, 2 and 5 rows, so stored rows land on 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    constexpr int start[] = { 0, 4, 2, 1 };
    constexpr int step[] = { 8, 8, 4, 2 };
    for (int pass = 0; pass < 4; ++pass) {
        // Rounds up the number of rows from the pass's start to the bottom. For height 10 and
        // stored row 4, the first two passes use up 3 rows, leaving 1, and the third gives 2 + 1 *
        // 4 = 6.
        const int rows
            = height > start[pass] ? (height - start[pass] + step[pass] - 1) / step[pass] : 0;
        if (stored < rows)
            return start[pass] + stored * step[pass];
        stored -= rows;
    }
    return height - 1;
}

// Builds the lookup from index to pixel; the frame's own table takes precedence over the global
// one.
std::vector<std::uint32_t> frameColours(const GifFileType* gif, int transparentIndex)
{
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    // The table has 256 entries whatever the file's table size, so a one-byte index cannot run
    // past it. Indices beyond the file's table come out black.
    std::vector<std::uint32_t> colours(256, packPixel(0, 0, 0));
    if (map && map->Colors) {
        for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
            colours[i] = packPixel(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    } else {
        // No colour table at all: show the indices as grey levels.
        for (int i = 0; i < 256; ++i)
            colours[i] = packPixel(i, i, i);
    }
    // Done last so that it overrides the table's colour: pixel value 0 has alpha 0.
    // NO_TRANSPARENT_COLOR is negative and leaves the table as it is.
    if (transparentIndex >= 0 && transparentIndex < 256)
        colours[transparentIndex] = 0;
    return colours;
}

// Expects giflib to have just read the frame's header, and image.pixels to be already sized and
// cleared; whatever the frame does not cover keeps its value.
Status drawFrame(GifFileType* gif, int transparentIndex, const DecodeLimits& limits, Image& image)
{
    const GifImageDesc& frame = gif->Image;
    // The frame has its own size, which may exceed the screen's, so it is checked separately
    // before the line buffer is allocated from it.
    if (Status size = checkPictureSize(frame.Width, frame.Height, limits); !size)
        return size.error();
    const std::vector<std::uint32_t> colours = frameColours(gif, transparentIndex);
    std::vector<GifPixelType> line(std::size_t(frame.Width));
    for (int stored = 0; stored < frame.Height; ++stored) {
        if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK)
            return gifError("frame data", gif->Error);
        // Rows arrive in stored order, so the target row has to be worked out for interlaced
        // frames.
        const int y = frame.Top + (frame.Interlace ? interlacedRow(stored, frame.Height) : stored);
        // The row is skipped only after it was read, because the compressed rows can be decoded
        // only in sequence.
        if (y < 0 || y >= image.height)
            continue;
        for (int x = 0; x < frame.Width; ++x) {
            // Columns beyond the right edge of the screen are dropped; without this test they
            // would spill into the next row.
            const int column = frame.Left + x;
            if (column < image.width)
                image.pixels[std::size_t(y) * image.width + column] = colours[line[x]];
        }
    }
    return success();
}

// Handles records until the first image descriptor. Extensions ahead of it are read through, and
// the last valid graphics control among them sets the transparent index passed to drawFrame().
Status readFirstFrame(GifFileType* gif, const DecodeLimits& limits, Image& image)
{
    int transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK)
            return gifError("block", gif->Error);
        if (record == TERMINATE_RECORD_TYPE)
            return corruptError("GIF without a frame");
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK)
                return gifError("frame header", gif->Error);
            return drawFrame(gif, transparentIndex, limits, image);
        }
        if (record != EXTENSION_RECORD_TYPE)
            return corruptError("GIF with an unknown block");
        int code = 0;
        GifByteType* data = nullptr;
        if (DGifGetExtension(gif, &code, &data) != GIF_OK)
            return gifError("extension", gif->Error);
        // giflib hands over a sub-block with its length in data[0] and its content from data[1]; a
        // graphics control needs four content bytes.
        if (code == GRAPHICS_EXT_FUNC_CODE && data && data[0] >= 4) {
            GraphicsControlBlock control {};
            if (DGifExtensionToGCB(data[0], data + 1, &control) == GIF_OK)
                transparentIndex = control.TransparentColor;
        }
        // The remaining sub-blocks must be consumed before the next record can be read; giflib
        // sets data to null at the end of the chain.
        while (data) {
            if (DGifGetExtensionNext(gif, &data) != GIF_OK)
                return gifError("extension", gif->Error);
        }
    }
}

// giflib is C code, so an exception from a growing vector must not pass through it. Returning 0
// reports a short write instead.
int writeOutput(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<ByteVector*>(gif->UserData);
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        return 0;
    }
    return length;
}

// Serves the early error returns of encodeGif(); the successful path releases the handle and
// checks the close itself.
struct GifWriterCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

Error gifWriteError(const char* what, int code)
{
    const char* text = GifErrorString(code);
    return Error { EIO,
        std::string("cannot write GIF ") + what + (text ? std::string(": ") + text : "") };
}

} // namespace

bool sniffGif(Bytes bytes)
{
    return bytes.size() >= 6
        && (std::memcmp(bytes.data(), "GIF87a", 6) == 0
            || std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

Result<ImageHeader> readGifHeader(Bytes bytes, bool complete)
{
    Result<GifLayout> layout = walkBlocks(bytes, complete);
    if (!layout)
        return layout.error();
    ImageHeader header;
    header.width = layout->screenWidth;
    header.height = layout->screenHeight;
    header.bitsPerPixel = layout->tableBits;
    header.pageCount = layout->frames;
    header.format = ImageFormat::Gif;
    return header;
}

Result<Image> decodeGif(Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>&)
{
    // The walk supplies the screen size with its fallback for 0, and turns away a file without one
    // whole frame before giflib sees it.
    Result<ImageHeader> header = readGifHeader(bytes, true);
    if (!header)
        return header.error();
    // Declared before the giflib handle so that it is destroyed after it.
    MemoryInput input { bytes };
    int error = 0;
    GifReader gif(DGifOpen(&input, readInput, &error));
    if (!gif)
        return gifError("header", error);

    Image image;
    image.source = *header;
    image.width = header->width;
    image.height = header->height;
    if (Status size = checkPictureSize(image.width, image.height, limits); !size)
        return size.error();
    // Zero is fully transparent, so parts of the screen outside the first frame stay see-through.
    image.pixels.assign(std::size_t(image.width) * image.height, 0);
    if (Status read = readFirstFrame(gif.get(), limits, image); !read)
        return read.error();
    return image;
}

Result<ByteVector> encodeGif(const Image& image, int bits)
{
    // The format stores sizes in 16 bits.
    if (image.width > 65535 || image.height > 65535)
        return tooLargeError("picture too large for a GIF file");
    Result<IndexedImage> indexed = reduceToPalette(
        image, bits, bits == 1 ? PaletteAlpha::FlattenOnWhite : PaletteAlpha::OneTransparentColour);
    if (!indexed)
        return indexed.error();

    // giflib accepts only colour counts that are a power of two, so the palette is padded with
    // black: 5 colours at 3 bits become 8 entries.
    std::vector<GifColorType> colours(std::size_t(1) << bits, GifColorType { 0, 0, 0 });
    for (std::size_t i = 0; i < indexed->palette.size() && i < colours.size(); ++i) {
        const std::uint32_t c = indexed->palette[i];
        colours[i] = GifColorType { redOf(c), greenOf(c), blueOf(c) };
    }
    std::unique_ptr<ColorMapObject, MapDeleter> map(
        GifMakeMapObject(int(colours.size()), colours.data()));
    if (!map)
        return Error { ENOMEM, "no memory for the GIF colour table" };

    ByteVector out;
    int error = 0;
    std::unique_ptr<GifFileType, GifWriterCloser> gif(EGifOpen(&out, writeOutput, &error));
    if (!gif)
        return gifWriteError("header", error);
    // Transparency needs an extension, which GIF87a lacks. The version must be chosen before the
    // screen descriptor, since the signature is written with it.
    EGifSetGifVersion(gif.get(), indexed->transparentIndex >= 0);
    if (EGifPutScreenDesc(gif.get(), image.width, image.height, bits, 0, map.get()) != GIF_OK)
        return gifWriteError("screen", gif->Error);
    // The graphics control applies to the image that follows it, so it goes ahead of the frame
    // header.
    if (indexed->transparentIndex >= 0) {
        GraphicsControlBlock control {};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.TransparentColor = indexed->transparentIndex;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK)
            return gifWriteError("transparency", gif->Error);
    }
    // A null colour map makes the frame use the global table written with the screen.
    if (EGifPutImageDesc(gif.get(), 0, 0, image.width, image.height, false, nullptr) != GIF_OK)
        return gifWriteError("frame", gif->Error);
    for (int y = 0; y < image.height; ++y) {
        GifPixelType* row = indexed->indices.data() + std::size_t(y) * image.width;
        if (EGifPutLine(gif.get(), row, image.width) != GIF_OK)
            return gifWriteError("pixels", gif->Error);
    }
    // Closing writes the end marker, so it can fail and its result matters. Released first, the
    // handle is not closed a second time by its deleter.
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &error) != GIF_OK)
        return gifWriteError("end", error);
    return out;
}

} // namespace lumora::imaging

/*
 * Turns BMP bytes into 32-bit pixels and writes such pixels back as a BMP. For reading,
 * parseHeaders checks the headers and gathers size, depth, masks, palette and pixel offset into a
 * BmpInfo; readBmpHeader reports from it alone, while decodeBmp goes on to the pixels by the plain
 * or the run-length path. The decoders index memory straight from BmpInfo, so they rely on the
 * header checks, the size limit and, for plain data, the length check having passed first. Writing
 * goes headers, palette, then rows from the bottom up, and nothing is kept between calls.
 */
#include "platform/imaging/codecs/BmpCodec.h"

#include "platform/imaging/codecs/Palette.h"

#include <algorithm>
#include <array>

namespace lumora::imaging {

namespace {

// BMP layout (Windows bitmap, as documented for BITMAPFILEHEADER and its info headers):
//   file header, 14 bytes: "BM", file size u32, two reserved u16, pixel offset u32;
//   info header: its size u32 first, which tells the kind:
//     12       core header (OS/2 1.x): width u16, height u16, planes u16, bits u16;
//              palette entries are 3 bytes (B, G, R)
//     16..64   info header and its later versions (40 info, 52 and 56 with colour masks,
//              64 OS/2 2.x, 108 V4, 124 V5): width i32, height i32 (negative: rows top
//              down), planes u16, bits u16, compression u32, image size u32, x and y
//              pixels per metre i32, colours used u32, colours important u32, then (52+)
//              red, green, blue masks and (56+) the alpha mask; palette entries 4 bytes
//   with a 40-byte header, bit-field masks follow the header (3, or 4 for alpha bit fields).
// Rows are padded to 4 bytes and stored bottom up unless the height is negative.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV4HeaderSize = 108;

// The values are the numbers stored in the file, so they must not be renumbered.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpeg = 4,
    kPng = 5,
    kAlphaBitFields = 6,
};

// One colour channel of a bit-field pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    // Largest value the channel can hold once shifted down; 0 marks a channel the file does not
    // have.
    std::uint64_t maximum = 0;

    // Shifts the mask down until its lowest bit is set, counting the steps. For 0x03E0 that gives
    // shift 5 and maximum 31. A zero mask must return early, since the loop would never meet a set
    // bit.
    static Channel fromMask(std::uint32_t mask)
    {
        Channel c { mask };
        if (mask == 0)
            return c;
        while (!(mask & 1u)) {
            mask >>= 1;
            ++c.shift;
        }
        c.maximum = mask;
        return c;
    }
    // Stretches the channel to 0..255, rounding to nearest. With maximum 31, a value of 16 gives
    // (4080 + 15) / 31 = 132, and 31 gives exactly 255. A missing channel yields `absent`, which
    // also avoids dividing by zero. The 64-bit value keeps the product with 255 from overflowing
    // for masks as wide as 32 bits.
    std::uint32_t scale(std::uint32_t pixel, std::uint32_t absent) const
    {
        if (maximum == 0)
            return absent;
        std::uint64_t value = (pixel & this->mask) >> shift;
        return std::uint32_t((value * 255 + maximum / 2) / maximum);
    }
};

// What parseHeaders learned. After it succeeds, width and height are positive, the depth is one
// validDepth accepts, and a depth of 8 or less has at least one palette entry. The sizes are
// 64-bit so that negating the lowest 32-bit height cannot overflow.
struct BmpInfo {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::array<std::uint32_t, 4> masks {}; // red, green, blue, alpha
    std::vector<std::uint32_t> palette;
    std::size_t pixelOffset = 0;
    std::uint32_t xPixelsPerMetre = 0;
    std::uint32_t yPixelsPerMetre = 0;
};

bool validDepth(int bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24
        || bits == 32;
}

// Checks that the coding suits the depth and the header kind. Needs bitsPerPixel, compression and
// topDown to be filled in already.
Status checkCompression(const BmpInfo& info, std::uint32_t headerSize)
{
    const int bits = info.bitsPerPixel;
    switch (info.compression) {
    case kRgb:
        return success();
    case kRle8:
        if (bits != 8)
            return corruptError("BMP run-length (8) coding needs 8 bits per pixel");
        break;
    case kRle4:
        if (bits != 4)
            return corruptError("BMP run-length (4) coding needs 4 bits per pixel");
        break;
    case kBitFields:
    case kAlphaBitFields:
        // OS/2 2.x gives these numbers to Huffman and 24-bit run-length coding.
        if (headerSize == 64 || headerSize == 16)
            return unsupportedError("OS/2 compressed bitmaps are not supported");
        if (bits != 16 && bits != 32)
            return corruptError("BMP bit fields need 16 or 32 bits per pixel");
        return success();
    case kJpeg:
    case kPng:
        return unsupportedError("BMP files holding JPEG or PNG data are not supported");
    default:
        return corruptError("unknown BMP compression " + std::to_string(info.compression));
    }
    // Only the two run-length cases get this far; the others have returned. Uncompressed and
    // bit-field pictures may therefore be top down.
    if (info.topDown)
        return corruptError("a run-length coded BMP cannot be stored top down");
    return success();
}

// Gives pictures without stored masks the usual layout: 5 bits a channel at 16 bits, 8 bits a
// channel at 32. The alpha mask stays 0, so the fourth byte of a plain 32-bit pixel is ignored and
// the pixel comes out opaque. Other depths do not use masks.
void setDefaultMasks(BmpInfo& info)
{
    if (info.bitsPerPixel == 16)
        info.masks = { 0x7C00, 0x03E0, 0x001F, 0 };
    else if (info.bitsPerPixel == 32)
        info.masks = { 0x00FF0000, 0x0000FF00, 0x000000FF, 0 };
}

// Reads the palette that sits between the headers and the pixels.
void readPalette(ByteReader& in, BmpInfo& info, std::uint32_t coloursUsed, bool core)
{
    if (info.bitsPerPixel > 8)
        return;
    // A count of 0 in the header means the full palette, and a larger count than the depth can
    // index is cut to it. For 8 bits with `in` at byte 54 and pixels at 310, the room is (310 -
    // 54) / 4 = 64 entries, even if the header claims 256.
    const std::size_t maximum = std::size_t(1) << info.bitsPerPixel;
    std::size_t count = coloursUsed == 0 ? maximum : std::min<std::size_t>(coloursUsed, maximum);
    const std::size_t entrySize = core ? 3 : 4;
    // Some writers claim more colours than they leave room for before the pixels.
    if (info.pixelOffset > in.offset())
        count = std::min(count, (info.pixelOffset - in.offset()) / entrySize);
    for (std::size_t i = 0; i < count && in.ok(); ++i) {
        Bytes entry = in.take(entrySize);
        if (!entry.empty())
            info.palette.push_back(packPixel(entry[2], entry[1], entry[0]));
    }
}

// Reads everything before the pixels. Running out of bytes gives truncatedError, which lets the
// caller try again with more of the file, while values that are wrong in themselves give
// corruptError; keep the two apart when adding checks. The order matters: the depth is validated
// before it is used as a shift count, and any masks are consumed before the palette that follows
// them.
Result<BmpInfo> parseHeaders(Bytes bytes)
{
    ByteReader in(bytes);
    // Passes over the signature, file size and reserved fields; the signature is tested by
    // sniffBmp, not here.
    in.skip(10);
    BmpInfo info;
    info.pixelOffset = in.u32le();
    const std::uint32_t headerSize = in.u32le();
    if (!in.ok())
        return truncatedError("BMP file header cut short");
    const bool core = headerSize == kCoreHeaderSize;
    if (!core && (headerSize < 16 || headerSize > 4096))
        return corruptError("unknown BMP header size " + std::to_string(headerSize));

    std::uint32_t coloursUsed = 0;
    if (core) {
        info.width = in.u16le();
        info.height = in.u16le();
        in.skip(2);
        info.bitsPerPixel = in.u16le();
    } else {
        // Takes the whole header by its stated size, so `in` ends up just past it whatever the
        // version. Fields beyond the end of a short header read as zero: a 16-byte header stops
        // after the depth, which leaves compression at kRgb and the colour count at 0.
        ByteReader header(in.take(headerSize - 4));
        if (!in.ok())
            return truncatedError("BMP info header cut short");
        info.width = header.i32le();
        std::int64_t height = header.i32le();
        header.skip(2);
        info.bitsPerPixel = header.u16le();
        info.compression = header.u32le();
        header.skip(4);
        info.xPixelsPerMetre = header.u32le();
        info.yPixelsPerMetre = header.u32le();
        coloursUsed = header.u32le();
        header.skip(4); // colours important
        info.topDown = height < 0;
        info.height = height < 0 ? -height : height;
        // The reads in this braced list run left to right, as the language guarantees for braces,
        // so they follow the order of the masks in the file. A function call's arguments would not
        // give that guarantee.
        if (headerSize >= 52)
            info.masks = { header.u32le(), header.u32le(), header.u32le(),
                headerSize >= 56 ? header.u32le() : 0 };
    }
    if (!in.ok())
        return truncatedError("BMP header cut short");
    if (!validDepth(info.bitsPerPixel))
        return corruptError("BMP with " + std::to_string(info.bitsPerPixel) + " bits per pixel");
    if (Status valid = checkCompression(info, headerSize); !valid)
        return valid.error();
    if (info.width <= 0 || info.height <= 0)
        return corruptError("BMP size " + std::to_string(info.width) + " x "
            + std::to_string(info.height) + " is not a size");

    // A 40-byte header keeps its masks after itself, where they must be read to bring `in` to the
    // palette position. Longer headers already supplied theirs above. Without bit fields, any
    // masks found in the header are replaced by the defaults.
    if (info.compression == kBitFields || info.compression == kAlphaBitFields) {
        if (headerSize == kInfoHeaderSize) {
            info.masks = { in.u32le(), in.u32le(), in.u32le(),
                info.compression == kAlphaBitFields ? in.u32le() : 0 };
            if (!in.ok())
                return truncatedError("BMP colour masks cut short");
        }
    } else {
        setDefaultMasks(info);
    }
    readPalette(in, info, coloursUsed, core);
    if (!in.ok())
        return truncatedError("BMP palette cut short");
    // The palette can be empty when the pixel offset leaves less than one entry's room after the
    // headers.
    if (info.bitsPerPixel <= 8 && info.palette.empty())
        return corruptError("BMP palette picture without a palette");
    if (info.pixelOffset < kFileHeaderSize + headerSize)
        return corruptError("BMP pixels said to start inside the headers");
    return info;
}

// Bytes from one row to the next, rounded up to a multiple of 4. Five pixels at 24 bits are 120
// bits: (120 + 31) / 32 * 4 = 16 bytes, 15 of them pixels.
std::size_t rowStride(const BmpInfo& info)
{
    return std::size_t((std::uint64_t(info.width) * info.bitsPerPixel + 31) / 32 * 4);
}

std::uint32_t paletteColour(const BmpInfo& info, std::uint32_t index)
{
    // An index past the palette shows as black rather than reading beyond it.
    return index < info.palette.size() ? info.palette[index] : packPixel(0, 0, 0);
}

// Converts one stored row to info.width pixels, reading no padding bytes. The caller must have
// made sure that the row's pixel bytes exist, as nothing is checked here.
void decodeRow(const BmpInfo& info, const std::uint8_t* row, std::uint32_t* out)
{
    const int bits = info.bitsPerPixel;
    const int width = int(info.width);
    if (bits <= 8) {
        const int perByte = 8 / bits;
        const std::uint32_t mask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 0 gives
            // shift 4 and x = 1 gives shift 0; at 1 bit, x = 0 gives shift 7.
            int shift = 8 - bits * (x % perByte + 1);
            out[x] = paletteColour(info, (row[x / perByte] >> shift) & mask);
        }
        return;
    }
    if (bits == 24) {
        for (int x = 0; x < width; ++x, row += 3)
            out[x] = packPixel(row[2], row[1], row[0]);
        return;
    }
    const Channel red = Channel::fromMask(info.masks[0]);
    const Channel green = Channel::fromMask(info.masks[1]);
    const Channel blue = Channel::fromMask(info.masks[2]);
    const Channel alpha = Channel::fromMask(info.masks[3]);
    for (int x = 0; x < width; ++x) {
        // Builds the number low byte first. The top byte is widened before its shift, because
        // shifting it as a signed int could reach the sign bit.
        std::uint32_t p = bits == 16
            ? std::uint32_t(row[0] | row[1] << 8)
            : std::uint32_t(row[0] | row[1] << 8 | row[2] << 16) | std::uint32_t(row[3]) << 24;
        row += bits / 8;
        // Missing colours count as 0 but missing alpha as 255, so a picture without an alpha mask
        // is opaque.
        out[x]
            = packPixel(red.scale(p, 0), green.scale(p, 0), blue.scale(p, 0), alpha.scale(p, 255));
    }
}

// Checked before anything is allocated, so that a header that lies about its size
// costs nothing. The last row may lack its padding; anything shorter is cut short.
Status checkUncompressedLength(Bytes bytes, const BmpInfo& info)
{
    const std::uint64_t stride = rowStride(info);
    const std::uint64_t lastRow = (std::uint64_t(info.width) * info.bitsPerPixel + 7) / 8;
    const std::uint64_t available
        = info.pixelOffset > bytes.size() ? 0 : bytes.size() - info.pixelOffset;
    // Dividing what is left, instead of multiplying stride by rows, keeps a huge height from
    // overflowing. For 5 x 3 pixels at 24 bits the need is 2 * 16 + 15 = 47 bytes: with 47, (47 -
    // 15) / 2 = 16 passes; with 46, the result is 15 and the picture is refused. Height is at
    // least 1 here, so the subtraction cannot wrap.
    const std::uint64_t rowsBefore = std::uint64_t(info.height - 1);
    if (lastRow > available || (rowsBefore > 0 && stride > (available - lastRow) / rowsBefore))
        return corruptError("BMP pixel data cut short");
    return success();
}

// Copies rows into the image, which is held top down, so a bottom-up file is flipped by choosing
// the target row. Call only after checkUncompressedLength has succeeded, since the row pointers
// are formed without a check.
Status decodeUncompressed(Bytes bytes, const BmpInfo& info, Image& image)
{
    const std::size_t stride = rowStride(info);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = bytes.data() + info.pixelOffset + std::size_t(y) * stride;
        int target = info.topDown ? y : image.height - 1 - y;
        decodeRow(info, row, image.pixels.data() + std::size_t(target) * image.width);
    }
    return success();
}

// Run-length coding: pairs (count, index) repeat an index; (0, 0) ends a row, (0, 1) the
// picture, (0, 2, dx, dy) moves, (0, n>2) is followed by n literal indices padded to an
// even number of bytes. Rows are counted from the bottom. Pixels never written keep
// palette entry 0.
Status decodeRunLength(Bytes bytes, const BmpInfo& info, Image& image)
{
    if (info.pixelOffset >= bytes.size())
        return corruptError("BMP pixel data cut short");
    ByteReader in(bytes, info.pixelOffset);
    const bool four = info.compression == kRle4;
    const std::int64_t width = image.width;
    const std::int64_t height = image.height;
    std::fill(image.pixels.begin(), image.pixels.end(), paletteColour(info, 0));
    std::int64_t x = 0, y = 0;
    // Writes one pixel at the current position, counting y from the bottom, and steps right. The
    // position may lie outside the picture after a move, so the test here guards the write.
    auto put = [&](std::uint32_t index) {
        if (x < width && y < height)
            image.pixels[std::size_t(height - 1 - y) * width + x] = paletteColour(info, index);
        ++x;
    };
    while (y < height) {
        // Data that stops without an end marker is accepted if the last row is already full, and
        // refused otherwise.
        if (in.remaining() < 2)
            return (y == height - 1 && x >= width) ? success()
                                                   : corruptError("BMP run-length data cut short");
        const std::uint32_t count = in.u8();
        const std::uint32_t value = in.u8();
        if (count > 0) {
            // A run does not wrap into the next row: what passes the right edge is dropped, and x
            // stays there until a row end. With 4-bit coding the two halves of the value
            // alternate, high half first, so (5, 0x12) paints 1, 2, 1, 2, 1.
            for (std::uint32_t i = 0; i < count && x < width; ++i)
                put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            // Moves only go right and up, so written rows are not revisited. A move past the top
            // row ends the loop.
            x += in.u8();
            y += in.u8();
        } else {
            // At 4 bits, five indices take (5 + 1) / 2 = 3 bytes, and one padding byte is skipped
            // to make 4. The whole literal is taken even when the row has room for only part of
            // it, so that the next pair is read from the right place.
            Bytes literal = in.take(four ? (value + 1) / 2 : value);
            if (!in.ok())
                return corruptError("BMP run-length data cut short");
            in.skip(literal.size() & 1);
            for (std::uint32_t i = 0; i < value && x < width; ++i)
                put(four ? ((i & 1) ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
        }
    }
    return success();
}

// A resolution that converts to 0 leaves the ImageHeader default in place.
ImageHeader headerFrom(const BmpInfo& info)
{
    ImageHeader header;
    header.width = int(info.width);
    header.height = int(info.height);
    header.bitsPerPixel = info.bitsPerPixel;
    header.pageCount = 1;
    header.format = ImageFormat::Bmp;
    if (int dpi = dpiFromDotsPerMetre(info.xPixelsPerMetre))
        header.xDpi = dpi;
    if (int dpi = dpiFromDotsPerMetre(info.yPixelsPerMetre))
        header.yDpi = dpi;
    return header;
}

// Writes all that precedes the palette. At 32 bits it uses the longer header with explicit masks,
// because the alpha mask is what makes parseHeaders keep alpha when the file is read back. The
// pixel offset counts the palette the caller must write next: 14 + 40 + 256 * 4 = 1078 at 8 bits,
// and 14 + 108 = 122 at 32.
void writeHeaders(ByteWriter& out, const Image& image, int bits, std::size_t paletteEntries,
    std::size_t pixelBytes)
{
    const std::uint32_t headerSize = bits == 32 ? kV4HeaderSize : kInfoHeaderSize;
    const std::size_t offset = kFileHeaderSize + headerSize + paletteEntries * 4;
    out.reserve(offset + pixelBytes);
    out.u8('B');
    out.u8('M');
    out.u32le(std::uint32_t(offset + pixelBytes));
    out.u32le(0);
    out.u32le(std::uint32_t(offset));
    out.u32le(headerSize);
    out.u32le(std::uint32_t(image.width));
    out.u32le(std::uint32_t(image.height)); // bottom up
    out.u16le(1);
    out.u16le(std::uint32_t(bits));
    out.u32le(bits == 32 ? kBitFields : kRgb);
    out.u32le(std::uint32_t(pixelBytes));
    out.u32le(dotsPerMetreFromDpi(image.source.xDpi > 0 ? image.source.xDpi : 96));
    out.u32le(dotsPerMetreFromDpi(image.source.yDpi > 0 ? image.source.yDpi : 96));
    out.u32le(std::uint32_t(paletteEntries));
    out.u32le(0);
    if (bits == 32) {
        for (std::uint32_t mask : { 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u })
            out.u32le(mask);
        out.u32le(0x73524742); // colour space 'sRGB'
        // The fields so far fill 60 bytes: 40 of the basic header, 16 of masks and 4 of colour
        // space. Zeros complete the 108 announced.
        out.zeros(kV4HeaderSize - 60);
    }
}

// Packs one row at 16, 24 or 32 bits. Only 32 bits can store alpha, so the other depths lay
// see-through pixels on white first.
void packColourRow(const std::uint32_t* in, int width, int bits, std::uint8_t* row)
{
    for (int x = 0; x < width; ++x) {
        std::uint32_t p = in[x];
        if (bits == 32) {
            row[4 * x] = blueOf(p);
            row[4 * x + 1] = greenOf(p);
            row[4 * x + 2] = redOf(p);
            row[4 * x + 3] = alphaOf(p);
            continue;
        }
        if (alphaOf(p) != 255)
            p = flattenOnWhite(p);
        if (bits == 24) {
            row[3 * x] = blueOf(p);
            row[3 * x + 1] = greenOf(p);
            row[3 * x + 2] = redOf(p);
        } else {
            // Keeps the top 5 bits of each channel, in the layout setDefaultMasks assumes on
            // reading. Red 255, green 128, blue 0 becomes 31 << 10 | 16 << 5 = 0x7E00, stored low
            // byte first.
            const std::uint32_t v = (redOf(p) >> 3) << 10 | (greenOf(p) >> 3) << 5 | blueOf(p) >> 3;
            row[2 * x] = std::uint8_t(v);
            row[2 * x + 1] = std::uint8_t(v >> 8);
        }
    }
}

} // namespace

bool sniffBmp(Bytes bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

Result<ImageHeader> readBmpHeader(Bytes bytes)
{
    Result<BmpInfo> info = parseHeaders(bytes);
    if (!info)
        return info.error();
    return headerFrom(*info);
}

// Decodes at full size; the size hint is ignored. The limit check comes before the sizes are
// narrowed to int and before the pixels are allocated.
Result<Image> decodeBmp(Bytes bytes, const DecodeLimits& limits, const std::optional<SizeHint>&)
{
    Result<BmpInfo> info = parseHeaders(bytes);
    if (!info)
        return info.error();
    if (Status size = checkPictureSize(info->width, info->height, limits); !size)
        return size.error();
    const bool runLength = info->compression == kRle4 || info->compression == kRle8;
    // The length of run-length data cannot be told from the picture's size, so decodeRunLength
    // finds a shortage as it reads.
    if (!runLength) {
        if (Status fits = checkUncompressedLength(bytes, *info); !fits)
            return fits.error();
    }

    Image image;
    image.width = int(info->width);
    image.height = int(info->height);
    image.source = headerFrom(*info);
    image.pixels.resize(std::size_t(image.width) * image.height);
    Status decoded = runLength ? decodeRunLength(bytes, *info, image)
                               : decodeUncompressed(bytes, *info, image);
    if (!decoded)
        return decoded.error();
    return image;
}

// Builds the whole file in memory. Depths up to 8 are first reduced to a palette, with
// transparency laid on white; higher depths are packed straight from the pixels.
Result<ByteVector> encodeBmp(const Image& image, int bits)
{
    const std::size_t stride = std::size_t((std::uint64_t(image.width) * bits + 31) / 32 * 4);
    const std::uint64_t pixelBytes = std::uint64_t(stride) * image.height;
    // The file size field has 32 bits. This bound leaves 65535 bytes for headers and palette,
    // which need at most 1078, so the total still fits.
    if (pixelBytes > 0xFFFF0000u)
        return tooLargeError("picture too large for a BMP file");

    IndexedImage indexed;
    if (bits <= 8) {
        Result<IndexedImage> reduced = reduceToPalette(image, bits, PaletteAlpha::FlattenOnWhite);
        if (!reduced)
            return reduced.error();
        indexed = std::move(*reduced);
    }
    const std::size_t paletteEntries = bits <= 8 ? std::size_t(1) << bits : 0;
    ByteWriter out;
    writeHeaders(out, image, bits, paletteEntries, std::size_t(pixelBytes));
    // All entries the header announced are written, with black for those the reduction did not
    // use; a shorter table would put the pixels at the wrong offset.
    for (std::size_t i = 0; i < paletteEntries; ++i) {
        std::uint32_t c = i < indexed.palette.size() ? indexed.palette[i] : 0;
        out.u8(blueOf(c));
        out.u8(greenOf(c));
        out.u8(redOf(c));
        out.u8(0);
    }

    ByteVector& file = out.data();
    std::size_t rowStart = file.size();
    // Zero filling here supplies the row padding, which the colour packer does not write. Row
    // pointers are taken only after this resize, as growing the vector may move its bytes.
    file.resize(rowStart + std::size_t(pixelBytes), 0);
    for (int y = image.height - 1; y >= 0; --y, rowStart += stride) {
        std::uint8_t* row = file.data() + rowStart;
        if (bits <= 8)
            packIndexRow(
                indexed.indices.data() + std::size_t(y) * image.width, image.width, bits, row);
        else
            packColourRow(
                image.pixels.data() + std::size_t(y) * image.width, image.width, bits, row);
    }
    // `file` is a reference into the writer, so without the move the whole file would be copied.
    return std::move(file);
}

} // namespace lumora::imaging

/*
 * Turns a caller's device-independent bitmap into a block of 32-bit pixels and passes it to the
 * backend registered for the handle. StretchDIBits runs the steps in order: describe checks the
 * header, normalise makes the spans of both axes positive, insideBitmap checks the source, and
 * extract yields the block, in place or converted. A failure at one of these steps ends the call
 * with 0 before the backend is reached.
 */
#include "platform/gdi/Gdi.h"

#include "platform/gdi/DeviceContextTable.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

using lumora::gdi::DestinationRect;
using lumora::gdi::PixelBlock;

namespace {

// Larger sides than this are no picture anyone draws; refusing them keeps every scale
// computation inside 64 bits.
constexpr std::int64_t kMaxSourceSide = std::int64_t(1) << 30;

// One axis of a drawing: where the source span starts, how long both spans are, where
// the destination starts, and whether the picture is mirrored on this axis.
struct Axis {
    std::int64_t sourceStart;
    std::int64_t sourceLength;
    std::int64_t destStart;
    std::int64_t destLength;
    bool mirrored;
};

// Negative lengths run back from the start point: dest 100 with length -40 becomes start 60 and
// length 40. The picture is mirrored when just one side is negative; two negatives cancel out.
// Widening before the negation keeps INT_MIN from overflowing.
bool normalise(int dest, int destLength, int src, int srcLength, Axis& axis)
{
    if (destLength == 0 || srcLength == 0)
        return false;
    axis.mirrored = (destLength < 0) != (srcLength < 0);
    axis.destStart = destLength < 0 ? std::int64_t(dest) + destLength : dest;
    axis.destLength = destLength < 0 ? -std::int64_t(destLength) : destLength;
    axis.sourceStart = srcLength < 0 ? std::int64_t(src) + srcLength : src;
    axis.sourceLength = srcLength < 0 ? -std::int64_t(srcLength) : srcLength;
    return axis.sourceLength <= kMaxSourceSide;
}

// There is no clipping: in a bitmap 10 wide, start 6 with length 4 passes, while length 5 refuses
// the whole drawing.
bool insideBitmap(const Axis& axis, std::int64_t size)
{
    return axis.sourceStart >= 0 && axis.sourceStart + axis.sourceLength <= size;
}

// A view of the caller's bitmap: bits and palette are borrowed, so it holds for the one call.
struct Bitmap {
    const BYTE* bits;
    int width;
    int height;
    bool topDown;
    int bitCount;
    std::size_t rowBytes;
    const RGBQUAD* palette;
    std::size_t paletteSize;

    // Memory row of picture row `row` (0 = top).
    const BYTE* rowAddress(std::int64_t row) const
    {
        // In a bottom-up bitmap of 10 rows, picture row 0 is memory row 9.
        std::int64_t memoryRow = topDown ? row : height - 1 - row;
        return bits + std::size_t(memoryRow) * rowBytes;
    }

    std::uint32_t paletteColour(unsigned index) const
    {
        // A pixel may name an entry past a shortened palette; it becomes black and nothing is read
        // beyond the entries.
        if (index >= paletteSize)
            return 0;
        const RGBQUAD& entry = palette[index];
        return (std::uint32_t(entry.rgbRed) << 16) | (std::uint32_t(entry.rgbGreen) << 8)
            | entry.rgbBlue;
    }

    std::uint32_t pixel(const BYTE* row, std::int64_t x) const
    {
        switch (bitCount) {
        case 1:
            // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by 5.
            return paletteColour((row[x >> 3] >> (7 - (x & 7))) & 1u);
        case 4:
            return paletteColour((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu);
        case 8:
            return paletteColour(row[x]);
        case 24: {
            const BYTE* p = row + x * 3;
            return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
        default: {
            std::uint32_t value;
            std::memcpy(&value, row + x * 4, 4);
            return value & 0x00FFFFFFu;
        }
        }
    }
};

bool describe(const void* bits, const BITMAPINFO* info, UINT colourUse, Bitmap& bitmap)
{
    if (!bits || !info || colourUse != DIB_RGB_COLORS)
        return false;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    int bitCount = header.biBitCount;
    bool knownDepth
        = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
    // INT_MIN is refused because its negation, taken below for the height, does not fit an int.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biCompression != BI_RGB || !knownDepth
        || header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT_MIN)
        return false;
    bitmap.bits = static_cast<const BYTE*>(bits);
    bitmap.width = header.biWidth;
    bitmap.topDown = header.biHeight < 0;
    bitmap.height = bitmap.topDown ? -header.biHeight : header.biHeight;
    bitmap.bitCount = bitCount;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
    bitmap.rowBytes = std::size_t((std::int64_t(header.biWidth) * bitCount + 31) / 32 * 4);
    // The palette follows the header, whose size the header states.
    bitmap.palette
        = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + header.biSize);
    // biClrUsed counts when it shortens the palette: at 4 bits, 10 gives 10 entries, while 0 or
    // 300 gives 16.
    std::size_t fullPalette = bitCount <= 8 ? std::size_t(1) << bitCount : 0;
    bitmap.paletteSize
        = header.biClrUsed != 0 && header.biClrUsed < fullPalette ? header.biClrUsed : fullPalette;
    return true;
}

// The source rectangle as top-down 0x00RRGGBB rows, mirrored as asked. An aligned
// top-down 32-bit bitmap drawn unmirrored is read in place; everything else is converted
// into `storage`.
bool extract(const Bitmap& bitmap, const Axis& x, const Axis& y,
    std::vector<std::uint32_t>& storage, PixelBlock& block)
{
    // A bottom-up bitmap's source rectangle is measured from its bottom row.
    std::int64_t top
        = bitmap.topDown ? y.sourceStart : bitmap.height - y.sourceStart - y.sourceLength;
    block.width = int(x.sourceLength);
    block.height = int(y.sourceLength);
    bool aligned = reinterpret_cast<std::uintptr_t>(bitmap.bits) % alignof(std::uint32_t) == 0;
    // Rows of 32-bit pixels need no padding, so the stride equals the width. The high bytes are
    // left as they are, which PixelBlock permits.
    if (bitmap.bitCount == 32 && bitmap.topDown && aligned && !x.mirrored && !y.mirrored) {
        block.pixels
            = reinterpret_cast<const std::uint32_t*>(bitmap.rowAddress(top)) + x.sourceStart;
        block.stride = bitmap.width;
        return true;
    }
    try {
        storage.resize(std::size_t(x.sourceLength) * std::size_t(y.sourceLength));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::int64_t row = 0; row < y.sourceLength; ++row) {
        // For a bottom-up bitmap 10 rows high with source start 0 and length 4, top is 6:
        // unmirrored output reads picture rows 6 to 9, mirrored output 9 down to 6.
        std::int64_t pictureRow = top + (y.mirrored ? y.sourceLength - 1 - row : row);
        const BYTE* source = bitmap.rowAddress(pictureRow);
        std::uint32_t* out = storage.data() + std::size_t(row) * std::size_t(x.sourceLength);
        for (std::int64_t column = 0; column < x.sourceLength; ++column) {
            std::int64_t pictureColumn
                = x.sourceStart + (x.mirrored ? x.sourceLength - 1 - column : column);
            out[column] = bitmap.pixel(source, pictureColumn);
        }
    }
    // The block points into storage, so the caller must keep that vector until the backend has
    // returned.
    block.pixels = storage.data();
    block.stride = x.sourceLength;
    return true;
}

} // namespace

int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
    int hSrc, const void* bits, const BITMAPINFO* info, UINT colourUse, DWORD rop)
{
    Bitmap bitmap {};
    Axis x {}, y {};
    if (!describe(bits, info, colourUse, bitmap) || !normalise(xDest, wDest, xSrc, wSrc, x)
        || !normalise(yDest, hDest, ySrc, hSrc, y) || !insideBitmap(x, bitmap.width)
        || !insideBitmap(y, bitmap.height))
        return 0;
    auto entry = lumora::gdi::findDeviceContextEntry(hdc);
    if (!entry.backend)
        return 0;
    std::vector<std::uint32_t> storage;
    PixelBlock block;
    if (!extract(bitmap, x, y, storage, block))
        return 0;
    DestinationRect destination { x.destStart, y.destStart, x.destLength, y.destLength };
    if (!entry.backend->stretchPixels(block, destination, rop, entry.state))
        return 0;
    // Counts source rows, not destination rows: 4 rows stretched to 400 return 4.
    return block.height;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto backend = lumora::gdi::findDeviceContext(hdc);
    return backend ? backend->pixel(x, y) : CLR_INVALID;
}

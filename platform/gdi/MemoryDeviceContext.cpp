/*
 * Scales a block of source pixels into an in-memory grid and merges each with the pixel already
 * there. Drawing clips the destination rectangle on each axis, builds a list of weighted source
 * positions for each visible column and row, then samples the source through those lists and
 * passes the colour to the raster operation. The two axes are worked out separately, so a source
 * pixel's weight is the product of its column and row weights. The grid stores 0x00RRGGBB;
 * COLORREF values are converted on the way in and out.
 */
#include "platform/gdi/MemoryDeviceContext.h"

#include "platform/gdi/DeviceContextTable.h"
#include "platform/gdi/RasterOperation.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace lumora::gdi {

namespace {

// COLORREF keeps red in its lowest byte and the grid keeps blue there, so the outer bytes swap:
// RGB(1, 2, 3) becomes 0x010203.
std::uint32_t toRgb(COLORREF colour)
{
    return (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8)
        | GetBValue(colour);
}

COLORREF toColorref(std::uint32_t rgb)
{
    return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb));
}

// The visible part [first, last) of a destination span on a target axis of `size`.
struct Span {
    std::int64_t first;
    std::int64_t last;
};

// The sum is taken in 64 bits, so start + length cannot overflow an int. A span that misses the
// axis comes back with first >= last: start -5, length 3, size 10 gives [0, -2), which the caller
// must test for.
Span clip(std::int64_t start, std::int64_t length, int size)
{
    return { std::max<std::int64_t>(start, 0), std::min<std::int64_t>(start + length, size) };
}

struct Tap {
    int index;
    float weight;
};

// For each visible destination position, the source positions it draws from. Offsets
// are measured from the start of the whole destination span so that clipping never
// changes the scale.
std::vector<std::vector<Tap>> axisTaps(
    Span visible, std::int64_t destStart, std::int64_t destLength, int sourceLength, bool average)
{
    std::vector<std::vector<Tap>> taps;
    taps.reserve(std::size_t(visible.last - visible.first));
    for (std::int64_t position = visible.first; position < visible.last; ++position) {
        std::int64_t offset = position - destStart;
        if (!average) {
            // Takes the source pixel under the destination pixel's centre, doubled to stay in
            // integers. Stretching 2 to 4, offsets 0 to 3 give 2/8, 6/8, 10/8 and 14/8, hence
            // indexes 0, 0, 1, 1.
            auto index = int((2 * offset + 1) * sourceLength / (2 * destLength));
            taps.push_back({ { index, 1.0f } });
            continue;
        }
        // Each destination pixel covers [begin, end) of the source axis, and a tap's weight is its
        // share of that. Shrinking 3 to 2, offset 0 covers [0, 1.5): index 0 weighs 2/3 and index
        // 1 weighs 1/3.
        double begin = double(offset) * sourceLength / double(destLength);
        double end = double(offset + 1) * sourceLength / double(destLength);
        std::vector<Tap> row;
        // The cap keeps every tap index below the source length.
        int last = std::min(sourceLength, int(std::ceil(end)));
        for (int index = int(std::floor(begin)); index < last; ++index) {
            double covered = std::min(end, index + 1.0) - std::max(begin, double(index));
            if (covered > 0)
                row.push_back({ index, float(covered / (end - begin)) });
        }
        taps.push_back(std::move(row));
    }
    return taps;
}

std::uint32_t sample(
    const PixelBlock& source, const std::vector<Tap>& xs, const std::vector<Tap>& ys)
{
    // A single tap each way carries the whole weight, so the colour is copied without going
    // through floats.
    if (xs.size() == 1 && ys.size() == 1)
        return source.at(xs[0].index, ys[0].index) & 0x00FFFFFFu;
    float red = 0, green = 0, blue = 0;
    for (const Tap& y : ys) {
        for (const Tap& x : xs) {
            std::uint32_t value = source.at(x.index, y.index);
            float weight = x.weight * y.weight;
            red += weight * float((value >> 16) & 0xFF);
            green += weight * float((value >> 8) & 0xFF);
            blue += weight * float(value & 0xFF);
        }
    }
    // Rounds to nearest, so 127.5 becomes 128; the clamp keeps a sum that drifts out of range from
    // spilling into the next channel.
    auto channel = [](float v) { return std::uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

} // namespace

std::shared_ptr<MemoryDeviceContext> MemoryDeviceContext::create(
    int width, int height, COLORREF fill)
{
    // The area needs its own test: 32768 × 32768 passes both side limits but is 2^30 pixels, over
    // the 2^27 allowed.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide
        || std::int64_t(width) * height > kMaxPixels)
        return nullptr;
    try {
        std::vector<std::uint32_t> pixels(std::size_t(width) * height, toRgb(fill));
        return std::shared_ptr<MemoryDeviceContext>(
            new MemoryDeviceContext(width, height, std::move(pixels)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

MemoryDeviceContext::MemoryDeviceContext(int width, int height, std::vector<std::uint32_t> pixels)
    : m_width(width)
    , m_height(height)
    , m_pixels(std::move(pixels))
{ }

bool MemoryDeviceContext::stretchPixels(
    const PixelBlock& source, const DestinationRect& destination, DWORD rop, const DrawState& state)
{
    if (source.width <= 0 || source.height <= 0 || destination.width <= 0
        || destination.height <= 0)
        return false;
    Span columns = clip(destination.left, destination.width, m_width);
    Span rows = clip(destination.top, destination.height, m_height);
    // A rectangle wholly outside the grid counts as drawn, not as a failure.
    if (columns.first >= columns.last || rows.first >= rows.last)
        return true;
    bool average = state.stretchMode == HALFTONE;
    auto xTaps = axisTaps(columns, destination.left, destination.width, source.width, average);
    auto yTaps = axisTaps(rows, destination.top, destination.height, source.height, average);
    std::uint32_t pattern = toRgb(state.brushColour);
    bool readsSource = ropUsesSource(rop);
    for (std::int64_t y = rows.first; y < rows.last; ++y) {
        const auto& ys = yTaps[std::size_t(y - rows.first)];
        std::uint32_t* row = m_pixels.data() + std::size_t(y) * m_width;
        for (std::int64_t x = columns.first; x < columns.last; ++x) {
            // When the operation ignores the source, sampling is skipped; the 0 cannot affect the
            // result.
            std::uint32_t drawn
                = readsSource ? sample(source, xTaps[std::size_t(x - columns.first)], ys) : 0;
            row[x] = applyRasterOperation(rop, pattern, drawn, row[x]);
        }
    }
    return true;
}

COLORREF MemoryDeviceContext::pixel(int x, int y) const
{
    // rgb() does no bounds check, so the coordinates must be tested first.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return CLR_INVALID;
    return toColorref(rgb(x, y));
}

HDC createMemoryDC(int width, int height, COLORREF fill)
{
    return registerDeviceContext(MemoryDeviceContext::create(width, height, fill));
}

} // namespace lumora::gdi

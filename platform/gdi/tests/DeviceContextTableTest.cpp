/*
 * Tests device context handles from registration to deletion, and what a StretchDIBits call passes
 * to the backend behind a handle. One test registers a recording backend to inspect the arguments;
 * the others use memory contexts and read results back through the handle functions.
 */
#include "platform/gdi/DeviceContextTable.h"
#include "platform/gdi/MemoryDeviceContext.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lumora::gdi;

namespace {

// Records what the seam hands a backend, as the framework's Qt backends will see it.
class RecordingBackend : public DeviceContextBackend {
public:
    // Flattens the source row by row and drops the top byte, so a test can compare plain colours
    // after the call has returned.
    bool stretchPixels(const PixelBlock& source, const DestinationRect& destination, DWORD rop,
        const DrawState& state) override
    {
        block.clear();
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x)
                block.push_back(source.at(x, y) & 0x00FFFFFFu);
        width = source.width;
        where = destination;
        lastRop = rop;
        lastState = state;
        return true;
    }

    std::vector<std::uint32_t> block;
    int width = 0;
    DestinationRect where;
    DWORD lastRop = 0;
    DrawState lastState;
};

} // namespace

TEST(DeviceContextTable, backendGetsTheCutOutSourceAndTheWholeDestination)
{
    auto backend = std::make_shared<RecordingBackend>();
    HDC hdc = registerDeviceContext(backend);
    ASSERT_NE(hdc, 0u);
    // 3 × 2, top-down, 0x00RRGGBB values 1..6.
    BITMAPINFO info {};
    // The negative height marks the rows as top-down, so 1, 2, 3 form the top row.
    info.bmiHeader = { sizeof(BITMAPINFOHEADER), 3, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    std::uint32_t bits[] = { 1, 2, 3, 4, 5, 6 };
    // Mode and brush are set before drawing, because the backend receives them with the draw call.
    SetStretchBltMode(hdc, HALFTONE);
    SetDCBrushColor(hdc, RGB(1, 2, 3));
    // The 2 × 2 source rectangle at (1, 0) cuts the last two columns out of each row: 2, 3 and 5,
    // 6. The result counts the 2 source rows, not the 9 destination rows.
    ASSERT_EQ(
        StretchDIBits(hdc, -100, 7, 5000, 9, 1, 0, 2, 2, bits, &info, DIB_RGB_COLORS, PATINVERT),
        2);
    EXPECT_EQ(backend->block, (std::vector<std::uint32_t> { 2, 3, 5, 6 }));
    EXPECT_EQ(backend->width, 2);
    // The destination arrives unclipped, since a backend needs the whole rectangle to work out the
    // scale.
    EXPECT_EQ(backend->where.left, -100);
    EXPECT_EQ(backend->where.top, 7);
    EXPECT_EQ(backend->where.width, 5000);
    EXPECT_EQ(backend->where.height, 9);
    EXPECT_EQ(backend->lastRop, PATINVERT);
    EXPECT_EQ(backend->lastState.stretchMode, HALFTONE);
    EXPECT_EQ(backend->lastState.brushColour, RGB(1, 2, 3));
    EXPECT_TRUE(unregisterDeviceContext(hdc));
}

TEST(DeviceContextTable, endedHandlesFindNothing)
{
    HDC first = createMemoryDC(2, 2);
    HDC second = createMemoryDC(2, 2);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(DeleteDC(first), TRUE);
    EXPECT_EQ(DeleteDC(first), FALSE);
    EXPECT_EQ(GetPixel(first, 0, 0), CLR_INVALID);
    EXPECT_EQ(SetStretchBltMode(first, HALFTONE), 0);
    EXPECT_EQ(SetDCBrushColor(first, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(second, 0, 0), RGB(255, 255, 255));
    // Made after the first context has ended, so a reused handle value would show up here; an old
    // handle must not reach a newer context.
    HDC third = createMemoryDC(1, 1);
    EXPECT_NE(third, first);
    DeleteDC(second);
    DeleteDC(third);
    // createMemoryDC relies on this to turn a refused size into handle 0.
    EXPECT_EQ(registerDeviceContext(nullptr), 0u);
}

TEST(DeviceContextTable, stretchModeStartsAtBlackOnWhiteAndRefusesUnknownModes)
{
    HDC hdc = createMemoryDC(1, 1);
    EXPECT_EQ(GetStretchBltMode(hdc), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(hdc, HALFTONE), BLACKONWHITE);
    // Refused modes return 0 and leave the current mode in place, as the HALFTONE read back below
    // confirms.
    EXPECT_EQ(SetStretchBltMode(hdc, 0), 0);
    EXPECT_EQ(SetStretchBltMode(hdc, 5), 0);
    EXPECT_EQ(GetStretchBltMode(hdc), HALFTONE);
    DeleteDC(hdc);
}

TEST(MemoryDeviceContext, refusesSizesItCannotHold)
{
    EXPECT_EQ(createMemoryDC(0, 10), 0u);
    EXPECT_EQ(createMemoryDC(10, -1), 0u);
    EXPECT_EQ(createMemoryDC(MemoryDeviceContext::kMaxSide + 1, 1), 0u);
    // Each side is within its limit here; it is the area that is refused.
    EXPECT_EQ(createMemoryDC(MemoryDeviceContext::kMaxSide, MemoryDeviceContext::kMaxSide), 0u);
    HDC hdc = createMemoryDC(3, 2, RGB(9, 8, 7));
    EXPECT_EQ(GetPixel(hdc, 2, 1), RGB(9, 8, 7));
    // The last column of a grid 3 wide is 2, so x = 3 is already outside.
    EXPECT_EQ(GetPixel(hdc, 3, 1), CLR_INVALID);
    EXPECT_EQ(GetPixel(hdc, -1, 0), CLR_INVALID);
    DeleteDC(hdc);
}

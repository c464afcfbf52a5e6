/*
 * Tests StretchDIBits end to end: a bitmap built in memory is drawn into a memory device context
 * and read back with GetPixel. The cases cover scaling, raster operations, pixel depths, row
 * order, mirroring, clipping, averaging and refused arguments. Helpers build the bitmap header and
 * pixels, and own the target for the length of a scope. Stretch mode and brush belong to the
 * target, so a test sets them before it draws.
 */
#include "platform/gdi/Gdi.h"
#include "platform/gdi/MemoryDeviceContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lumora::gdi;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// A BITMAPINFO with room for a 256-entry palette after the header.
struct DibInfo {
    // The palette must directly follow the header, because get() presents this struct as a
    // BITMAPINFO, whose colour table starts there.
    BITMAPINFOHEADER header {};
    RGBQUAD palette[256] {};

    // Points into this object, so the DibInfo must outlive every use of the result.
    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// A positive height describes bottom-up rows and a negative one top-down rows. The fields not set
// here stay zero.
DibInfo header(int width, int height, int bitCount)
{
    DibInfo info;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bitCount);
    info.header.biCompression = BI_RGB;
    return info;
}

// A 32-bit bitmap pixel is stored as blue, green, red and an unused byte, which reads as
// 0x00RRGGBB on a little-endian machine. Red and blue therefore swap places: kRed, 0x0000FF,
// becomes 0xFF0000.
std::uint32_t bgrx(COLORREF colour)
{
    return (std::uint32_t(GetRValue(colour)) << 16) | (std::uint32_t(GetGValue(colour)) << 8)
        | GetBValue(colour);
}

// A 2 × 2 picture, top-down: red green / blue white.
struct TwoByTwo {
    DibInfo info = header(2, -2, 32);
    std::vector<std::uint32_t> bits { bgrx(kRed), bgrx(kGreen), bgrx(kBlue), bgrx(kWhite) };
};

// Owns a memory device context for one test.
struct Target {
    explicit Target(int width, int height, COLORREF fill = kBlack)
        : hdc(createMemoryDC(width, height, fill))
    { }
    // Runs even when a failed ASSERT leaves the test early, so the context is still ended.
    ~Target() { DeleteDC(hdc); }
    HDC hdc;

    // `width` must not exceed the target's own, or the row ends in CLR_INVALID entries.
    std::vector<COLORREF> row(int y, int width) const
    {
        std::vector<COLORREF> colours;
        for (int x = 0; x < width; ++x)
            colours.push_back(GetPixel(hdc, x, y));
        return colours;
    }
};

using Row = std::vector<COLORREF>;

} // namespace

TEST(StretchDIBits, scalesTwoByTwoIntoFourByFourInEveryStretchMode)
{
    // At exactly double size each target pixel lies within one source pixel, so averaging and
    // nearest-pixel scaling must agree.
    for (int mode : { BLACKONWHITE, COLORONCOLOR, HALFTONE }) {
        SCOPED_TRACE(mode);
        TwoByTwo picture;
        Target target(4, 4);
        SetStretchBltMode(target.hdc, mode);
        // The result is the number of source rows, 2, although 4 rows are drawn.
        ASSERT_EQ(StretchDIBits(target.hdc, 0, 0, 4, 4, 0, 0, 2, 2, picture.bits.data(),
                      picture.info.get(), DIB_RGB_COLORS, SRCCOPY),
            2);
        EXPECT_EQ(target.row(0, 4), (Row { kRed, kRed, kGreen, kGreen }));
        EXPECT_EQ(target.row(1, 4), (Row { kRed, kRed, kGreen, kGreen }));
        EXPECT_EQ(target.row(2, 4), (Row { kBlue, kBlue, kWhite, kWhite }));
        EXPECT_EQ(target.row(3, 4), (Row { kBlue, kBlue, kWhite, kWhite }));
    }
}

TEST(StretchDIBits, invertingOperationsCombineWithWhatIsThere)
{
    TwoByTwo picture;
    // Three different channel values, so that swapped channels would show.
    Target target(4, 4, RGB(0x0F, 0xF0, 0x33));
    ASSERT_EQ(StretchDIBits(target.hdc, 0, 0, 4, 4, 0, 0, 2, 2, picture.bits.data(),
                  picture.info.get(), DIB_RGB_COLORS, SRCINVERT),
        2);
    EXPECT_EQ(GetPixel(target.hdc, 0, 0), RGB(0xF0, 0xF0, 0x33)); // red ^ dest
    EXPECT_EQ(GetPixel(target.hdc, 3, 3), RGB(0xF0, 0x0F, 0xCC)); // white ^ dest
    // Drawing the same picture with the same operation again gives the old target back.
    StretchDIBits(target.hdc, 0, 0, 4, 4, 0, 0, 2, 2, picture.bits.data(), picture.info.get(),
        DIB_RGB_COLORS, SRCINVERT);
    // XOR undoes itself: 0x0F ^ 0xFF is 0xF0, and 0xF0 ^ 0xFF is 0x0F again.
    EXPECT_EQ(target.row(2, 4), Row(4, RGB(0x0F, 0xF0, 0x33)));
}

TEST(StretchDIBits, operationsWithoutSourceUseTargetAndBrush)
{
    struct Case {
        const char* name;
        DWORD rop;
        COLORREF expected;
    };
    const Case cases[] = {
        { "DSTINVERT", DSTINVERT, RGB(0xF0, 0x0F, 0xCC) },
        { "PATINVERT", PATINVERT, RGB(0x0F ^ 0x12, 0xF0 ^ 0x34, 0x33 ^ 0x56) },
        { "PATCOPY", PATCOPY, RGB(0x12, 0x34, 0x56) },
        { "BLACKNESS", BLACKNESS, kBlack },
        { "WHITENESS", WHITENESS, kWhite },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoByTwo picture;
        // A new target for each case, since these operations can depend on what is already there.
        Target target(2, 2, RGB(0x0F, 0xF0, 0x33));
        // The brush differs from the target in every channel, so a mix-up of the two shows. For
        // PATINVERT the red channel is 0x0F ^ 0x12 = 0x1D.
        SetDCBrushColor(target.hdc, RGB(0x12, 0x34, 0x56));
        ASSERT_EQ(StretchDIBits(target.hdc, 0, 0, 2, 2, 0, 0, 2, 2, picture.bits.data(),
                      picture.info.get(), DIB_RGB_COLORS, c.rop),
            2);
        EXPECT_EQ(target.row(0, 2), Row(2, c.expected));
        EXPECT_EQ(target.row(1, 2), Row(2, c.expected));
    }
}

TEST(StretchDIBits, readsEveryDepthWithPaddedRowsAndPalettes)
{
    // Three pixels a row (red, green, blue) over two rows, bottom-up; the second row
    // stored is the top one and is all white. Three pixels leave padding in each row.
    struct Case {
        const char* name;
        int bitCount;
        std::vector<BYTE> bits;
        Row bottom;
    };
    // Rows are padded to a multiple of 4 bytes, so the 9 colour bytes of a 24-bit row take 12. At
    // 1 bit, 0xA0 starts with bits 1, 0, 1: white, black, white. At 4 bits, 0x12 0x30 holds
    // indexes 1, 2, 3, the high half first.
    const Case cases[] = {
        { "1 bit", 1, { 0xA0, 0, 0, 0, /* top */ 0xE0, 0, 0, 0 }, { kWhite, kBlack, kWhite } },
        { "4 bits", 4, { 0x12, 0x30, 0, 0, /* top */ 0x44, 0x40, 0, 0 }, { kRed, kGreen, kBlue } },
        { "8 bits", 8, { 1, 2, 3, 0, /* top */ 4, 4, 4, 0 }, { kRed, kGreen, kBlue } },
        { "24 bits", 24,
            { 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
                /* top */ 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0 },
            { kRed, kGreen, kBlue } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DibInfo info = header(3, 2, c.bitCount);
        info.palette[0] = { 0, 0, 0, 0 };
        // Palette entries are written blue, green, red, reserved, so this one is red.
        info.palette[1] = { 0, 0, 255, 0 };
        info.palette[2] = { 0, 255, 0, 0 };
        info.palette[3] = { 255, 0, 0, 0 };
        info.palette[4] = { 255, 255, 255, 0 };
        // With one bit there are only indexes 0 and 1, and the expected rows need index 1 to be
        // white.
        if (c.bitCount == 1)
            info.palette[1] = { 255, 255, 255, 0 };
        Target target(3, 2);
        ASSERT_EQ(StretchDIBits(target.hdc, 0, 0, 3, 2, 0, 0, 3, 2, c.bits.data(), info.get(),
                      DIB_RGB_COLORS, SRCCOPY),
            2);
        // The height is positive, so the row stored second must land at the top of the target.
        EXPECT_EQ(target.row(0, 3), Row(3, kWhite));
        EXPECT_EQ(target.row(1, 3), c.bottom);
    }
}

TEST(StretchDIBits, sourceRectangleOfBottomUpBitmapCountsFromTheBottom)
{
    // 1 × 3, bottom-up: memory rows red (bottom), green, blue (top).
    DibInfo info = header(1, 3, 32);
    std::vector<std::uint32_t> bits { bgrx(kRed), bgrx(kGreen), bgrx(kBlue) };
    Target target(1, 1);
    // Source row 0 is the first row stored, which is the bottom of the picture.
    StretchDIBits(
        target.hdc, 0, 0, 1, 1, 0, 0, 1, 1, bits.data(), info.get(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(target.hdc, 0, 0), kRed);
    // Source row 2 is the last row stored, which is the top of the picture.
    StretchDIBits(
        target.hdc, 0, 0, 1, 1, 0, 2, 1, 1, bits.data(), info.get(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(target.hdc, 0, 0), kBlue);
}

TEST(StretchDIBits, negativeDestinationSizeMirrors)
{
    TwoByTwo picture;
    Target target(2, 2);
    // Starting at (2, 2) with size -2, the rectangle reaches back over columns and rows 0 and 1,
    // and the picture flips on both axes. White, at the bottom right of the source, ends up at the
    // top left.
    ASSERT_EQ(StretchDIBits(target.hdc, 2, 2, -2, -2, 0, 0, 2, 2, picture.bits.data(),
                  picture.info.get(), DIB_RGB_COLORS, SRCCOPY),
        2);
    EXPECT_EQ(target.row(0, 2), (Row { kWhite, kBlue }));
    EXPECT_EQ(target.row(1, 2), (Row { kGreen, kRed }));
}

TEST(StretchDIBits, clippingKeepsTheScaleOfTheWholeRectangle)
{
    TwoByTwo picture;
    Target target(2, 2);
    // Scaled to 4 × 4 at (-2, -2): only the white quarter lands on the target.
    ASSERT_EQ(StretchDIBits(target.hdc, -2, -2, 4, 4, 0, 0, 2, 2, picture.bits.data(),
                  picture.info.get(), DIB_RGB_COLORS, SRCCOPY),
        2);
    // The visible offsets are 2 and 3 of 4, which map to source index 1 on both axes. If the
    // rectangle were clipped before scaling, all four colours would appear.
    EXPECT_EQ(target.row(0, 2), Row(2, kWhite));
    EXPECT_EQ(target.row(1, 2), Row(2, kWhite));
}

TEST(StretchDIBits, halftoneAveragesWhenShrinking)
{
    DibInfo info = header(2, -2, 32);
    std::vector<std::uint32_t> bits { bgrx(kBlack), bgrx(kWhite), bgrx(kWhite), bgrx(kBlack) };
    Target target(1, 1);
    // Without this mode the single target pixel would take the nearest source pixel, (1, 1), which
    // is black.
    SetStretchBltMode(target.hdc, HALFTONE);
    StretchDIBits(
        target.hdc, 0, 0, 1, 1, 0, 0, 2, 2, bits.data(), info.get(), DIB_RGB_COLORS, SRCCOPY);
    // All four source pixels weigh 1/4, so the two white ones give 127.5 in each channel, which
    // rounds to 128.
    EXPECT_EQ(GetPixel(target.hdc, 0, 0), kGrey);
}

TEST(StretchDIBits, refusesWhatItCannotDrawAndLeavesTheTargetAlone)
{
    TwoByTwo good;
    DibInfo rle = header(2, -2, 8);
    rle.header.biCompression = 1; // BI_RLE8
    DibInfo sixteen = header(2, -2, 16);
    DibInfo noWidth = header(0, -2, 32);
    struct Case {
        const char* name;
        const BITMAPINFO* info;
        const void* bits;
        UINT colourUse;
        int xSrc, ySrc, wSrc, hSrc, wDest;
    };
    // Each case spoils one aspect of a call that would otherwise draw. For "source past the
    // right", columns 1 and 2 are asked of a bitmap whose last column is 1.
    const Case cases[] = {
        { "no header", nullptr, good.bits.data(), DIB_RGB_COLORS, 0, 0, 2, 2, 2 },
        { "no bits", good.info.get(), nullptr, DIB_RGB_COLORS, 0, 0, 2, 2, 2 },
        { "palette indices", good.info.get(), good.bits.data(), DIB_PAL_COLORS, 0, 0, 2, 2, 2 },
        { "compressed", rle.get(), good.bits.data(), DIB_RGB_COLORS, 0, 0, 2, 2, 2 },
        { "16 bits", sixteen.get(), good.bits.data(), DIB_RGB_COLORS, 0, 0, 2, 2, 2 },
        { "zero width", noWidth.get(), good.bits.data(), DIB_RGB_COLORS, 0, 0, 2, 2, 2 },
        { "source past the right", good.info.get(), good.bits.data(), DIB_RGB_COLORS, 1, 0, 2, 2,
            2 },
        { "source above the top", good.info.get(), good.bits.data(), DIB_RGB_COLORS, 0, -1, 2, 2,
            2 },
        { "empty source", good.info.get(), good.bits.data(), DIB_RGB_COLORS, 0, 0, 0, 2, 2 },
        { "empty destination", good.info.get(), good.bits.data(), DIB_RGB_COLORS, 0, 0, 2, 2, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture contains no grey, so even a single pixel written before the refusal would be
        // noticed.
        Target target(2, 2, kGrey);
        EXPECT_EQ(StretchDIBits(target.hdc, 0, 0, c.wDest, 2, c.xSrc, c.ySrc, c.wSrc, c.hSrc,
                      c.bits, c.info, c.colourUse, SRCCOPY),
            0);
        EXPECT_EQ(target.row(0, 2), Row(2, kGrey));
        EXPECT_EQ(target.row(1, 2), Row(2, kGrey));
    }
    // Handle 0 stands for no device context, so even a good bitmap draws nothing and the result is
    // 0.
    EXPECT_EQ(StretchDIBits(0, 0, 0, 2, 2, 0, 0, 2, 2, good.bits.data(), good.info.get(),
                  DIB_RGB_COLORS, SRCCOPY),
        0);
}

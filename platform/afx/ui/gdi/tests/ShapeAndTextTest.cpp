// Lines, rectangles, regions as clips, and text.

#include "GdiTestSupport.h"

#include "platform/afx/ui/gdi/CBrush.h"
#include "platform/afx/ui/gdi/CFont.h"
#include "platform/afx/ui/gdi/CPen.h"
#include "platform/afx/ui/gdi/CRgn.h"

#include <gtest/gtest.h>

using namespace lumora::afxgdi::testing;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kFrame = RGB(92, 92, 92);
constexpr COLORREF kBack = RGB(128, 128, 128);

// An RGB32 image and a context drawing straight into it. The context keeps the image's address, so
// the image is declared first: members are destroyed in reverse order, and the context ends while
// its image still exists.
struct ImageContext {
    QImage image;
    CDC dc;
    ImageContext(int width, int height, COLORREF fill = kWhite)
        : image(width, height, QImage::Format_RGB32)
    {
        // COLORREF holds red in its lowest byte and QRgb holds blue there, so the channels are
        // taken apart and put together again.
        image.fill(qRgb(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
        dc.CreateForDevice(&image);
    }
};

} // namespace

TEST(Shapes, linesStopBeforeTheirEndPoint)
{
    ensureApplication();
    ImageContext target(10, 10);
    // MoveTo returns the position it replaces, which is the origin in a new context.
    CPoint previous = target.dc.MoveTo(1, 4);
    EXPECT_EQ(previous, CPoint(0, 0));
    // Each line leaves out its last pixel and moves the current position there. The first covers x
    // = 1 to 5 in row 4; the second starts at the corner (6, 4), fills it, and stops at (6, 7).
    // Without the second line the corner would stay white.
    target.dc.LineTo(6, 4);
    target.dc.LineTo(6, 8);
    EXPECT_EQ(target.dc.GetPixel(1, 4), kBlack);
    EXPECT_EQ(target.dc.GetPixel(5, 4), kBlack);
    EXPECT_EQ(target.dc.GetPixel(6, 4), kBlack); // drawn by the second line
    EXPECT_EQ(target.dc.GetPixel(6, 7), kBlack);
    EXPECT_EQ(target.dc.GetPixel(6, 8), kWhite);
    EXPECT_EQ(target.dc.GetPixel(0, 4), kWhite);
    EXPECT_EQ(target.dc.GetCurrentPosition(), CPoint(6, 8));
}

TEST(Shapes, aMagnifierFrameLiesOnItsRectangleEdges)
{
    ensureApplication();
    ImageContext target(20, 20, kBack);
    CPen framePen(PS_SOLID, 1, kFrame);
    CPen* previousPen = target.dc.SelectObject(&framePen);
    // With no brush only outlines are drawn, which is why the centre pixel (8, 8) keeps the
    // background colour.
    CGdiObject* previousBrush = target.dc.SelectStockObject(NULL_BRUSH);
    ASSERT_NE(previousBrush, nullptr);
    // The right and bottom edges are exclusive: this outline runs over x = 2 to 16 and y = 3 to
    // 12. Deflated by one it is (3, 4, 16, 12), whose outline runs over x = 3 to 15 and y = 4 to
    // 11, directly inside the first.
    CRect lens(2, 3, 17, 13);
    target.dc.Rectangle(&lens);
    target.dc.SelectStockObject(BLACK_PEN);
    lens.DeflateRect(1, 1);
    target.dc.Rectangle(&lens);
    // This is the pen from before framePen, saved at the first selection. The later stock pen's
    // return value is not needed, as it would only give framePen back.
    target.dc.SelectObject(previousPen);
    target.dc.SelectObject(previousBrush);

    EXPECT_EQ(target.dc.GetPixel(2, 3), kFrame);
    EXPECT_EQ(target.dc.GetPixel(16, 12), kFrame);
    EXPECT_EQ(target.dc.GetPixel(17, 13), kBack);
    EXPECT_EQ(target.dc.GetPixel(3, 4), kBlack);
    EXPECT_EQ(target.dc.GetPixel(15, 11), kBlack);
    EXPECT_EQ(target.dc.GetPixel(8, 8), kBack);
}

TEST(Shapes, aRectangleWithoutPenFillsOnePixelLess)
{
    ensureApplication();
    ImageContext target(10, 10);
    CBrush fill(kBack);
    target.dc.SelectObject(&fill);
    target.dc.SelectStockObject(NULL_PEN);
    // With a pen the box would cover pixels 2 to 5. Without one the fill also gives up the last
    // column and row, so it covers 2 to 4 and (5, 5) stays white.
    target.dc.Rectangle(2, 2, 6, 6);
    EXPECT_EQ(target.dc.GetPixel(2, 2), kBack);
    EXPECT_EQ(target.dc.GetPixel(4, 4), kBack);
    EXPECT_EQ(target.dc.GetPixel(5, 5), kWhite);
}

namespace {

// One way of combining two regions, with what must come out: kind is CombineRgn's result, box the
// bounding rectangle, and inside pairs points with whether the region holds them.
struct Combination {
    const char* name;
    int mode;
    int kind;
    RECT box;
    std::vector<std::pair<POINT, bool>> inside;
};

// The sources are the squares 0 to 10 and 5 to 15, which overlap in 5 to 10. The union is not a
// rectangle, so (14, 1) is within its box but outside the region. "xor" loses the overlap and
// keeps both remainders, while "difference" keeps only the first square's. "copy" ignores the
// second square, and (10, 10) is outside because right and bottom edges are exclusive.
const Combination kCombinations[] = {
    { "and", RGN_AND, SIMPLEREGION, { 5, 5, 10, 10 }, { { { 6, 6 }, true }, { { 1, 1 }, false } } },
    { "or", RGN_OR, COMPLEXREGION, { 0, 0, 15, 15 }, { { { 1, 1 }, true }, { { 14, 1 }, false } } },
    { "xor", RGN_XOR, COMPLEXREGION, { 0, 0, 15, 15 },
        { { { 6, 6 }, false }, { { 12, 12 }, true } } },
    { "difference", RGN_DIFF, COMPLEXREGION, { 0, 0, 10, 10 },
        { { { 6, 6 }, false }, { { 1, 1 }, true }, { { 12, 12 }, false } } },
    { "copy", RGN_COPY, SIMPLEREGION, { 0, 0, 10, 10 },
        { { { 9, 9 }, true }, { { 10, 10 }, false } } },
};

} // namespace

TEST(Regions, combineAsTheirModeSays)
{
    for (const Combination& row : kCombinations) {
        SCOPED_TRACE(row.name);
        CRgn a, b, result;
        a.CreateRectRgn(0, 0, 10, 10);
        b.CreateRectRgn(5, 5, 15, 15);
        // CombineRgn writes into a region that already exists, so the result is first made as an
        // empty one. The last check of this test shows the ERROR given otherwise.
        result.CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(result.CombineRgn(&a, &b, row.mode), row.kind);
        CRect box;
        result.GetRgnBox(&box);
        EXPECT_EQ(box, row.box);
        for (auto [point, expected] : row.inside)
            EXPECT_EQ(bool(result.PtInRegion(point.x, point.y)), expected)
                << point.x << ", " << point.y;
    }
    CRgn unmade, a;
    a.CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(unmade.CombineRgn(&a, &a, RGN_OR), ERROR);
}

TEST(Regions, theBackgroundAroundAPictureIsFilledWithoutTouchingIt)
{
    ensureApplication();
    ImageContext target(30, 20, kBlack);
    CRect client(0, 0, 30, 20);
    CRect picture(8, 5, 22, 15);
    target.dc.FillSolidRect(&picture, kFrame);
    CRgn background, shown;
    background.CreateRectRgnIndirect(&client);
    shown.CreateRectRgnIndirect(&picture);
    // The region is both the first source and the destination, so the sources must be read before
    // the result replaces them.
    ASSERT_NE(background.CombineRgn(&background, &shown, RGN_DIFF), NULLREGION);
    target.dc.SelectClipRgn(&background);
    CBrush back(kBack);
    // The fill is asked to cover the whole client area; only the clip keeps it off the picture.
    target.dc.FillRect(&client, &back);

    CRect box;
    // The clip is a frame with a hole, so its bounding box is still the whole client area even
    // though (10, 10), inside the hole, is not visible.
    EXPECT_EQ(target.dc.GetClipBox(&box), COMPLEXREGION);
    EXPECT_EQ(box, client);
    EXPECT_FALSE(target.dc.PtVisible(10, 10));
    EXPECT_EQ(target.dc.GetPixel(0, 0), kBack);
    EXPECT_EQ(target.dc.GetPixel(7, 10), kBack);
    EXPECT_EQ(target.dc.GetPixel(8, 5), kFrame);
    EXPECT_EQ(target.dc.GetPixel(21, 14), kFrame);
    EXPECT_EQ(target.dc.GetPixel(22, 14), kBack);

    // A null region removes the clip altogether.
    target.dc.SelectClipRgn(nullptr);
    EXPECT_TRUE(target.dc.PtVisible(10, 10));
}

TEST(Text, opaqueTextFillsItsCellAndTransparentTextOnlyItsGlyphs)
{
    ensureApplication();
    ImageContext target(120, 40, kWhite);
    CFont font;
    // A negative height asks for a character height of 16 pixels, not for a cell of that height.
    ASSERT_TRUE(font.CreateFont(
        -16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "DejaVu Sans"));
    target.dc.SelectObject(&font);
    CSize extent = target.dc.GetTextExtent("Lumora");
    ASSERT_GT(extent.cx, 20);
    ASSERT_GT(extent.cy, 10);

    target.dc.SetBkColor(kBack);
    target.dc.SetTextColor(kBlack);
    // The background mode is left at its default, opaque. The cell therefore begins at (2, 2) and
    // ends just before 2 + extent in both directions, where white begins again.
    target.dc.TextOut(2, 2, "Lumora");
    EXPECT_EQ(target.dc.GetPixel(2, 2), kBack);
    EXPECT_EQ(target.dc.GetPixel(2 + extent.cx - 1, 2 + extent.cy - 1), kBack);
    EXPECT_EQ(target.dc.GetPixel(2 + extent.cx, 2), kWhite);

    ImageContext clear(120, 40, kWhite);
    clear.dc.SelectObject(&font);
    clear.dc.SetBkMode(TRANSPARENT);
    clear.dc.TextOut(2, 2, "Lumora");
    EXPECT_EQ(clear.dc.GetPixel(2, 2), kWhite);
    bool inked = false;
    // Which pixels a glyph covers depends on the font rendering, so one changed pixel anywhere in
    // the cell is enough, and both loops stop at it.
    for (int y = 2; y < 2 + extent.cy && !inked; ++y)
        for (int x = 2; x < 2 + extent.cx && !inked; ++x)
            inked = clear.dc.GetPixel(x, y) != kWhite;
    EXPECT_TRUE(inked);
}

TEST(Text, measuringGivesTheSpaceThatDrawingTakes)
{
    ensureApplication();
    ImageContext target(200, 100);
    // The rectangle starts without any size, so the width and height found afterwards come from
    // the measurement.
    CRect needed(10, 10, 10, 10);
    int height
        = target.dc.DrawText("Images Exported", &needed, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    CSize extent = target.dc.GetTextExtent("Images Exported");
    EXPECT_EQ(needed.Width(), extent.cx);
    EXPECT_EQ(height, needed.Height());
    EXPECT_EQ(target.image.pixel(0, 0), qRgb(255, 255, 255)) << "measuring drew";

    CRect wrapped(0, 0, 60, 0);
    target.dc.DrawText(
        "Are you sure you want to delete this image", &wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_LE(wrapped.Width(), 60);
    // The text cannot fit in two lines of 60 pixels, so breaking at words must make the rectangle
    // grow downwards past two line heights.
    EXPECT_GT(wrapped.Height(), 2 * extent.cy);
}

// The imaging component draws through a device-context handle with StretchDIBits; these
// tests check that it lands, pixel for pixel, in every kind of target this module makes.

#include "GdiTestSupport.h"

#include "platform/afx/ui/gdi/CBitmap.h"
#include "platform/afx/ui/gdi/CRgn.h"
#include "platform/gdi/MemoryDeviceContext.h"

#include <QPaintEvent>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace lumora::afxgdi::testing;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(50, 60, 70);

// Red green / blue white.
Dib quadrants()
{
    return Dib::fromRows({ { kRed, kGreen }, { kBlue, kWhite } });
}

// A readable target of some kind, grey at first, whose pixels a test can read.
struct Target {
    QImage image;
    CBitmap bitmap;
    CDC dc; // ends before what it draws into
    std::function<COLORREF(int, int)> pixel;
};

using MakeTarget = std::function<void(Target&, int, int)>;

// A named way to set up an empty Target at a given width and height, so that one test body can run
// over all kinds.
struct TargetKind {
    const char* name;
    MakeTarget make;
};

const TargetKind kTargetKinds[] = {
    { "image",
        [](Target& target, int width, int height) {
            target.image = QImage(width, height, QImage::Format_RGB32);
            target.image.fill(qRgb(50, 60, 70));
            // A failed ASSERT leaves only this lambda, not the test that called it. The test
            // therefore checks the handle again after make returns.
            ASSERT_TRUE(target.dc.CreateForDevice(&target.image));
            target.pixel = [&target](int x, int y) { return target.dc.GetPixel(x, y); };
        } },
    { "memory bitmap",
        [](Target& target, int width, int height) {
            ASSERT_TRUE(target.dc.CreateCompatibleDC(nullptr));
            ASSERT_TRUE(target.bitmap.CreateCompatibleBitmap(&target.dc, width, height));
            // A memory context draws into the bitmap selected into it, so this has to come before
            // the grey fill.
            ASSERT_NE(target.dc.SelectObject(&target.bitmap), nullptr);
            target.dc.FillSolidRect(0, 0, width, height, kGrey);
            target.pixel = [&target](int x, int y) { return target.dc.GetPixel(x, y); };
        } },
};

// Where the two-by-two picture is put, in the terms of StretchDIBits, and the colours that must
// then be found in the target.
struct Placement {
    const char* name;
    int x, y, width, height;
    // (x, y, expected colour) checks in the target.
    std::vector<std::tuple<int, int, COLORREF>> expected;
};

// Doubling at (1, 1) puts red in columns 1 and 2 and green in 3 and 4, leaving column 5 grey. From
// (-2, -2) only the last source pixel, white, reaches the target, in columns and rows 0 and 1. A
// width of -4 from x = 4 covers columns 0 to 3 in reverse, so green comes out on the left, red on
// the right, and column 4 is untouched.
const Placement kPlacements[] = {
    { "doubled inside the target", 1, 1, 4, 4,
        { { 0, 0, kGrey }, { 1, 1, kRed }, { 2, 2, kRed }, { 3, 1, kGreen }, { 4, 2, kGreen },
            { 1, 3, kBlue }, { 4, 4, kWhite }, { 5, 5, kGrey }, { 5, 1, kGrey } } },
    { "partly above and left of the target", -2, -2, 4, 4,
        { { 0, 0, kWhite }, { 1, 1, kWhite }, { 2, 2, kGrey }, { 2, 0, kGrey } } },
    // The scale is that of the whole rectangle, not of the visible part: the centre line
    // of a 2004-pixel-wide zoom of a 2-pixel picture falls at x = 1002 - 1000 = 2.
    { "zoomed far beyond the target", -1000, -1000, 2004, 2004,
        { { 0, 0, kRed }, { 1, 1, kRed }, { 2, 0, kGreen }, { 0, 2, kBlue }, { 5, 5, kWhite } } },
    { "mirrored by a negative width", 4, 0, -4, 2,
        { { 0, 0, kGreen }, { 1, 0, kGreen }, { 2, 0, kRed }, { 3, 0, kRed }, { 4, 0, kGrey } } },
};

} // namespace

TEST(StretchDIBitsIntoContexts, landsPixelForPixelInEveryReadableTarget)
{
    ensureApplication();
    Dib picture = quadrants();
    for (const TargetKind& kind : kTargetKinds) {
        for (const Placement& placement : kPlacements) {
            SCOPED_TRACE(std::string(kind.name) + ", " + placement.name);
            Target target;
            // Six pixels leave a grey border beyond the doubled picture, where drawing too far
            // would show.
            kind.make(target, 6, 6);
            ASSERT_NE(target.dc.GetSafeHdc(), 0u);
            // The result is the number of source rows, 2, for each placement, however much of it
            // is cut off or enlarged.
            EXPECT_EQ(drawDib(target.dc.GetSafeHdc(), picture, placement.x, placement.y,
                          placement.width, placement.height),
                2);
            for (auto [x, y, colour] : placement.expected)
                EXPECT_EQ(target.pixel(x, y), colour) << "at " << x << ", " << y;
        }
    }
}

TEST(StretchDIBitsIntoContexts, keepsToTheClipRegion)
{
    ensureApplication();
    Target target;
    kTargetKinds[0].make(target, 6, 6);
    CRgn whole, hole, outside;
    whole.CreateRectRgn(0, 0, 6, 6);
    hole.CreateRectRgn(2, 2, 4, 4);
    outside.CreateRectRgn(0, 0, 0, 0);
    // The clip is a ring: the whole target without the pixels 2 and 3 in each direction.
    ASSERT_EQ(outside.CombineRgn(&whole, &hole, RGN_DIFF), COMPLEXREGION);
    ASSERT_EQ(target.dc.SelectClipRgn(&outside), COMPLEXREGION);

    // A single blue pixel is stretched over the entire target, so any grey left over is the work
    // of the clip. Pixel (4, 4) is drawn because the hole's far edges are exclusive.
    drawDib(target.dc, Dib::solid(1, 1, kBlue), 0, 0, 6, 6);

    EXPECT_EQ(target.dc.GetPixel(1, 1), kBlue);
    EXPECT_EQ(target.dc.GetPixel(2, 2), kGrey);
    EXPECT_EQ(target.dc.GetPixel(3, 3), kGrey);
    EXPECT_EQ(target.dc.GetPixel(4, 4), kBlue);
}

TEST(StretchDIBitsIntoContexts, drawsTheSameIntoATargetThatCannotBeReadBack)
{
    ensureApplication();
    Dib picture = quadrants();
    QImage reference(6, 6, QImage::Format_RGB32);
    reference.fill(qRgb(50, 60, 70));
    QPixmap pixmap(6, 6);
    pixmap.fill(QColor(50, 60, 70));
    {
        // The inner block ends both contexts before the pixmap is converted and compared, so no
        // painter is still active on it.
        CDC onImage, onPixmap;
        ASSERT_TRUE(onImage.CreateForDevice(&reference));
        ASSERT_TRUE(onPixmap.CreateForDevice(&pixmap));
        // Shows that the pixmap really is a target that cannot be read, and so that the comparison
        // covers two different ways of drawing.
        EXPECT_EQ(onPixmap.GetPixel(0, 0), CLR_INVALID);
        // Two pixels over five columns and three rows do not divide evenly, and one column falls
        // off the left edge. A difference in rounding or clipping between the two would show.
        drawDib(onImage, picture, -1, 1, 5, 3);
        drawDib(onPixmap, picture, -1, 1, 5, 3);
    }
    EXPECT_EQ(
        firstDifference(pixmap.toImage().convertToFormat(QImage::Format_RGB32), reference), "");
}

TEST(StretchDIBitsIntoContexts, scalesAsThePlainMemoryContextsOfTheSeamDo)
{
    ensureApplication();
    std::vector<std::vector<COLORREF>> rows;
    for (int y = 0; y < 7; ++y) {
        rows.emplace_back();
        // Each channel changes differently with x and y, so a wrongly chosen source pixel is
        // likely to show. Red reaches 230 and green 216; blue would reach 300 and is wrapped by
        // the mask, giving 44.
        for (int x = 0; x < 11; ++x)
            rows.back().push_back(RGB(BYTE(x * 23), BYTE(y * 36), BYTE((x * y * 5) & 0xFF)));
    }
    Dib picture = Dib::fromRows(rows);
    struct Scale {
        int x, y, width, height;
    };
    for (int mode : { COLORONCOLOR, HALFTONE }) {
        // The first scale enlarges both ways and runs off the right edge. The second narrows 11
        // columns to 7 while stretching 7 rows to 40, cut at the left and bottom. The third
        // shrinks both ways but ends above row 0, so both targets must stay black.
        for (Scale scale :
            { Scale { 0, 0, 29, 13 }, Scale { -5, 3, 7, 40 }, Scale { 2, -9, 4, 3 } }) {
            SCOPED_TRACE(std::to_string(mode) + ": " + std::to_string(scale.width) + " x "
                + std::to_string(scale.height));
            QImage image(24, 24, QImage::Format_RGB32);
            image.fill(Qt::black);
            CDC ours;
            ASSERT_TRUE(ours.CreateForDevice(&image));
            // This context is a bare handle without an owning object, so each round deletes it
            // itself.
            HDC plain = lumora::gdi::createMemoryDC(24, 24, RGB(0, 0, 0));
            for (HDC hdc : { ours.GetSafeHdc(), plain }) {
                // The mode belongs to the context, so it is set on both handles before drawing;
                // otherwise the two might scale by different rules.
                SetStretchBltMode(hdc, mode);
                drawDib(hdc, picture, scale.x, scale.y, scale.width, scale.height);
            }
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    ASSERT_EQ(ours.GetPixel(x, y), GetPixel(plain, x, y))
                        << "at " << x << ", " << y;
            DeleteDC(plain);
        }
    }
}

namespace {

// A window that draws the picture through the handle of its paint context, as a view's
// OnDraw hands the handle to the imaging component.
class PictureWindow : public QWidget {
public:
    Dib picture = quadrants();
    RECT painted {};

protected:
    void paintEvent(QPaintEvent*) override
    {
        CPaintDC dc(this);
        // The paint context ends with the event, so its rectangle is copied out for the test to
        // read later.
        painted = dc.m_ps.rcPaint;
        dc.FillSolidRect(0, 0, width(), height(), kGrey);
        drawDib(dc.GetSafeHdc(), picture, 10, 10, 20, 20);
    }
};

} // namespace

TEST(StretchDIBitsIntoContexts, drawsIntoAWindowInItsPaintEvent)
{
    ensureApplication();
    PictureWindow window;
    window.resize(40, 40);
    // Grabbing makes the widget paint itself into a pixmap, so paintEvent runs although the window
    // is never shown.
    QImage shown = window.grab().toImage();

    // Each source pixel covers ten by ten: columns 10 to 19 hold red over blue and 20 to 29 green
    // over white. Pixels 5 and 30 lie just outside and keep the grey.
    EXPECT_EQ(colourAt(shown, 5, 5), kGrey);
    EXPECT_EQ(colourAt(shown, 10, 10), kRed);
    EXPECT_EQ(colourAt(shown, 25, 12), kGreen);
    EXPECT_EQ(colourAt(shown, 12, 25), kBlue);
    EXPECT_EQ(colourAt(shown, 29, 29), kWhite);
    EXPECT_EQ(colourAt(shown, 30, 30), kGrey);
    EXPECT_EQ(window.painted.right, 40);
    EXPECT_EQ(window.painted.bottom, 40);
}

// Drawing by inverting: what the drag outline of a window, a focus frame and XOR drawing
// rely on is that the second drawing takes the first away, pixel for pixel.

#include "GdiTestSupport.h"

#include "platform/afx/ui/gdi/CBitmap.h"
#include "platform/afx/ui/gdi/CBrush.h"
#include "platform/afx/ui/gdi/CPen.h"
#include "platform/afx/ui/gdi/internal/ScreenOverlay.h"

#include <functional>
#include <gtest/gtest.h>

using namespace lumora::afxgdi;
using namespace lumora::afxgdi::testing;

namespace {

// One way of drawing that undoes itself. `draw` runs twice on the same context, so it has to put
// back the objects and modes it selects; otherwise the second run would start from another state
// than the first.
struct InvertingDraw {
    const char* name;
    std::function<void(CDC&)> draw;
};

const InvertingDraw kInvertingDraws[] = {
    { "InvertRect",
        [](CDC& dc) {
            CRect r(3, 2, 17, 11);
            dc.InvertRect(&r);
        } },
    { "DrawFocusRect",
        [](CDC& dc) {
            CRect r(1, 1, 19, 13);
            dc.DrawFocusRect(&r);
        } },
    { "DrawDragRect with the halftone brush",
        [](CDC& dc) {
            CRect r(2, 2, 18, 12);
            // No previous rectangle is passed, so the call has nothing to erase and inverts just
            // the one frame.
            dc.DrawDragRect(&r, { 4, 3 }, nullptr, { 0, 0 });
        } },
    { "PatBlt DSTINVERT", [](CDC& dc) { dc.PatBlt(0, 0, 12, 9, DSTINVERT); } },
    { "PatBlt PATINVERT with a hatched brush",
        [](CDC& dc) {
            CBrush hatch(HS_DIAGCROSS, RGB(200, 30, 90));
            CBrush* previous = dc.SelectObject(&hatch);
            // Reaches past the 20 × 14 image on the left, right and bottom, so the part cut off
            // must be the same both times. The hatch has to fall on the same pixels too: a pattern
            // shifted between the runs would leave traces.
            dc.PatBlt(-3, 4, 30, 30, PATINVERT);
            dc.SelectObject(previous);
        } },
    { "BitBlt SRCINVERT",
        [](CDC& dc) {
            CDC source;
            CBitmap pixels;
            source.CreateCompatibleDC(&dc);
            pixels.CreateFromImage(gradientImage(9, 7).mirrored(true, false));
            CBitmap* previous = source.SelectObject(&pixels);
            dc.BitBlt(5, 3, 9, 7, &source, 0, 0, SRCINVERT);
            // `pixels` is destroyed before `source`, being declared after it, so it is taken out
            // of the context first.
            source.SelectObject(previous);
        } },
    { "Rectangle in R2_NOT",
        [](CDC& dc) {
            // R2_NOT inverts the target whatever the pen and brush colours are, so no objects need
            // selecting here.
            int mode = dc.SetROP2(R2_NOT);
            dc.Rectangle(2, 3, 15, 12);
            dc.SetROP2(mode);
        } },
    { "lines in R2_XORPEN",
        [](CDC& dc) {
            CPen pen(PS_SOLID, 1, RGB(0, 255, 128));
            CPen* previous = dc.SelectObject(&pen);
            int mode = dc.SetROP2(R2_XORPEN);
            // LineTo() moves the current position, so the start is set anew on each run. Red is
            // untouched by this pen: a pixel (0, 0, 0) becomes (0, 255, 128) and, XORed again, (0,
            // 0, 0).
            dc.MoveTo(0, 0);
            dc.LineTo(19, 13);
            dc.LineTo(0, 13);
            dc.SetROP2(mode);
            dc.SelectObject(previous);
        } },
};

} // namespace

TEST(InvertingDraw, drawingTwiceRestoresEveryPixel)
{
    ensureApplication();
    const QImage original = gradientImage(20, 14);
    for (const InvertingDraw& row : kInvertingDraws) {
        SCOPED_TRACE(row.name);
        // A fresh copy per row keeps a failing draw from spoiling the next one. It is declared
        // before the context, which draws into it by pointer and so has to be destroyed first.
        QImage image = original.copy();
        CDC dc;
        ASSERT_TRUE(dc.CreateForDevice(&image));
        row.draw(dc);
        // Without this check a draw that does nothing would pass the one after it.
        EXPECT_NE(firstDifference(image, original), "") << "the first drawing changed nothing";
        row.draw(dc);
        EXPECT_EQ(firstDifference(image, original), "");
    }
}

// The second call erases `first` and draws `second` in one go, and the result must equal `second`
// drawn alone on a clean copy. The frames cross: (17, 8) lies in the right band of one and the top
// band of the other, so it must look the same after the move as before it.
TEST(InvertingDraw, movingADragOutlineLeavesOnlyTheNewFrame)
{
    ensureApplication();
    const QImage original = gradientImage(40, 30);
    const CRect first(2, 2, 20, 16);
    const CRect second(9, 7, 31, 25);
    const SIZE thickness { 4, 4 };

    QImage moved = original.copy();
    CDC dc;
    ASSERT_TRUE(dc.CreateForDevice(&moved));
    dc.DrawDragRect(&first, thickness, nullptr, thickness);
    dc.DrawDragRect(&second, thickness, &first, thickness);

    QImage drawnOnce = original.copy();
    CDC fresh;
    ASSERT_TRUE(fresh.CreateForDevice(&drawnOnce));
    fresh.DrawDragRect(&second, thickness, nullptr, thickness);
    EXPECT_EQ(firstDifference(moved, drawnOnce), "");

    // Drawing the remaining frame again, with no previous one given, takes it away and brings back
    // the original.
    dc.DrawDragRect(&second, thickness, nullptr, thickness);
    EXPECT_EQ(firstDifference(moved, original), "");
}

TEST(InvertingDraw, aDragOutlineOnTheScreenShowsAndGoesAway)
{
    ensureApplication();
    ScreenOverlay& screen = ScreenOverlay::instance();
    // A deep copy taken before drawing, as the later comparisons need the layer's earlier pixels.
    const QImage empty = screen.image().copy();
    const CRect frame(screen.origin().x() + 50, screen.origin().y() + 40, screen.origin().x() + 250,
        screen.origin().y() + 190);
    const CRect moved = CRect(frame.left + 30, frame.top + 20, frame.right + 30, frame.bottom + 20);
    const SIZE thickness { 4, 4 };

    {
        // Show, move and erase each use a context of their own that ends before the checks. The
        // frame therefore has to survive in the shared layer, since a later context erases what an
        // earlier one drew.
        CWindowDC desktop(nullptr);
        ASSERT_NE(desktop.GetSafeHdc(), 0u);
        desktop.DrawDragRect(&frame, thickness, nullptr, thickness);
    }
    EXPECT_TRUE(screen.visible());
    EXPECT_NE(firstDifference(screen.image(), empty), "");
    {
        CWindowDC desktop(nullptr);
        desktop.DrawDragRect(&moved, thickness, &frame, thickness);
    }
    EXPECT_TRUE(screen.visible());
    {
        CWindowDC desktop(nullptr);
        desktop.DrawDragRect(&moved, thickness, nullptr, thickness);
    }
    EXPECT_EQ(firstDifference(screen.image(), empty), "");
    // Says more than the comparison above, which ignores alpha: a pixel left as opaque black would
    // pass there but keep the window visible.
    EXPECT_FALSE(screen.visible());
}

// Memory contexts and bitmaps: what the thumbnail list and the magnifier do off screen.

#include "GdiTestSupport.h"

#include "platform/afx/ui/gdi/CBitmap.h"
#include "platform/afx/ui/gdi/CBrush.h"
#include "platform/afx/ui/gdi/CPen.h"
#include "platform/afx/ui/gdi/CRgn.h"
#include "platform/gdi/MemoryDeviceContext.h"

#include <gtest/gtest.h>

using namespace lumora::afxgdi::testing;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kFace = RGB(192, 192, 192);
// Three unequal channels, so that swapped red and blue would show.
constexpr COLORREF kPicture = RGB(10, 120, 230);

// A memory context with its own filled bitmap selected. The destructor body runs before the
// members are destroyed, so the bitmap is out of the context by the time it goes.
struct MemoryContext {
    CDC dc;
    CBitmap bitmap;
    CBitmap* previous = nullptr;

    MemoryContext(int width, int height, COLORREF fill)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, width, height);
        previous = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, fill);
    }
    ~MemoryContext() { dc.SelectObject(previous); }
};

} // namespace

// The cell lands at (5, 60) in the list, so a list pixel (x, y) is cell pixel (x - 5, y - 60). The
// checks sit on both sides of the borders: (84, 119) is the cell's last pixel (79, 59), (10, 65)
// is (5, 5), the first one inside the five rings, and (74, 109) is (69, 49), the last one of the
// picture.
TEST(MemoryContext, composesACellOffScreenAndCopiesItWhole)
{
    ensureApplication();
    MemoryContext cell(80, 60, kFace);
    // A 200 × 100 picture shrunk to its 60 × 40 rectangle in the middle of the cell.
    drawDib(cell.dc, Dib::solid(200, 100, kPicture), 10, 10, 60, 40);
    CBrush black(kBlack), red(kRed);
    CBrush* rings[] = { &black, &black, &red, &black, &black };
    CRect ring(0, 0, 80, 60);
    // FrameRect() draws a frame one pixel wide and the rectangle then shrinks by one on each side,
    // so the n-th brush colours the pixels n - 1 from the edge. Red, the third, starts at (2, 2)
    // and ends at (77, 57).
    for (CBrush* brush : rings) {
        cell.dc.FrameRect(&ring, brush);
        ring.DeflateRect(1, 1);
    }

    MemoryContext list(100, 200, RGB(255, 255, 255));
    ASSERT_TRUE(list.dc.BitBlt(5, 60, 80, 60, &cell.dc, 0, 0, SRCCOPY));

    EXPECT_EQ(list.dc.GetPixel(4, 60), RGB(255, 255, 255));
    EXPECT_EQ(list.dc.GetPixel(5, 60), kBlack);
    EXPECT_EQ(list.dc.GetPixel(6, 61), kBlack);
    EXPECT_EQ(list.dc.GetPixel(7, 62), kRed);
    EXPECT_EQ(list.dc.GetPixel(84, 119), kBlack);
    EXPECT_EQ(list.dc.GetPixel(82, 117), kRed);
    EXPECT_EQ(list.dc.GetPixel(10, 65), kFace);
    EXPECT_EQ(list.dc.GetPixel(15, 70), kPicture);
    EXPECT_EQ(list.dc.GetPixel(74, 109), kPicture);
    EXPECT_EQ(list.dc.GetPixel(75, 110), kFace);
    EXPECT_EQ(list.dc.GetPixel(85, 60), RGB(255, 255, 255));
}

// Each source pixel becomes a 2 × 2 block starting at (1 + 2x, 1 + 2y): the red (0, 0) covers 1 to
// 2 both ways, and the blue (2, 1) covers columns 5 to 6 and rows 3 to 4. (7, 5) is the first
// pixel past the lower right corner and stays black.
TEST(MemoryContext, stretchesASmallCellToDoubleSize)
{
    ensureApplication();
    MemoryContext lens(3, 2, kFace);
    lens.dc.SetPixel(0, 0, kRed);
    lens.dc.SetPixel(2, 1, kPicture);
    MemoryContext window(10, 10, kBlack);
    ASSERT_TRUE(window.dc.StretchBlt(1, 1, 6, 4, &lens.dc, 0, 0, 3, 2, SRCCOPY));
    EXPECT_EQ(window.dc.GetPixel(1, 1), kRed);
    EXPECT_EQ(window.dc.GetPixel(2, 2), kRed);
    EXPECT_EQ(window.dc.GetPixel(3, 1), kFace);
    EXPECT_EQ(window.dc.GetPixel(6, 4), kPicture);
    EXPECT_EQ(window.dc.GetPixel(5, 3), kPicture);
    EXPECT_EQ(window.dc.GetPixel(7, 5), kBlack);
}

TEST(MemoryContext, restoreGivesBackPenBrushClipAndBitmap)
{
    ensureApplication();
    MemoryContext context(20, 20, RGB(255, 255, 255));
    CPen red(PS_SOLID, 1, kRed);
    CBrush blue(kPicture);
    context.dc.SelectObject(&red);
    context.dc.SelectObject(&blue);
    int level = context.dc.SaveDC();
    ASSERT_EQ(level, 1);

    CPen black(PS_SOLID, 1, kBlack);
    CBrush face(kFace);
    CBitmap other;
    other.CreateCompatibleBitmap(&context.dc, 5, 5);
    context.dc.SelectObject(&black);
    context.dc.SelectObject(&face);
    // From here the context draws into a 5 × 5 bitmap and, after the next line, through a clip of
    // one pixel; RestoreDC() has to undo both for the rectangle below to appear.
    context.dc.SelectObject(&other);
    context.dc.IntersectClipRect(0, 0, 1, 1);
    context.dc.SetBkColor(kRed);

    ASSERT_TRUE(context.dc.RestoreDC(-1));
    // Restoring used up the one saved level, so there is no last level left.
    EXPECT_FALSE(context.dc.RestoreDC(-1));
    // Covers 2 to 11 both ways, as right and bottom are exclusive. It tests four things at once:
    // red at the corners is the old pen, the inside is the old brush, and pixels such as (6, 6)
    // lie outside both the small bitmap and the one-pixel clip.
    context.dc.Rectangle(2, 2, 12, 12);
    EXPECT_EQ(context.dc.GetPixel(2, 2), kRed);
    EXPECT_EQ(context.dc.GetPixel(11, 11), kRed);
    EXPECT_EQ(context.dc.GetPixel(6, 6), kPicture);
    EXPECT_EQ(context.dc.GetBkColor(), RGB(255, 255, 255));
    // The bitmap selected after the save is free again.
    CDC elsewhere;
    elsewhere.CreateCompatibleDC(nullptr);
    EXPECT_NE(elsewhere.SelectObject(&other), nullptr);
}

TEST(MemoryContext, selectionHandsBackWhatWasThereAndRefusesSharedBitmaps)
{
    ensureApplication();
    CDC first, second;
    first.CreateCompatibleDC(nullptr);
    second.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&first, 4, 4);

    CBitmap* initial = first.SelectObject(&bitmap);
    ASSERT_NE(initial, nullptr);
    // A new memory context starts with a 1 × 1 bitmap of its own, and the first selection hands
    // that back.
    EXPECT_EQ(initial->GetSize().cx, 1);
    // A bitmap can be in one context at a time; the refusal is a null return, and the same call
    // succeeds further down once `first` has let go.
    EXPECT_EQ(second.SelectObject(&bitmap), nullptr);

    CBitmap* back = first.SelectObject(initial);
    ASSERT_NE(back, nullptr);
    // Compares handles, so the test does not depend on getting the same CBitmap object back.
    EXPECT_EQ(back->GetSafeHandle(), bitmap.GetSafeHandle());
    EXPECT_NE(second.SelectObject(&bitmap), nullptr);

    CPen pen(PS_SOLID, 1, kRed);
    CPen* stockPen = first.SelectObject(&pen);
    ASSERT_NE(stockPen, nullptr);
    EXPECT_EQ(stockPen->GetSafeHandle(), GetStockObject(BLACK_PEN));
}

// Deleting the bitmap ends its handle, but the context's state shares ownership of the pixel data,
// so drawing and reading go on until another bitmap is selected.
TEST(MemoryContext, aBitmapDeletedWhileSelectedStaysDrawable)
{
    ensureApplication();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    auto bitmap = std::make_unique<CBitmap>();
    bitmap->CreateCompatibleBitmap(&dc, 8, 8);
    HGDIOBJ handle = bitmap->GetSafeHandle();
    CBitmap* initial = dc.SelectObject(bitmap.get());
    bitmap.reset();

    EXPECT_EQ(CGdiObject::FromHandle(handle), nullptr);
    dc.FillSolidRect(0, 0, 8, 8, kRed);
    EXPECT_EQ(dc.GetPixel(7, 7), kRed);
    EXPECT_NE(dc.SelectObject(initial), nullptr);
    EXPECT_EQ(dc.GetPixel(0, 0), kBlack);
    // Back on the context's own 1 × 1 bitmap, (7, 7) lies outside the target and reads as invalid,
    // not as the red drawn before.
    EXPECT_EQ(dc.GetPixel(7, 7), CLR_INVALID);
}

// Copies between a context from platform/gdi, wrapped by FromHandle(), and one of this module, in
// both directions. The first copy turns 3 × 3 pixels of the plain one red, leaving (3, 3) alone;
// the second brings that untouched quarter over, so (4, 4) in `ours` changes from red to grey.
TEST(MemoryContext, blitsToAndFromThePlainMemoryContextsOfTheSeam)
{
    ensureApplication();
    HDC plain = lumora::gdi::createMemoryDC(6, 6, kFace);
    CDC* wrapper = CDC::FromHandle(plain);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetSafeHdc(), plain);

    MemoryContext ours(6, 6, kRed);
    ASSERT_TRUE(wrapper->BitBlt(0, 0, 3, 3, &ours.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(plain, 2, 2), kRed);
    EXPECT_EQ(GetPixel(plain, 3, 3), kFace);
    ASSERT_TRUE(ours.dc.BitBlt(3, 3, 3, 3, wrapper, 3, 3, SRCCOPY));
    EXPECT_EQ(ours.dc.GetPixel(4, 4), kFace);

    // Ends the wrapper along with the handle, so `wrapper` must not be used below this line.
    DeleteDC(plain);
    EXPECT_EQ(CDC::FromHandle(plain), nullptr);
}

TEST(MemoryContext, bitmapsComeFromBitsAndFromTheResourceTable)
{
    ensureApplication();
    // Two rows of 1-bit pixels, each padded to two bytes: 1010, 0101.
    const BYTE bits[] = { 0xA0, 0x00, 0x50, 0x00 };
    CBitmap mono;
    ASSERT_TRUE(mono.CreateBitmap(4, 2, 1, 1, bits));
    QImage image = mono.image();
    // The highest bit is the leftmost pixel and a set bit is white: 0xA0 starts 1010, so (0, 0) is
    // white and (1, 0) black, while 0x50 starts 0101 and makes (1, 1) white.
    EXPECT_EQ(colourAt(image, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(colourAt(image, 1, 0), kBlack);
    EXPECT_EQ(colourAt(image, 1, 1), RGB(255, 255, 255));
    EXPECT_FALSE(mono.CreateBitmap(0, 2, 1, 1, bits));
    EXPECT_FALSE(mono.CreateBitmap(CBitmap::kMaxSide + 1, 1, 1, 32, nullptr));

    CBitmap resource;
    // Has to fail before the registration below, so no earlier test in the process may register
    // 104.
    EXPECT_FALSE(resource.LoadBitmap(104));
    QImage caption(20, 10, QImage::Format_RGB32);
    caption.fill(qRgb(1, 2, 3));
    registerBitmapResource(104, caption);
    ASSERT_TRUE(resource.LoadBitmap(104));
    EXPECT_EQ(resource.GetSize().cx, 20);
    EXPECT_EQ(colourAt(resource.image(), 19, 9), RGB(1, 2, 3));

    setBitmapResourceLoader([](UINT id) {
        // For ids other than 110 the width is 0, which makes a null QImage; LoadBitmap() takes
        // that as "no such picture", as the check with 111 shows.
        QImage loaded(id == 110 ? 3 : 0, 2, QImage::Format_RGB32);
        loaded.fill(qRgb(4, 5, 6));
        return loaded;
    });
    CBitmap fromLoader, missing, registered;
    ASSERT_TRUE(fromLoader.LoadBitmap(110));
    EXPECT_EQ(colourAt(fromLoader.image(), 2, 1), RGB(4, 5, 6));
    EXPECT_FALSE(missing.LoadBitmap(111));
    ASSERT_TRUE(registered.LoadBitmap(104)) << "registered pictures come first";
    EXPECT_EQ(colourAt(registered.image(), 0, 0), RGB(1, 2, 3));
    // Removes the loader so that tests running later in this process do not get its pictures.
    setBitmapResourceLoader({});
}

// Targets whose pixels can be read get every raster operation exactly, pixel by pixel;
// targets that cannot be read (pixmaps, windows in their paint event) get them from Qt's
// raster engine. The two roads must agree.

#include "GdiTestSupport.h"

#include "platform/afx/ui/gdi/CBitmap.h"
#include "platform/afx/ui/gdi/CBrush.h"
#include "platform/afx/ui/gdi/internal/PainterDeviceContext.h"
#include "platform/gdi/RasterOperation.h"

#include <QPixmap>
#include <gtest/gtest.h>

using namespace lumora::afxgdi;
using namespace lumora::afxgdi::testing;

namespace {

constexpr COLORREF kPattern = RGB(0x5A, 0xC3, 0x0F);

// Blits a gradient source with operation `rop` and the pattern brush onto a copy of a
// second gradient held by `device`.
void blit(QPaintDevice* device, DWORD rop)
{
    CDC target, source;
    ASSERT_TRUE(target.CreateForDevice(device));
    ASSERT_TRUE(source.CreateCompatibleDC(nullptr));
    CBitmap pixels;
    ASSERT_TRUE(pixels.CreateFromImage(gradientImage(16, 12).mirrored(true, true)));
    CBitmap* previousBitmap = source.SelectObject(&pixels);
    CBrush brush(kPattern);
    CBrush* previousBrush = target.SelectObject(&brush);
    ASSERT_TRUE(target.BitBlt(2, 1, 16, 12, &source, 0, 0, rop));
    target.SelectObject(previousBrush);
    source.SelectObject(previousBitmap);
}

std::uint32_t rgb(COLORREF colour)
{
    return pixelOf(colour);
}

} // namespace

TEST(RasterOperationTargets, readableTargetsApplyTheOperationToEachPixel)
{
    ensureApplication();
    const QImage before = gradientImage(20, 14);
    const QImage source = gradientImage(16, 12).mirrored(true, true);
    for (DWORD rop :
        { SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, SRCERASE, NOTSRCCOPY, MERGECOPY, MERGEPAINT,
            PATPAINT, DWORD(0x00E20746) /* pattern chooses source or destination */ }) {
        SCOPED_TRACE(rop);
        QImage image = before.copy();
        blit(&image, rop);
        for (int y = 0; y < 14; ++y) {
            for (int x = 0; x < 20; ++x) {
                bool inside = x >= 2 && x < 18 && y >= 1 && y < 13;
                std::uint32_t expected = inside
                    ? lumora::gdi::applyRasterOperation(rop, rgb(kPattern),
                        rgb(colourAt(source, x - 2, y - 1)), rgb(colourAt(before, x, y)))
                    : rgb(colourAt(before, x, y));
                ASSERT_EQ(rgb(colourAt(image, x, y)), expected) << "at " << x << ", " << y;
            }
        }
    }
}

TEST(RasterOperationTargets, theCommonOperationsNeedNoReadBack)
{
    for (DWORD rop : { SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, SRCERASE, NOTSRCCOPY, NOTSRCERASE,
             MERGECOPY, MERGEPAINT, PATCOPY, PATPAINT, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS })
        EXPECT_TRUE(isSplittableRop(rop)) << std::hex << rop;
}

TEST(RasterOperationTargets, aPixmapGetsTheSameResultAsAnImage)
{
    ensureApplication();
    for (unsigned table = 0; table < 256; ++table) {
        DWORD rop = DWORD(table) << 16;
        if (!isSplittableRop(rop))
            continue;
        SCOPED_TRACE(table);
        QImage image = gradientImage(20, 14);
        QPixmap pixmap = QPixmap::fromImage(image);
        blit(&image, rop);
        blit(&pixmap, rop);
        ASSERT_EQ(
            firstDifference(pixmap.toImage().convertToFormat(QImage::Format_RGB32), image), "");
    }
}

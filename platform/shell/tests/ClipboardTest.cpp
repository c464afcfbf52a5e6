// "Copy the picture" reaches the desktop clipboard once this library is loaded.

#include "ShellTestSupport.h"

#include "platform/gdi/PictureClipboard.h"
#include "platform/shell/DesktopClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::shell::testing;

namespace {

// Pixels are 0xAARRGGBB values, row by row from the top. Their number is not checked against width
// × height here, so a test can build a picture that does not fit its size. The two resolutions
// differ so that swapped axes would show.
gdi::ClipboardPicture picture(std::vector<std::uint32_t> pixels, int width, int height)
{
    gdi::ClipboardPicture result;
    result.width = width;
    result.height = height;
    result.pixels = std::move(pixels);
    result.xDpi = 300;
    result.yDpi = 150;
    return result;
}

} // namespace

TEST(DesktopClipboard, aCopiedPictureComesBackFromTheClipboard)
{
    ensureApplication();
    auto copied
        = picture({ 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080 }, 3, 2);
    auto status = gdi::putPictureOnClipboard(copied);
    ASSERT_TRUE(status) << status.error().message;

    QImage pasted = QApplication::clipboard()->image();
    ASSERT_EQ(pasted.size(), QSize(3, 2));
    // The expected pixel is found by row: (1, 1) is compared with element 1 * 3 + 1 = 4, the black
    // one.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pasted.pixel(x, y), copied.pixels[std::size_t(y * 3 + x)]) << x << ", " << y;
    // QImage keeps whole dots per metre, so 150 dpi (5905.5) cannot come back exactly; the
    // tolerance of 1 takes up the rounding.
    EXPECT_NEAR(pasted.dotsPerMeterX() / 39.37, 300, 1);
    EXPECT_NEAR(pasted.dotsPerMeterY() / 39.37, 150, 1);
    EXPECT_FALSE(pasted.hasAlphaChannel());
}

TEST(DesktopClipboard, keepsTransparencyAndRefusesPixelsThatDoNotFitTheSize)
{
    ensureApplication();
    auto translucent = picture({ 0x80FF0000, 0x00000000 }, 2, 1);
    ASSERT_TRUE(gdi::putPictureOnClipboard(translucent));
    QImage pasted = QApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(pasted.pixel(0, 0)), 0x80);
    EXPECT_EQ(qAlpha(pasted.pixel(1, 0)), 0);

    // One pixel cannot fill 2 × 2. The 0 × 0 picture does match its pixel count, yet is refused
    // for being empty.
    EXPECT_FALSE(gdi::putPictureOnClipboard(picture({ 0xFF000000 }, 2, 2)));
    EXPECT_FALSE(gdi::putPictureOnClipboard(picture({}, 0, 0)));
}

TEST(DesktopClipboard, aProgramWithoutADesktopIsToldSo)
{
    // No application in this test process.
    auto status = gdi::putPictureOnClipboard(picture({ 0xFF000000 }, 1, 1));
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().message.find("clipboard"), std::string::npos);
}

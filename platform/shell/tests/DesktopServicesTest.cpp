// What loading this library sets up for the rest of the program.

#include "ShellTestSupport.h"

#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/gdi/CBitmap.h"

#include <gtest/gtest.h>

TEST(DesktopServices, bitmapsOfTheFrameworksResourceTableLoad)
{
    lumora::shell::testing::ensureApplication();
    // A 2 × 1 picture: one red and one blue pixel.
    lumora::afx::registerBitmap(
        104, lumora::afx::imageXpm({ "2 1 2 1", "r c #FF0000", "b c #0000FF", "rb" }));
    CBitmap caption;
    ASSERT_TRUE(caption.LoadBitmap(104));
    QImage image = caption.image();
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 255));
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(105));
}

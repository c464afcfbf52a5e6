// resize(): the exact size asked for, flat colours stay flat, fine detail averages out
// instead of aliasing, and transparent pixels lend no colour to their neighbours.

#include "platform/imaging/codecs/ImageCodecs.h"
#include "platform/imaging/codecs/tests/TestPictures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

namespace lumora::imaging {
namespace {

using testing::gradientPicture;
using testing::stripedPicture;

int channel(std::uint32_t p, int shift)
{
    return int((p >> shift) & 255);
}

struct SizeCase {
    const char* name;
    int fromWidth, fromHeight, toWidth, toHeight;
};

const SizeCase kSizes[] = {
    { "thumbnailOfLarge", 1200, 900, 80, 60 },
    { "thumbnailOfSmall", 30, 20, 30, 20 },
    { "stretchWide", 30, 20, 80, 60 },
    { "shrinkOneSideGrowTheOther", 400, 10, 80, 60 },
    { "toOnePixel", 7, 3, 1, 1 },
    { "fromOnePixel", 1, 1, 5, 4 },
    { "slightShrink", 100, 100, 97, 99 },
};

class ResizeSize : public ::testing::TestWithParam<SizeCase> { };

TEST_P(ResizeSize, givesExactlyTheSizeAndKeepsFlatColourFlat)
{
    const SizeCase c = GetParam();
    const Image flat = stripedPicture(c.fromWidth, c.fromHeight, { 0xFF3366CCu });
    Result<Image> result = resize(flat, c.toWidth, c.toHeight);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->width, c.toWidth);
    EXPECT_EQ(result->height, c.toHeight);
    ASSERT_EQ(result->pixels.size(), std::size_t(c.toWidth) * c.toHeight);
    for (std::uint32_t p : result->pixels) {
        ASSERT_EQ(p >> 24, 255u);
        ASSERT_NEAR(channel(p, 16), 0x33, 1);
        ASSERT_NEAR(channel(p, 8), 0x66, 1);
        ASSERT_NEAR(channel(p, 0), 0xCC, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Resampler, ResizeSize, ::testing::ValuesIn(kSizes),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Resampler, averagesFineDetailInsteadOfAliasing)
{
    // One-pixel black and white columns: any shrink must come out mid grey everywhere.
    for (int target : { 7, 40, 100 }) {
        SCOPED_TRACE(target);
        Result<Image> result
            = resize(stripedPicture(1000, 50, { 0xFF000000u, 0xFFFFFFFFu }), target, 10);
        ASSERT_TRUE(result);
        for (std::uint32_t p : result->pixels)
            ASSERT_NEAR(channel(p, 8), 128, 8);
    }
}

TEST(Resampler, transparentPixelsLendNoColour)
{
    // Opaque red beside fully transparent pixels that hold green.
    for (int width : { 3, 80 }) {
        SCOPED_TRACE(width);
        Result<Image> result
            = resize(stripedPicture(200, 40, { 0xFFFF0000u, 0x0000FF00u }), width, 8);
        ASSERT_TRUE(result);
        for (std::uint32_t p : result->pixels) {
            // Lanczos rings a little on a pattern this fine; the colour must not.
            ASSERT_NEAR(int(p >> 24), 128, 32);
            ASSERT_GT(channel(p, 16), 245);
            ASSERT_LT(channel(p, 8), 10);
        }
    }
}

TEST(Resampler, keepsTheSourceHeaderAndTheGradientsDirection)
{
    Image picture = gradientPicture(300, 200);
    picture.source.format = ImageFormat::Png;
    picture.source.xDpi = 72;
    Result<Image> result = resize(picture, 30, 20);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->source.format, ImageFormat::Png);
    EXPECT_EQ(result->source.xDpi, 72);
    // Red grows to the right, green downwards.
    EXPECT_LT(channel(result->pixel(2, 10), 16), channel(result->pixel(27, 10), 16));
    EXPECT_LT(channel(result->pixel(15, 2), 8), channel(result->pixel(15, 17), 8));
}

TEST(Resampler, refusesSizesThatAreNoSizeOrBeyondTheLimit)
{
    const Image picture = gradientPicture(4, 4);
    EXPECT_EQ(resize(picture, 0, 10).error().code, EINVAL);
    EXPECT_EQ(resize(picture, 10, -1).error().code, EINVAL);
    EXPECT_EQ(resize(Image {}, 10, 10).error().code, EINVAL);
    EXPECT_EQ(resize(picture, 60000, 60000).error().code, EFBIG);
    EXPECT_EQ(resize(picture, 100, 100, 9999).error().code, EFBIG);
}

} // namespace
} // namespace lumora::imaging

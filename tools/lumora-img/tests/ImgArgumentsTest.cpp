/*
 * Checks the argument helpers of lumora-img as plain functions, without the component or any
 * picture file. Each test runs a table of inputs through one helper and names the row in a trace,
 * so a failure points to its input. Between them the tables cover format names, number ranges, box
 * fitting and the choice of thumbnail format.
 */
#include "tools/lumora-img/ImgArguments.h"

#include <gtest/gtest.h>

using namespace lumora::img;

TEST(ImgArguments, formatsByNameOrCode)
{
    struct Case {
        const char* text;
        LONG format; // 0: refused
    };
    // Names match in any case, and codes must be whole numbers from the known set: "4" lies
    // between valid codes but is refused, and "2x" fails for its trailing letter.
    const Case cases[] = {
        { "jpg", 1 },
        { "JPEG", 1 },
        { "png", 2 },
        { "Tif", 3 },
        { "tiff", 3 },
        { "bmp", 6 },
        { "gif", 11 },
        { "1", 1 },
        { "10", 10 },
        { "11", 11 },
        { "4", 0 },
        { "0", 0 },
        { "webp", 0 },
        { "", 0 },
        { "2x", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto format = parseFormat(c.text);
        EXPECT_EQ(format.ok(), c.format != 0);
        // The value may be read only from a successful result.
        if (format.ok()) {
            EXPECT_EQ(*format, c.format);
        }
    }
}

TEST(ImgArguments, positiveNumbersWithinTheirRange)
{
    EXPECT_EQ(*parsePositive("80", 100, "W"), 80);
    EXPECT_EQ(*parsePositive("100", 100, "W"), 100);
    // Covers both sides of the range 1 to 100, a letter O in place of a zero, empty text, and a
    // number too large for 32 bits.
    for (const char* bad : { "0", "-3", "101", "8O", "", "99999999999999" }) {
        SCOPED_TRACE(bad);
        auto parsed = parsePositive(bad, 100, "W");
        ASSERT_FALSE(parsed.ok());
        EXPECT_NE(parsed.error().message.find("W"), std::string::npos);
    }
}

TEST(ImgArguments, fitInsideKeepsProportionsAndNeverEnlarges)
{
    struct Case {
        const char* name;
        PictureSize picture, box, expected;
    };
    // The tighter side sets the scale: 200 x 100 in 80 x 60 allows 0.4 by width and 0.6 by height,
    // so 0.4 gives 80 x 40. For 90 x 10 the height is 8.9, rounded to 9. For 10000 x 1 it would
    // round to 0 and is held at 1.
    const Case cases[] = {
        { "wide", { 200, 100 }, { 80, 60 }, { 80, 40 } },
        { "tall", { 100, 200 }, { 80, 60 }, { 30, 60 } },
        { "same proportions", { 800, 600 }, { 80, 60 }, { 80, 60 } },
        { "already fits", { 30, 20 }, { 80, 60 }, { 30, 20 } },
        { "one side too long", { 90, 10 }, { 80, 60 }, { 80, 9 } },
        { "thin line stays visible", { 10000, 1 }, { 80, 60 }, { 80, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureSize fitted = fitInside(c.picture, c.box);
        EXPECT_EQ(fitted.width, c.expected.width);
        EXPECT_EQ(fitted.height, c.expected.height);
    }
}

TEST(ImgArguments, thumbnailFormFollowsTheFileName)
{
    struct Case {
        const char* path;
        LONG sourceBits;
        LONG format, bits;
    };
    // JPEG gets 24 bits even from an 8-bit source and GIF gets 8. PNG keeps room for 32 when the
    // source has 32 or more, and otherwise takes 24. A missing or unknown extension gives PNG.
    const Case cases[] = {
        { "a.jpg", 24, 1, 24 },
        { "a.JPEG", 8, 1, 24 },
        { "a.tiff", 24, 3, 24 },
        { "a.bmp", 32, 6, 24 },
        { "a.gif", 24, 11, 8 },
        { "a.png", 24, 2, 24 },
        { "a.png", 32, 2, 32 },
        { "a", 64, 2, 32 },
        { "a.webp", 8, 2, 24 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OutputForm form = thumbnailForm(c.path, c.sourceBits);
        EXPECT_EQ(form.format, c.format);
        EXPECT_EQ(form.bitsPerPixel, c.bits);
    }
}

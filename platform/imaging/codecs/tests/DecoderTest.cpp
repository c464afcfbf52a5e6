// The readers against files made by the format libraries themselves: pages and frames,
// every PNG colour type, JPEG scaling, greyscale and CMYK, resolution in every unit.

#include "platform/imaging/codecs/ImageCodecs.h"
#include "platform/imaging/codecs/tests/TestPictures.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

namespace lumora::imaging {
namespace {

using testing::ByteVector;
using testing::gradientPicture;

// Reads files put together by the format libraries or by hand, so the readers are tested on
// features our own writers do not produce: several pages, interlacing, progressive and CMYK JPEG,
// 16-bit PNG. Most tests take bytes from a helper, pass them to readHeader or decode, and compare
// sizes, depth, resolution and chosen pixels. The last test reads long headers from a file and
// from memory and expects the same page count. view passes bytes on without copying, so they must
// outlive the call; a temporary does, as it lives to the end of the statement.
std::span<const std::uint8_t> view(const ByteVector& bytes)
{
    return bytes;
}

// Shifts 16, 8 and 0 pick red, green and blue from 0xAARRGGBB. The result is a signed int so that
// tests can add margins to it without wrapping at 255.
int channel(std::uint32_t p, int shift)
{
    return int((p >> shift) & 255);
}

TEST(TiffDecoder, countsPagesAndShowsTheFirst)
{
    const ByteVector file = testing::multiPageTiff(3, 9, 7);
    const auto path = lumora::testing::sandboxDir() / "pages.tif";
    testing::writeBytes(path, file);
    Result<ImageHeader> header = readHeader(path);
    ASSERT_TRUE(header) << header.error().message;
    // Page count comes from the whole file, while size and pixels are those of the first page. The
    // decoded image must carry the same count in its source.
    EXPECT_EQ(header->pageCount, 3);
    EXPECT_EQ(header->width, 9);
    EXPECT_EQ(header->bitsPerPixel, 24);

    Result<Image> image = decode(path);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 9);
    EXPECT_EQ(image->height, 7);
    EXPECT_EQ(image->pixel(4, 3), 0xFF0000FFu);
    EXPECT_EQ(image->source.pageCount, 3);
}

TEST(TiffDecoder, readsResolutionInItsUnit)
{
    // Centimetres are multiplied by 2.54 and rounded: 118.11 gives 299.9994 and 47.244 gives
    // 119.99976, so cutting off the fraction would yield 299 and 119. Without a unit the two
    // numbers express only a ratio, so 300 is ignored and 96 reported.
    struct Case {
        const char* name;
        float x, y;
        int unit;
        int xDpi, yDpi;
    } cases[] = {
        { "inches", 300, 200, RESUNIT_INCH, 300, 200 },
        { "centimetres", 118.11f, 47.244f, RESUNIT_CENTIMETER, 300, 120 },
        { "noUnit", 300, 300, RESUNIT_NONE, 96, 96 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<ImageHeader> header
            = readHeader(view(testing::tiffWithResolution(c.x, c.y, c.unit)));
        ASSERT_TRUE(header) << header.error().message;
        EXPECT_EQ(header->xDpi, c.xDpi);
        EXPECT_EQ(header->yDpi, c.yDpi);
        EXPECT_EQ(header->bitsPerPixel, 8);
    }
}

TEST(GifDecoder, countsFramesAndShowsTheFirstOnItsScreen)
{
    const ByteVector file = testing::multiFrameGif(4, 5, 4);
    Result<ImageHeader> header = readHeader(view(file));
    ASSERT_TRUE(header) << header.error().message;
    EXPECT_EQ(header->pageCount, 4);
    // The depth follows from the colour table: four entries need 2 bits.
    EXPECT_EQ(header->bitsPerPixel, 2);
    EXPECT_EQ(header->width, 5);

    Result<Image> image = decode(view(file));
    ASSERT_TRUE(image) << image.error().message;
    ASSERT_EQ(image->width, 5);
    ASSERT_EQ(image->height, 4);
    // The 2 x 2 red square at (1, 1); the rest of the screen is transparent.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            // True for x and y of 1 or 2, four pixels in all. Outside them only alpha is checked,
            // since the colour of a fully transparent pixel has no meaning.
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ(image->pixel(x, y) >> 24, inside ? 255u : 0u) << x << "," << y;
            if (inside) {
                EXPECT_EQ(image->pixel(x, y), 0xFFFF0000u);
            }
        }
    }
}

TEST(GifDecoder, aFileWithoutItsEndMarkerStillCountsItsWholeFrames)
{
    ByteVector file = testing::multiFrameGif(2, 5, 4);
    // 0x3B is the GIF trailer. Checking it first makes sure that pop_back removes just the end
    // marker and leaves the last frame whole.
    ASSERT_EQ(file.back(), 0x3B);
    file.pop_back();
    const auto path = lumora::testing::sandboxDir() / "unended.gif";
    testing::writeBytes(path, file);
    Result<ImageHeader> header = readHeader(path);
    ASSERT_TRUE(header) << header.error().message;
    EXPECT_EQ(header->pageCount, 2);
    EXPECT_TRUE(decode(path));
}

TEST(GifDecoder, putsInterlacedRowsInTheirPlaces)
{
    Result<Image> image = decode(view(testing::interlacedGif(13)));
    ASSERT_TRUE(image) << image.error().message;
    const std::uint32_t colours[] = { 0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu };
    // An interlaced GIF stores rows 0 and 8, then 4 and 12, then 2, 6 and 10, then the odd ones.
    // Row y must show colour y % 4. Were rows left in stored order, the second one, row 8, would
    // put black on row 1, where red belongs. Thirteen rows give each pass at least two.
    for (int y = 0; y < 13; ++y)
        EXPECT_EQ(image->pixel(0, y), colours[y % 4]) << "row " << y;
}

TEST(JpegDecoder, readsProgressiveFilesWholeAndScaled)
{
    const ByteVector file = testing::progressiveJpeg(120, 90);
    Result<Image> whole = decode(view(file));
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(whole->width, 120);
    // The gradient survives: red grows to the right.
    EXPECT_LT(channel(whole->pixel(5, 45), 16) + 100, channel(whole->pixel(114, 45), 16));
    // A quarter of 120 x 90 is 30 x 22.5, and the half row rounds up to 23. An eighth would be 15
    // pixels wide, less than the hint asks for.
    Result<Image> scaled = decode(view(file), {}, SizeHint { 30, 20 });
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width, 30);
    EXPECT_EQ(scaled->height, 23);
}

TEST(JpegDecoder, scalesDownNoFurtherThanTheHint)
{
    Result<ByteVector> file = encode(gradientPicture(800, 600), ImageFormat::Jpeg, 24);
    ASSERT_TRUE(file);
    // The reader scales by 1, 1/2, 1/4 or 1/8 and takes the smallest result that still covers the
    // hint. For 80 x 60 an eighth is enough, 100 x 75. For a width of 201 a quarter gives 200, one
    // too few, so a half is used. A hint of 0 sets no limit on that side, and no hint enlarges the
    // picture.
    struct Case {
        const char* name;
        std::optional<SizeHint> hint;
        int width, height;
    } cases[] = {
        { "noHint", std::nullopt, 800, 600 },
        { "thumbnail", SizeHint { 80, 60 }, 100, 75 },
        { "quarter", SizeHint { 200, 150 }, 200, 150 },
        { "justOverAQuarter", SizeHint { 201, 100 }, 400, 300 },
        { "largerThanThePicture", SizeHint { 1000, 1000 }, 800, 600 },
        { "widthOnly", SizeHint { 101, 0 }, 200, 150 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<Image> image = decode(view(*file), {}, c.hint);
        ASSERT_TRUE(image) << image.error().message;
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        // The source keeps the size stored in the file, so a caller can tell that it holds a
        // reduced picture.
        EXPECT_EQ(image->source.width, 800);
        EXPECT_EQ(image->source.height, 600);
    }
}

TEST(JpegDecoder, readsGreyscaleAsGrey)
{
    Result<ByteVector> file = encode(gradientPicture(16, 16), ImageFormat::Jpeg, 8);
    ASSERT_TRUE(file);
    Result<Image> image = decode(view(*file));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->source.bitsPerPixel, 8);
    // Grey means three equal channels and full alpha. The checks are fatal so that a wrong
    // conversion does not report all 256 pixels.
    for (std::uint32_t p : image->pixels) {
        ASSERT_EQ(channel(p, 16), channel(p, 8));
        ASSERT_EQ(channel(p, 8), channel(p, 0));
        ASSERT_EQ(p >> 24, 255u);
    }
}

TEST(JpegDecoder, readsAdobeCmykWithItsInvertedInk)
{
    // Full magenta and yellow ink, no cyan or black: red.
    const ByteVector file = testing::adobeCmykJpeg(16, 16, 0, 255, 255, 0);
    // Adobe files store ink inverted, with 255 for none. Read without turning that round, black
    // would count as full ink and red would drop to 0 instead of staying above 240.
    Result<Image> image = decode(view(file));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->source.bitsPerPixel, 32);
    const std::uint32_t p = image->pixel(8, 8);
    EXPECT_GT(channel(p, 16), 240);
    EXPECT_LT(channel(p, 8), 15);
    EXPECT_LT(channel(p, 0), 15);
}

// Replaces the JFIF segment of our JPEG by one without density and an EXIF block.
ByteVector jpegWithExifResolution(std::uint32_t x, std::uint32_t y, std::uint16_t unit)
{
    ByteVector jpeg = *encode(gradientPicture(8, 8), ImageFormat::Jpeg, 24);
    // Bytes 0 to 3 are the start marker and the segment's own marker. The big-endian length at
    // byte 4 counts itself, so the next segment begins at 4 + length. This relies on the writer
    // placing JFIF first.
    const std::size_t jfifLength = std::size_t(jpeg[4]) << 8 | jpeg[5];
    ByteVector rest(jpeg.begin() + 4 + std::ptrdiff_t(jfifLength), jpeg.end());
    // A big-endian TIFF header: 42, the directory at offset 8, and its entry count of 3.
    // Everything added after it must therefore be written high byte first.
    ByteVector tiff = { 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 3 };
    // Writes one 12-byte directory entry: tag, type, a count of 1, and a value or the offset of
    // one.
    auto entry = [&tiff](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        for (std::uint32_t v : { std::uint32_t(tag), std::uint32_t(type) }) {
            tiff.push_back(std::uint8_t(v >> 8));
            tiff.push_back(std::uint8_t(v));
        }
        for (std::uint32_t v : { 1u, value }) {
            for (int shift : { 24, 16, 8, 0 })
                tiff.push_back(std::uint8_t(v >> shift));
        }
    };
    // A rational takes 8 bytes and does not fit in the entry, so the entry holds its offset: 8 + 2
    // + 3 * 12 + 4 = 50 for x, and 8 more for y. Adding an entry moves both by 12.
    entry(0x011A, 5, 50); // XResolution at 50
    entry(0x011B, 5, 58); // YResolution at 58
    entry(0x0128, 3, std::uint32_t(unit) << 16); // a SHORT sits in the first two bytes
    // The leading 0 says that no further directory follows. After it come the two rationals, x
    // over 1 and y over 1, exactly at offsets 50 and 58.
    for (std::uint32_t v : { 0u, x, 1u, y, 1u }) {
        for (int shift : { 24, 16, 8, 0 })
            tiff.push_back(std::uint8_t(v >> shift));
    }
    ByteVector out = { 0xFF, 0xD8, 0xFF, 0xE1 };
    // The length field counts its own 2 bytes, the 6 of the Exif mark and the block itself: 2 + 6
    // + 66 = 74.
    const std::size_t length = 2 + 6 + tiff.size();
    out.push_back(std::uint8_t(length >> 8));
    out.push_back(std::uint8_t(length));
    for (char c : { 'E', 'x', 'i', 'f', '\0', '\0' })
        out.push_back(std::uint8_t(c));
    out.insert(out.end(), tiff.begin(), tiff.end());
    // The remainder starts at the marker after the old JFIF segment, so the start marker is not
    // repeated.
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

TEST(JpegDecoder, readsResolutionFromExifWhenThereIsNoJfifDensity)
{
    Result<ImageHeader> inches = readHeader(view(jpegWithExifResolution(240, 180, 2)));
    ASSERT_TRUE(inches) << inches.error().message;
    EXPECT_EQ(inches->xDpi, 240);
    EXPECT_EQ(inches->yDpi, 180);
    // Unit 3 is centimetres: 100 * 2.54 = 254. Unit 2 above is inches and passes through
    // unchanged.
    Result<ImageHeader> centimetres = readHeader(view(jpegWithExifResolution(100, 100, 3)));
    ASSERT_TRUE(centimetres);
    EXPECT_EQ(centimetres->xDpi, 254);
    // Decoding the whole file shows that the spliced segment left the picture data readable and
    // not just the header.
    EXPECT_TRUE(decode(view(jpegWithExifResolution(240, 180, 2))));
}

struct PngCase {
    const char* name;
    testing::PngRecipe recipe;
    // Bits per pixel in the file over all channels, not per channel: 16-bit RGB is 48, and 8-bit
    // grey with alpha is 16.
    int bitsPerPixel;
    // Expected result at 8 bits per channel, whatever depth the file has.
    std::vector<std::uint32_t> pixels;
};

std::vector<std::uint8_t> repeat(std::initializer_list<std::uint8_t> bytes, int times)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), bytes);
    return out;
}

TEST(PngDecoder, readsEveryColourTypeAndDepth)
{
    using S = testing::PngRecipe;
    // Small samples must spread over the full range: the 2-bit values 0, 1, 2, 3 become 00, 55,
    // AA, FF, each a multiple of 85. Packed pixels start at the high end of the byte, so 0x10 with
    // a 4-bit palette is index 1 and then index 0. In paletteWithAlpha only the first entry is
    // given an alpha, and the second must come out opaque. The interlaced case needs 9 * 9 = 81
    // equal pixels.
    const PngCase cases[] = {
        { "grey1", S { 4, 1, PNG_COLOR_TYPE_GRAY, 1, false, { 0b10100000 } }, 1,
            { 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000 } },
        { "grey2", S { 4, 1, PNG_COLOR_TYPE_GRAY, 2, false, { 0b00011011 } }, 2,
            { 0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF } },
        { "grey4", S { 2, 1, PNG_COLOR_TYPE_GRAY, 4, false, { 0xF0 } }, 4,
            { 0xFFFFFFFF, 0xFF000000 } },
        { "grey16", S { 1, 1, PNG_COLOR_TYPE_GRAY, 16, false, { 0xFF, 0xFF } }, 16,
            { 0xFFFFFFFF } },
        { "greyTransparent", S { 2, 1, PNG_COLOR_TYPE_GRAY, 8, false, { 0, 255 }, {}, {}, 0 }, 8,
            { 0x00000000, 0xFFFFFFFF } },
        { "greyAlpha8", S { 1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, { 255, 0 } }, 16,
            { 0x00000000 } },
        { "rgb16", S { 1, 1, PNG_COLOR_TYPE_RGB, 16, false, { 0xFF, 0xFF, 0, 0, 0, 0 } }, 48,
            { 0xFFFF0000 } },
        { "rgba16",
            S { 1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, { 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF } },
            64, { 0xFF00FF00 } },
        { "paletteWithAlpha",
            S { 2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, { 0, 1 }, { 255, 0, 0, 0, 0, 255 }, { 0 } },
            8, { 0x00000000, 0xFF0000FF } },
        { "palette4", S { 2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, { 0x10 }, { 1, 2, 3, 4, 5, 6 } },
            4, { 0xFF040506, 0xFF010203 } },
        { "interlaced", S { 9, 9, PNG_COLOR_TYPE_RGB, 8, true, repeat({ 10, 20, 30 }, 81) }, 24,
            std::vector<std::uint32_t>(81, 0xFF0A141E) },
    };
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ByteVector file = testing::pngFrom(c.recipe);
        ASSERT_FALSE(file.empty());
        Result<ImageHeader> header = readHeader(view(file));
        ASSERT_TRUE(header) << header.error().message;
        EXPECT_EQ(header->bitsPerPixel, c.bitsPerPixel);
        Result<Image> image = decode(view(file));
        ASSERT_TRUE(image) << image.error().message;
        // Must hold before the loop, which indexes both lists by the expected size.
        ASSERT_EQ(image->pixels.size(), c.pixels.size());
        for (std::size_t i = 0; i < c.pixels.size(); ++i) {
            // A fully transparent pixel's colour is not part of the picture.
            const std::uint32_t got = image->pixels[i];
            const std::uint32_t want = c.pixels[i];
            if ((want >> 24) == 0) {
                EXPECT_EQ(got >> 24, 0u) << i;
            } else {
                EXPECT_EQ(got, want) << std::hex << i << ": " << got;
            }
        }
    }
}

} // namespace
} // namespace lumora::imaging

namespace lumora::imaging {
namespace {

// Headers read from a file start with its first bytes and read on only when those run
// out; a file whose header reaches past them must read as it does from memory.
TEST(FileHeaders, readOnWhenTheHeaderLiesPastTheFirstBytes)
{
    ByteVector gif = testing::multiFrameGif(3, 5, 4);
    // 0x21 0xFE opens a GIF comment. Its data comes in blocks of at most 255 bytes, each behind a
    // length byte, and a zero length ends it. 400 blocks make 400 * 256 = 102400 bytes.
    ByteVector comment = { 0x21, 0xFE };
    for (int block = 0; block < 400; ++block) {
        comment.push_back(255);
        comment.insert(comment.end(), 255, 'c');
    }
    comment.push_back(0);
    // Offset 25 is past the 6-byte signature, the 7-byte screen description and four colours of 3
    // bytes. All three frames now lie behind the comment, so counting them requires reading past
    // it.
    gif.insert(gif.begin() + 13 + 12, comment.begin(), comment.end()); // after the colour table

    Image picture = gradientPicture(6, 6);
    picture.source.xDpi = 200;
    picture.source.yDpi = 200;
    ByteVector png = *encode(picture, ImageFormat::Png, 24);
    // The length is big-endian, 0x000186A0 = 100000, and covers only the data, not the chunk's
    // name or CRC.
    ByteVector text = { 0, 1, 0x86, 0xA0, 't', 'E', 'X', 't' }; // 100000 bytes of text
    text.insert(text.end(), 100000, 'x');
    text.insert(text.end(), { 0, 0, 0, 0 }); // its CRC is not looked at for a header
    // Offset 33 is the 8-byte signature plus the 25-byte header chunk. The resolution chunk must
    // come after that one, so it is pushed more than 100000 bytes into the file.
    png.insert(png.begin() + 33, text.begin(), text.end()); // after the header chunk

    struct Case {
        const char* name;
        ByteVector file;
        int pageCount, xDpi;
    } cases[] = { { "gifFramesAfterALongComment", gif, 3, 96 },
        { "pngResolutionAfterALongChunk", png, 1, 200 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the test itself: a file short enough to fit into the first bytes read would pass
        // without any reading on.
        ASSERT_GT(c.file.size(), std::size_t(70000));
        // The case name doubles as the file name and has no extension, so it must stay valid and
        // unique as one.
        const auto path = lumora::testing::sandboxDir() / c.name;
        testing::writeBytes(path, c.file);
        Result<ImageHeader> fromFile = readHeader(path);
        ASSERT_TRUE(fromFile) << fromFile.error().message;
        EXPECT_EQ(fromFile->pageCount, c.pageCount);
        EXPECT_EQ(fromFile->xDpi, c.xDpi);
        // The same bytes from memory are there at once, so this result serves as the reference for
        // the file reader's page count.
        Result<ImageHeader> fromMemory = readHeader(view(c.file));
        ASSERT_TRUE(fromMemory);
        EXPECT_EQ(fromMemory->pageCount, fromFile->pageCount);
    }
}

} // namespace
} // namespace lumora::imaging

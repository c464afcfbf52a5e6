// Our own BMP reader against hand-made files: every header form, depth and coding it
// claims to read, and one readable refusal per way a header can be wrong.

#include "platform/imaging/codecs/ImageCodecs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace lumora::imaging {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds small BMP files byte by byte and checks what the reader makes of them: pixels, header
// values or an error code. A test fills a BmpFixture, bmpFile lays it out as headers, masks,
// palette and pixel bytes through the little-endian writers put16 and put32, and decoded reads the
// result back. Expected pixels are 0xAARRGGBB values, top row first, whatever order the file
// stores them in. Tests of refusals call decode themselves, since they need the error that decoded
// turns into a test failure.
void put16(Bytes& b, std::uint32_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void put32(Bytes& b, std::uint32_t v)
{
    // Low half first. put16 keeps only the low 16 bits of what it is given, so v needs no mask:
    // 0x00FF8040 becomes 40 80 FF 00.
    put16(b, v);
    put16(b, v >> 16);
}

// A BMP with a BITMAPINFOHEADER (or a longer header when masks are given in it).
struct BmpFixture {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    // Written with put32, so an entry lands in the file as blue, green, red, zero.
    std::vector<std::uint32_t> palette; // 0x00RRGGBB
    std::vector<std::uint32_t> masks; // after a 40-byte header, or inside a V5 header
    bool masksInV5Header = false;
    std::uint32_t pixelsPerMetre = 0;
    // Copied to the file as they stand. The test must supply each row's padding to a multiple of 4
    // bytes, and the bottom row first unless height is negative.
    Bytes pixels;
};

Bytes bmpFile(const BmpFixture& f)
{
    const std::uint32_t headerSize = f.masksInV5Header ? 124 : 40;
    const std::uint32_t masksAfter = f.masksInV5Header ? 0 : std::uint32_t(f.masks.size() * 4);
    // Everything in front of the pixels counts here. Three masks after a 40-byte header give 14 +
    // 40 + 12 = 66; a V5 header already holds its masks, so it gives 14 + 124 = 138.
    const std::uint32_t offset = 14 + headerSize + masksAfter + std::uint32_t(f.palette.size() * 4);
    Bytes b = { 'B', 'M' };
    put32(b, offset + std::uint32_t(f.pixels.size())); // file size
    put32(b, 0); // reserved
    put32(b, offset); // where the pixels start
    put32(b, headerSize);
    // The cast keeps the two's complement bits, so a fixture can carry a negative size: -2 is
    // written as FE FF FF FF.
    put32(b, std::uint32_t(f.width));
    put32(b, std::uint32_t(f.height)); // negative: top down
    put16(b, 1); // planes
    put16(b, f.bits);
    put32(b, f.compression);
    put32(b, std::uint32_t(f.pixels.size()));
    put32(b, f.pixelsPerMetre);
    put32(b, f.pixelsPerMetre);
    put32(b, std::uint32_t(f.palette.size())); // colours used
    put32(b, 0); // colours important
    if (f.masksInV5Header) {
        // All four mask fields are written, with 0 for those the fixture leaves out, because their
        // places in the header are fixed.
        for (std::size_t i = 0; i < 4; ++i)
            put32(b, i < f.masks.size() ? f.masks[i] : 0);
        // The masks end at byte 70. Zeros fill the rest of the header up to byte 138, where offset
        // says the next part begins.
        b.resize(14 + headerSize, 0);
    } else {
        for (std::uint32_t mask : f.masks)
            put32(b, mask);
    }
    for (std::uint32_t colour : f.palette)
        put32(b, colour);
    b.insert(b.end(), f.pixels.begin(), f.pixels.end());
    return b;
}

// A failed read is recorded with its message and an empty Image is returned, so the calling test
// carries on and its own comparisons fail too instead of reading a missing value.
Image decoded(const Bytes& file)
{
    Result<Image> image = decode(std::span<const std::uint8_t>(file));
    EXPECT_TRUE(image) << (image ? "" : image.error().message);
    return image ? *image : Image {};
}

const std::vector<std::uint32_t> kFourColours = { 0x000000, 0xFF0000, 0x00FF00, 0x0000FF };
// Palette entries carry no alpha, so the colours expected back have 0xFF put in front.
constexpr std::uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00,
                        kBlue = 0xFF0000FF;

TEST(BmpCodec, readsRunLength8WithRunsLiteralsAndRowEnds)
{
    BmpFixture f { .width = 4, .height = 2, .bits = 8, .compression = 1, .palette = kFourColours };
    f.pixels = {
        0x04, 0x01, // bottom row: four of index 1
        0x00, 0x00, // end of row
        0x00, 0x03, 0x00, 0x01, 0x02, 0x00, // three literal indices, padded to even
        0x01, 0x02, // one of index 2
        0x00, 0x01, // end of picture
    };
    const Image image = decoded(bmpFile(f));
    ASSERT_EQ(image.width, 4);
    // The row coded first is the bottom one, so it is expected last. The top row is the literals
    // 0, 1, 2 followed by the single run of index 2.
    EXPECT_EQ(image.pixels,
        (std::vector<std::uint32_t> { kBlack, kRed, kGreen, kGreen, //
            kRed, kRed, kRed, kRed }));
    // This is the depth of the file, not of the decoded pixels, which are 32 bits wide at every
    // depth.
    EXPECT_EQ(image.source.bitsPerPixel, 8);
}

TEST(BmpCodec, readsRunLength4WithNibblesAndDeltas)
{
    BmpFixture f { .width = 4, .height = 2, .bits = 4, .compression = 2, .palette = kFourColours };
    // A run's byte holds two indices used in turn, high nibble first: count 4 with 0x12 gives 1,
    // 2, 1, 2. The delta is a pair of steps, 2 across and 0 up, and the two pixels it jumps over
    // are expected to be black.
    f.pixels = {
        0x04, 0x12, // bottom row: indices 1, 2, 1, 2
        0x00, 0x00, // end of row
        0x00, 0x02, 0x02, 0x00, // move right by 2
        0x02, 0x33, // two of index 3
        0x00, 0x01, // end of picture
    };
    const Image image = decoded(bmpFile(f));
    EXPECT_EQ(image.pixels,
        (std::vector<std::uint32_t> { kBlack, kBlack, kBlue, kBlue, //
            kRed, kGreen, kRed, kGreen }));
    EXPECT_EQ(image.source.bitsPerPixel, 4);
}

TEST(BmpCodec, readsRowsTopDownWhenTheHeightIsNegative)
{
    BmpFixture f { .width = 1, .height = -2 };
    f.pixels = {
        0x00, 0x00, 0xFF, 0x00, // first row (top): red, B G R order, padded to 4
        0x00, 0xFF, 0x00, 0x00, // second row: green
    };
    EXPECT_EQ(decoded(bmpFile(f)).pixels, (std::vector<std::uint32_t> { kRed, kGreen }));
    // The same bytes with a positive height: the row stored first is now the bottom one, so the
    // two colours change places.
    f.height = 2;
    EXPECT_EQ(decoded(bmpFile(f)).pixels, (std::vector<std::uint32_t> { kGreen, kRed }));
}

TEST(BmpCodec, reads16BitFieldsAndThe555Default)
{
    BmpFixture f565 {
        .width = 3, .height = 1, .bits = 16, .compression = 3, .masks = { 0xF800, 0x07E0, 0x001F }
    };
    // The words are 0xF800, 0x07E0 and 0x001F, low byte first, then two bytes that pad the 6-byte
    // row to 8. Each full field must widen to 255: 31 in five bits and 63 in six both become 0xFF.
    f565.pixels = { 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x00, 0x00 };
    EXPECT_EQ(decoded(bmpFile(f565)).pixels, (std::vector<std::uint32_t> { kRed, kGreen, kBlue }));

    // Compression 0 and no masks, so the reader has to assume five bits per channel: red is 0x7C00
    // and green 0x03E0, where the 565 layout would give other colours.
    BmpFixture f555 { .width = 3, .height = 1, .bits = 16 };
    f555.pixels = { 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x00, 0x00 };
    const Image image = decoded(bmpFile(f555));
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t> { kRed, kGreen, kBlue }));
    EXPECT_EQ(image.source.bitsPerPixel, 16);
}

TEST(BmpCodec, reads32BitsWithTheAlphaMaskOfAV5Header)
{
    BmpFixture f { .width = 1,
        .height = 1,
        .bits = 32,
        .compression = 3,
        .masks = { 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000 },
        .masksInV5Header = true };
    f.pixels = { 0x30, 0x20, 0x10, 0x80 }; // B G R A
    EXPECT_EQ(decoded(bmpFile(f)).pixels, (std::vector<std::uint32_t> { 0x80102030u }));

    // Plain 32-bit pixels have no alpha: the fourth byte is padding.
    BmpFixture plain { .width = 1, .height = 1, .bits = 32 };
    // The fourth byte is 0 on purpose. Taken as alpha it would make the pixel fully transparent;
    // the result must be opaque.
    plain.pixels = { 0x30, 0x20, 0x10, 0x00 };
    EXPECT_EQ(decoded(bmpFile(plain)).pixels, (std::vector<std::uint32_t> { 0xFF102030u }));
}

TEST(BmpCodec, readsOneBitRowsAcrossByteBoundaries)
{
    BmpFixture f { .width = 10, .height = 1, .bits = 1, .palette = { 0x000000, 0xFFFFFF } };
    // Ten pixels take two bytes, highest bit first. The second byte gives pixels 8 and 9 as black
    // and white, its other six bits are unused, and two more bytes pad the row to 4.
    f.pixels = { 0b10000001, 0b01000000, 0x00, 0x00 };
    const std::uint32_t w = 0xFFFFFFFF;
    EXPECT_EQ(decoded(bmpFile(f)).pixels,
        (std::vector<std::uint32_t> {
            w, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, w, kBlack, w }));
}

TEST(BmpCodec, readsTheOs2CoreHeader)
{
    // Spelled out by hand because bmpFile writes only 40- and 124-byte headers. The pixels start
    // at 14 + 12 = 26, and the size adds up as 26 + 4 + 2 = 32.
    const Bytes file = {
        'B', 'M', 32, 0, 0, 0, // file size
        0, 0, 0, 0, // reserved
        26, 0, 0, 0, // pixels at 26
        12, 0, 0, 0, // core header
        1, 0, 1, 0, // width, height: u16
        1, 0, 24, 0, // planes, bits
        0xFF, 0x00, 0x00, 0x00, // one blue pixel, padded
        0, 0, // slack
    };
    const Image image = decoded(file);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t> { kBlue }));
}

TEST(BmpCodec, showsAnIndexPastThePaletteAsBlack)
{
    BmpFixture f { .width = 2, .height = 1, .bits = 8, .palette = { 0xFF0000 } };
    // The header declares one colour, so index 0 is red and index 7 has no entry. The picture must
    // still decode, with black in that place.
    f.pixels = { 0x00, 0x07, 0x00, 0x00 };
    EXPECT_EQ(decoded(bmpFile(f)).pixels, (std::vector<std::uint32_t> { kRed, kBlack }));
}

TEST(BmpCodec, readsResolutionInPixelsPerMetre)
{
    // 11811 pixels per metre times 0.0254 is 299.9994, so the reader must round; cutting off the
    // fraction would give 299. A stored 0 means no resolution and reads as 96.
    BmpFixture f { .pixelsPerMetre = 11811, .pixels = { 0, 0, 0, 0 } };
    Result<ImageHeader> header = readHeader(std::span<const std::uint8_t>(bmpFile(f)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->xDpi, 300);
    f.pixelsPerMetre = 0;
    EXPECT_EQ(readHeader(std::span<const std::uint8_t>(bmpFile(f)))->xDpi, 96);
}

struct Refusal {
    const char* name;
    BmpFixture fixture;
    // The errno value expected: EINVAL for a header that contradicts itself or its data, ENOTSUP
    // for a coding that is known but not read, EFBIG for a size out of all proportion.
    int code;
};

TEST(BmpCodec, refusesMalformedHeaders)
{
    // Sixteen bytes cover a 4 x 1 picture at 24 bits, whose row takes 12, so the cases with small
    // sizes are refused for their header and not for lack of data.
    const Bytes fourPixels(16, 0);
    // The two oversized cases must differ in code: a width of 0x7FFFFFFF needs over 6 GB and gives
    // EFBIG, while 5000 x 3 needs an ordinary 45000 bytes, is merely cut short, and gives EINVAL.
    // The last case codes only the bottom of its two rows and then runs out with no end-of-picture
    // mark.
    const Refusal refusals[] = {
        { "negativeWidth", { .width = -4, .height = 1, .pixels = fourPixels }, EINVAL },
        { "zeroHeight", { .width = 4, .height = 0, .pixels = fourPixels }, EINVAL },
        { "sevenBits", { .width = 1, .height = 1, .bits = 7, .pixels = fourPixels }, EINVAL },
        { "runLength8At24Bits", { .bits = 24, .compression = 1, .pixels = fourPixels }, EINVAL },
        { "runLengthTopDown",
            { .width = 1,
                .height = -1,
                .bits = 8,
                .compression = 1,
                .palette = kFourColours,
                .pixels = { 0, 1 } },
            EINVAL },
        { "bitFieldsAt24Bits",
            { .bits = 24, .compression = 3, .masks = { 1, 2, 4 }, .pixels = fourPixels }, EINVAL },
        { "unknownCompression", { .compression = 9, .pixels = fourPixels }, EINVAL },
        { "embeddedJpeg", { .compression = 4, .pixels = fourPixels }, ENOTSUP },
        { "hugeWidthLittleData", { .width = 0x7FFFFFFF, .height = 1, .pixels = fourPixels },
            EFBIG },
        { "wideAndCutShort", { .width = 5000, .height = 3, .pixels = fourPixels }, EINVAL },
        { "runLengthWithoutEnd",
            { .width = 4,
                .height = 2,
                .bits = 8,
                .compression = 1,
                .palette = kFourColours,
                .pixels = { 0x04, 0x01 } },
            EINVAL },
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const Bytes file = bmpFile(refusal.fixture);
        Result<Image> image = decode(std::span<const std::uint8_t>(file));
        // Fatal, because the next lines read the error, which exists only when decoding failed.
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().code, refusal.code) << image.error().message;
        EXPECT_FALSE(image.error().message.empty());
    }
}

TEST(BmpCodec, refusesAPalettePictureWithoutRoomForItsPalette)
{
    // A full palette of 256 entries takes 1024 bytes, but the headers end at byte 54 and the
    // pixels are said to start there as well.
    BmpFixture f { .width = 1, .height = 1, .bits = 8, .pixels = { 0, 0, 0, 0 } };
    Bytes file = bmpFile(f); // colours used 0 means 256, but the pixels follow the header
    Result<Image> image = decode(std::span<const std::uint8_t>(file));
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().code, EINVAL);
}

} // namespace
} // namespace lumora::imaging

// Writer to reader: every format and depth the writers offer, read back by our readers.

#include "platform/imaging/codecs/ImageCodecs.h"
#include "platform/imaging/codecs/tests/TestPictures.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace lumora::imaging {
namespace {

using testing::distinctColours;
using testing::gradientPicture;
using testing::stripedPicture;

// Encodes generated pictures and decodes the result, checking what must survive for each format
// and depth. Tables of cases drive the parameterised suites, which cover headers, palette sizes,
// exact pixels and transparency; the plain tests after them cover refusals, replacing files,
// default resolution and JPEG closeness. Most go through the encode that returns bytes, and the
// ones about files use the overload that takes a path. A Target pairs a format with a depth, and
// its name ends up in the test's name.
struct Target {
    const char* name;
    ImageFormat format;
    int bitsPerPixel;
};

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within a suite, so the names in the tables have to keep to that.
std::string targetName(const ::testing::TestParamInfo<Target>& info)
{
    return info.param.name;
}

// A row added here runs in EveryTarget, and also in PaletteTarget when its depth is 8 or less and
// it is not JPEG. The other suites list their own cases.
const Target kTargets[] = {
    { "Bmp1", ImageFormat::Bmp, 1 },
    { "Bmp4", ImageFormat::Bmp, 4 },
    { "Bmp8", ImageFormat::Bmp, 8 },
    { "Bmp16", ImageFormat::Bmp, 16 },
    { "Bmp24", ImageFormat::Bmp, 24 },
    { "Bmp32", ImageFormat::Bmp, 32 },
    { "Png1", ImageFormat::Png, 1 },
    { "Png2", ImageFormat::Png, 2 },
    { "Png4", ImageFormat::Png, 4 },
    { "Png8", ImageFormat::Png, 8 },
    { "Png24", ImageFormat::Png, 24 },
    { "Png32", ImageFormat::Png, 32 },
    { "Tiff1", ImageFormat::Tiff, 1 },
    { "Tiff4", ImageFormat::Tiff, 4 },
    { "Tiff8", ImageFormat::Tiff, 8 },
    { "Tiff24", ImageFormat::Tiff, 24 },
    { "Tiff32", ImageFormat::Tiff, 32 },
    { "Gif1", ImageFormat::Gif, 1 },
    { "Gif4", ImageFormat::Gif, 4 },
    { "Gif8", ImageFormat::Gif, 8 },
    { "Jpeg8", ImageFormat::Jpeg, 8 },
    { "Jpeg24", ImageFormat::Jpeg, 24 },
};

class EveryTarget : public ::testing::TestWithParam<Target> { };

TEST_P(EveryTarget, headerTellsWhatWasWritten)
{
    const Target target = GetParam();
    // The odd width makes rows end inside a byte at low depths: 37 pixels at 1 bit fill four bytes
    // and five bits of a fifth.
    Image picture = gradientPicture(37, 21);
    // The two resolutions differ so that a writer or reader that swaps the axes is caught.
    picture.source.xDpi = 300;
    picture.source.yDpi = 150;
    // The extension says nothing about the format, so readHeader has to recognise it from the
    // contents.
    const auto path = lumora::testing::sandboxDir() / "written.any";
    ASSERT_TRUE(encode(picture, path, target.format, target.bitsPerPixel));

    Result<ImageHeader> header = readHeader(path);
    ASSERT_TRUE(header) << header.error().message;
    EXPECT_EQ(header->format, target.format);
    EXPECT_EQ(header->bitsPerPixel, target.bitsPerPixel);
    EXPECT_EQ(header->width, 37);
    EXPECT_EQ(header->height, 21);
    EXPECT_EQ(header->pageCount, 1);
    // GIF holds no resolution.
    EXPECT_EQ(header->xDpi, target.format == ImageFormat::Gif ? 96 : 300);
    // Exact values are expected even though BMP stores whole pixels per metre: 300 dpi is
    // 11811.02, kept as 11811, and must round back to 300. Without a stored resolution the reader
    // reports 96.
    EXPECT_EQ(header->yDpi, target.format == ImageFormat::Gif ? 96 : 150);

    // Only size and format are compared, since low depths and JPEG change the colours. Exact
    // pixels are checked in LosslessTarget and FewColourTarget.
    Result<Image> decoded = decode(path);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->width, 37);
    EXPECT_EQ(decoded->height, 21);
    EXPECT_EQ(decoded->source.format, target.format);
}

INSTANTIATE_TEST_SUITE_P(Codecs, EveryTarget, ::testing::ValuesIn(kTargets), targetName);

std::vector<Target> paletteTargets()
{
    std::vector<Target> out;
    for (const Target& target : kTargets) {
        // JPEG at 8 bits is greyscale without a palette, and its loss can shift values, so a limit
        // on the number of colours says nothing about it.
        if (target.bitsPerPixel <= 8 && target.format != ImageFormat::Jpeg)
            out.push_back(target);
    }
    return out;
}

class PaletteTarget : public ::testing::TestWithParam<Target> { };

TEST_P(PaletteTarget, holdsAtMostTwoToTheDepthColours)
{
    const Target target = GetParam();
    Result<std::vector<std::uint8_t>> bytes
        = encode(gradientPicture(64, 64), target.format, target.bitsPerPixel);
    ASSERT_TRUE(bytes) << bytes.error().message;
    Result<Image> decoded = decode(*bytes);
    ASSERT_TRUE(decoded) << decoded.error().message;
    const std::set<std::uint32_t> colours = distinctColours(*decoded);
    // The limit is two to the power of the depth: 2 colours at 1 bit, 16 at 4 bits, 256 at 8 bits.
    EXPECT_LE(colours.size(), std::size_t(1) << target.bitsPerPixel);
    // The gradient needs every entry it can get; a palette of one colour is a fault.
    EXPECT_GE(colours.size(), std::size_t(2));
    // One bit means black and white in every format here, not the two colours that suit the
    // picture best.
    if (target.bitsPerPixel == 1) {
        EXPECT_EQ(colours, (std::set<std::uint32_t> { 0xFF000000u, 0xFFFFFFFFu }));
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, PaletteTarget, ::testing::ValuesIn(paletteTargets()), targetName);

struct Lossless {
    const char* name;
    ImageFormat format;
    int bitsPerPixel;
    // True for the 32-bit cases. The 24-bit writers lay transparency on white, as AlphaTarget
    // checks, so their picture is left without added alpha.
    bool keepsAlpha;
};

class LosslessTarget : public ::testing::TestWithParam<Lossless> { };

TEST_P(LosslessTarget, keepsEveryPixel)
{
    const Lossless target = GetParam();
    Image picture = gradientPicture(53, 29);
    if (target.keepsAlpha) {
        // Because 7 and 256 share no factor, each 256 pixels in a row take every alpha once: pixel
        // 1 gets 7, pixel 37 gets 259 - 256 = 3, pixel 183 gets 1. The 53 x 29 picture has 1537
        // pixels, enough for six full rounds.
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i]
                = (picture.pixels[i] & 0x00FFFFFFu) | std::uint32_t(i * 7 % 256) << 24;
        // Fully transparent pixels carry no colour worth keeping.
        for (std::uint32_t& p : picture.pixels) {
            // The comparison below is exact, so these pixels are set to the one value they can be
            // held to. At every other alpha, even 1, the colour must come back bit for bit, which
            // rules out storing it multiplied by alpha.
            if ((p >> 24) == 0)
                p = 0;
        }
    }
    Result<std::vector<std::uint8_t>> bytes = encode(picture, target.format, target.bitsPerPixel);
    ASSERT_TRUE(bytes) << bytes.error().message;
    Result<Image> decoded = decode(*bytes);
    ASSERT_TRUE(decoded) << decoded.error().message;
    ASSERT_EQ(decoded->pixels.size(), picture.pixels.size());
    // The sizes were asserted equal, so the index is in range for both. The assertion stops at the
    // first wrong pixel instead of reporting up to 1537 of them.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        ASSERT_EQ(decoded->pixels[i], picture.pixels[i]) << "pixel " << i;
}

INSTANTIATE_TEST_SUITE_P(Codecs, LosslessTarget,
    ::testing::Values(Lossless { "Bmp24", ImageFormat::Bmp, 24, false },
        Lossless { "Png24", ImageFormat::Png, 24, false },
        Lossless { "Tiff24", ImageFormat::Tiff, 24, false },
        Lossless { "Bmp32", ImageFormat::Bmp, 32, true },
        Lossless { "Png32", ImageFormat::Png, 32, true },
        Lossless { "Tiff32", ImageFormat::Tiff, 32, true }),
    [](const auto& info) { return std::string(info.param.name); });

class FewColourTarget : public ::testing::TestWithParam<Target> { };

// The palette search must return the picture's own colours and not averages or nearest standard
// ones; 0xFF102030 is there because a fixed palette of primaries would miss it.
TEST_P(FewColourTarget, keepsAPictureThatFitsItsPalette)
{
    const Target target = GetParam();
    const Image picture
        = stripedPicture(24, 9, { 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF102030u });
    Result<std::vector<std::uint8_t>> bytes = encode(picture, target.format, target.bitsPerPixel);
    ASSERT_TRUE(bytes) << bytes.error().message;
    Result<Image> decoded = decode(*bytes);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->pixels, picture.pixels);
}

// Four colours need at least 2 bits, so no 1-bit case belongs here. Png2 is the tight one, with
// exactly as many entries as colours.
INSTANTIATE_TEST_SUITE_P(Codecs, FewColourTarget,
    ::testing::Values(Target { "Bmp4", ImageFormat::Bmp, 4 },
        Target { "Bmp8", ImageFormat::Bmp, 8 }, Target { "Png2", ImageFormat::Png, 2 },
        Target { "Png8", ImageFormat::Png, 8 }, Target { "Tiff4", ImageFormat::Tiff, 4 },
        Target { "Gif4", ImageFormat::Gif, 4 }, Target { "Gif8", ImageFormat::Gif, 8 }),
    targetName);

TEST(CodecEncode, aLargePictureKeepsColoursItsPaletteSearchCouldSkip)
{
    // Large enough for the palette to be searched on a sample; one-pixel stripes of four
    // colours, so that a sample of every other column would miss two of them.
    const Image picture
        = stripedPicture(1000, 600, { 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u });
    // Sixteen entries for four colours leave no excuse for dropping one. Were only even columns
    // sampled, red and blue would be found and green and yellow lost.
    Result<std::vector<std::uint8_t>> bytes = encode(picture, ImageFormat::Png, 4);
    ASSERT_TRUE(bytes) << bytes.error().message;
    Result<Image> decoded = decode(*bytes);
    ASSERT_TRUE(decoded);
    // Comparing the sets first tells a lost colour apart from one that is merely in the wrong
    // place, which only the pixel comparison shows.
    EXPECT_EQ(distinctColours(*decoded), distinctColours(picture));
    EXPECT_EQ(decoded->pixels, picture.pixels);
}

struct AlphaCase {
    const char* name;
    ImageFormat format;
    int bitsPerPixel;
    std::uint32_t transparentBecomes; // what a fully transparent pixel reads back as
};

class AlphaTarget : public ::testing::TestWithParam<AlphaCase> { };

TEST_P(AlphaTarget, transparencyIsKeptOrLaidOnWhite)
{
    const AlphaCase target = GetParam();
    // Opaque red next to fully transparent pixels whose colour is black.
    const Image picture = stripedPicture(8, 4, { 0xFFFF0000u, 0x00000000u });
    Result<std::vector<std::uint8_t>> bytes = encode(picture, target.format, target.bitsPerPixel);
    ASSERT_TRUE(bytes) << bytes.error().message;
    Result<Image> decoded = decode(*bytes);
    ASSERT_TRUE(decoded) << decoded.error().message;
    // The stripes are one pixel wide and start with red, so column 1 is transparent and column 0
    // is red.
    const std::uint32_t transparent = decoded->pixel(1, 0);
    // An expected alpha of 0 stands for "still transparent", and the colour bits are then left
    // open. Any other value must match in full.
    if ((target.transparentBecomes >> 24) == 0) {
        EXPECT_EQ(transparent >> 24, 0u) << std::hex << transparent;
    } else {
        EXPECT_EQ(transparent, target.transparentBecomes) << std::hex << transparent;
    }
    // In black and white, red is dark.
    EXPECT_EQ(decoded->pixel(0, 0), target.bitsPerPixel == 1 ? 0xFF000000u : 0xFFFF0000u);
}

// The format alone does not decide: PNG and GIF keep transparency at 8 bits but lay it on white at
// 1 bit, where both entries are taken by black and white.
INSTANTIATE_TEST_SUITE_P(Codecs, AlphaTarget,
    ::testing::Values(AlphaCase { "Bmp24OnWhite", ImageFormat::Bmp, 24, 0xFFFFFFFFu },
        AlphaCase { "Bmp8OnWhite", ImageFormat::Bmp, 8, 0xFFFFFFFFu },
        AlphaCase { "Tiff24OnWhite", ImageFormat::Tiff, 24, 0xFFFFFFFFu },
        AlphaCase { "Png24OnWhite", ImageFormat::Png, 24, 0xFFFFFFFFu },
        AlphaCase { "Png1OnWhite", ImageFormat::Png, 1, 0xFFFFFFFFu },
        AlphaCase { "Gif1OnWhite", ImageFormat::Gif, 1, 0xFFFFFFFFu },
        AlphaCase { "Png8KeepsAlpha", ImageFormat::Png, 8, 0 },
        AlphaCase { "Png32KeepsAlpha", ImageFormat::Png, 32, 0 },
        AlphaCase { "Gif8KeepsTransparentColour", ImageFormat::Gif, 8, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodecEncode, refusesDepthsAFormatCannotHold)
{
    const Image picture = gradientPicture(4, 4);
    const Target refused[] = {
        { "Jpeg4", ImageFormat::Jpeg, 4 },
        { "Jpeg32", ImageFormat::Jpeg, 32 },
        { "Gif24", ImageFormat::Gif, 24 },
        { "Bmp2", ImageFormat::Bmp, 2 },
        { "Tiff16", ImageFormat::Tiff, 16 },
        { "Png0", ImageFormat::Png, 0 },
        { "Format10", ImageFormat(10), 24 },
        { "Unknown", ImageFormat::Unknown, 24 },
    };
    for (const Target& target : refused) {
        SCOPED_TRACE(target.name);
        // Asking first and simply trying must agree, so each pair is put to both canEncode and
        // encode.
        EXPECT_FALSE(canEncode(target.format, target.bitsPerPixel));
        Result<std::vector<std::uint8_t>> bytes
            = encode(picture, target.format, target.bitsPerPixel);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().code, ENOTSUP);
    }
}

TEST(CodecEncode, refusesAnEmptyOrMisshapenPicture)
{
    Image empty;
    // PNG at 24 bits is a pair the writers accept, so the refusal is about the picture. That is
    // why the code is EINVAL and not the ENOTSUP given for an impossible depth.
    EXPECT_EQ(encode(empty, ImageFormat::Png, 24).error().code, EINVAL);
    Image misshapen = gradientPicture(4, 4);
    // Leaves 15 pixels for a 4 x 4 picture, so width times height no longer matches the data.
    misshapen.pixels.pop_back();
    EXPECT_EQ(encode(misshapen, ImageFormat::Bmp, 24).error().code, EINVAL);
}

TEST(CodecEncode, replacesAFileWholeAndLeavesNothingBehindOnFailure)
{
    const auto folder = lumora::testing::makeTempDir("out");
    const auto path = folder / "picture.png";
    // The target already exists and is no picture, so finding a PNG header there afterwards proves
    // the old contents were replaced.
    testing::writeBytes(path, std::vector<std::uint8_t>(5000, 'x'));
    ASSERT_TRUE(encode(gradientPicture(8, 8), path, ImageFormat::Png, 24));
    EXPECT_EQ(readHeader(path)->format, ImageFormat::Png);

    // The parent folder does not exist. The writer must report that as ENOENT and not create the
    // folder.
    const auto missingFolder = folder / "no-such-folder" / "picture.bmp";
    Status failed = encode(gradientPicture(8, 8), missingFolder, ImageFormat::Bmp, 24);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ENOENT);
    // picture.png must be the only entry. A temporary file left by either write, or a folder made
    // for the failed one, would raise the count to 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                  std::filesystem::directory_iterator()),
        1);
}

TEST(CodecEncode, writesADefaultResolutionWhenThePictureHasNone)
{
    Image picture = gradientPicture(5, 5);
    picture.source.xDpi = 0;
    picture.source.yDpi = 0;
    // GIF is left out because it stores no resolution. For the rest, a zero in the picture must
    // read back as 96 and not as 0.
    for (ImageFormat format :
        { ImageFormat::Bmp, ImageFormat::Png, ImageFormat::Tiff, ImageFormat::Jpeg }) {
        Result<std::vector<std::uint8_t>> bytes = encode(picture, format, 24);
        ASSERT_TRUE(bytes);
        Result<ImageHeader> header = readHeader(*bytes);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->xDpi, 96);
        EXPECT_EQ(header->yDpi, 96);
    }
}

TEST(CodecEncode, jpegKeepsColoursCloseAndLaysTransparencyOnWhite)
{
    // Expected values are the colour laid over white: black at alpha 0x80 leaves 255 - 128 = 127
    // of the white, which is 0x7F in each channel.
    struct Case {
        const char* name;
        std::uint32_t colour;
        std::uint32_t expected;
    } cases[] = {
        { "opaque", 0xFF2080C0u, 0xFF2080C0u },
        { "transparent", 0x002080C0u, 0xFFFFFFFFu },
        { "halfTransparentBlack", 0x80000000u, 0xFF7F7F7Fu },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<std::vector<std::uint8_t>> bytes
            = encode(stripedPicture(32, 32, { c.colour }), ImageFormat::Jpeg, 24);
        ASSERT_TRUE(bytes);
        Result<Image> decoded = decode(*bytes);
        ASSERT_TRUE(decoded);
        // The picture is one flat colour and the pixel is taken from its middle, so no edge adds
        // to the loss. A channel may be off by 3: 0x80 may read back as 125 to 131.
        const std::uint32_t p = decoded->pixel(16, 16);
        for (int shift : { 16, 8, 0 })
            EXPECT_NEAR(int((p >> shift) & 255), int((c.expected >> shift) & 255), 3) << shift;
    }
}

} // namespace
} // namespace lumora::imaging

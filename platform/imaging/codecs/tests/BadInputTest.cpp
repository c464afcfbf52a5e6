// Hostile files: not pictures, cut short, corrupt, or lying about their size. Each gives
// an error result; none crashes, hangs or allocates what the header claims.

#include "platform/imaging/codecs/ImageCodecs.h"
#include "platform/imaging/codecs/tests/TestPictures.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

namespace lumora::imaging {
namespace {

using testing::ByteVector;
using testing::gradientPicture;

// Feeds damaged, truncated and oversized files to readHeader and decode and checks that they
// report errors. The EverySample tests run once per entry of kSamples: sampleFile encodes a valid
// picture and the test then spoils a copy of it. The BadInput tests use files that are no
// pictures, and small ones built by the huge... helpers and gifWithScreen whose headers claim
// enormous sizes. Those must fail with EFBIG, the pixel limit's error, while their sizes can still
// be read from the header.
struct Sample {
    const char* name;
    ImageFormat format;
    int bitsPerPixel;
};

// The names become test name suffixes, so they must be unique and hold only letters and digits.
// Low depths stand beside 24 bits to reach the palette and packed-pixel paths as well.
const Sample kSamples[] = {
    { "Bmp", ImageFormat::Bmp, 24 },
    { "Bmp8", ImageFormat::Bmp, 8 },
    { "Png", ImageFormat::Png, 24 },
    { "Png4", ImageFormat::Png, 4 },
    { "Jpeg", ImageFormat::Jpeg, 24 },
    { "Gif", ImageFormat::Gif, 8 },
    { "Tiff", ImageFormat::Tiff, 24 },
    { "Tiff1", ImageFormat::Tiff, 1 },
};

// Encodes a 40 x 30 gradient. A failure is recorded but can't stop the test from here, because
// gtest's ASSERT macros need a function that returns void; the caller gets an empty vector.
ByteVector sampleFile(const Sample& sample)
{
    Result<ByteVector> bytes = encode(gradientPicture(40, 30), sample.format, sample.bitsPerPixel);
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : ByteVector {};
}

// The span only borrows the bytes, so the vector must outlive its use.
std::span<const std::uint8_t> view(const ByteVector& bytes)
{
    return bytes;
}

class EverySample : public ::testing::TestWithParam<Sample> { };

TEST_P(EverySample, aFileCutShortFails)
{
    const ByteVector whole = sampleFile(GetParam());
    // Shows that the whole file decodes, so that the failures below come from the cut alone.
    ASSERT_TRUE(decode(view(whole)));
    // Nothing, a bare start, half the file, and all but the last 20 bytes. The last subtraction
    // relies on a file of at least 20 bytes.
    for (std::size_t length :
        { std::size_t(0), std::size_t(10), whole.size() / 2, whole.size() - 20 }) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " of " + std::to_string(whole.size()));
        const ByteVector cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        Result<Image> image = decode(view(cut));
        ASSERT_FALSE(image);
        EXPECT_FALSE(image.error().message.empty());
        // Longer cuts may still contain the complete header, so only the shortest two must fail in
        // readHeader too.
        if (length <= 10) {
            EXPECT_FALSE(readHeader(view(cut)));
        }
    }
}

TEST_P(EverySample, aCutShortFileOnDiskFailsToo)
{
    const ByteVector whole = sampleFile(GetParam());
    const auto path = lumora::testing::sandboxDir() / "cut";
    // Twelve bytes keep the signature but are one short of the 13 that a GIF's signature and
    // screen descriptor need. This goes through the overloads that take a path.
    testing::writeBytes(path, ByteVector(whole.begin(), whole.begin() + 12));
    EXPECT_FALSE(readHeader(path));
    EXPECT_FALSE(decode(path));
}

// A fixed sequence of damaged copies: flipped bytes, overwritten runs, inserted garbage.
// Under the sanitizers this finds reads past the end and use of uninitialised state.
TEST_P(EverySample, damagedCopiesNeverCrash)
{
    const ByteVector whole = sampleFile(GetParam());
    // The constant seed makes a failing round repeatable. The generator's low bits repeat after a
    // short period, so next drops the lowest 8.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        ByteVector damaged = whole;
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e) {
            // Taken from the current size, because an insertion by an earlier edit has made the
            // copy longer.
            const std::size_t at = next() % damaged.size();
            switch (next() % 3) {
            case 0:
                damaged[at] ^= std::uint8_t(1u << (next() % 8));
                break;
            case 1:
                // The run is 1 to 8 bytes long but is clipped at the end of the file: 3 bytes
                // before the end it covers at most 3.
                std::fill_n(damaged.begin() + std::ptrdiff_t(at),
                    std::min<std::size_t>(damaged.size() - at, 1 + next() % 8),
                    std::uint8_t(next() % 2 ? 0xFF : 0x00));
                break;
            default:
                damaged.insert(damaged.begin() + std::ptrdiff_t(at), std::uint8_t(next()));
                break;
            }
        }
        // The result doesn't matter, since damage may or may not hit the header; the call itself
        // is the test.
        Result<ImageHeader> header = readHeader(view(damaged));
        // A changed size field can claim a big picture, and the limit of 4 megapixels keeps 300
        // rounds affordable. Decoding may succeed, but then the pixel count must match the size.
        Result<Image> image = decode(view(damaged), DecodeLimits { 4'000'000 });
        if (image) {
            EXPECT_EQ(image->pixels.size(), std::size_t(image->width) * image->height);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, EverySample, ::testing::ValuesIn(kSamples),
    [](const auto& info) { return std::string(info.param.name); });

// Content that no format recognises gives ENOTSUP even under a picture's file name, while a
// missing file and a folder keep the system's own error codes. readHeader and decode must agree on
// each.
TEST(BadInput, filesThatAreNotPicturesAreRefused)
{
    const auto folder = lumora::testing::makeTempDir("not-pictures");
    testing::writeBytes(folder / "text.png", ByteVector { 'h', 'e', 'l', 'l', 'o', '\n' });
    testing::writeBytes(folder / "empty.jpg", {});
    struct Case {
        const char* name;
        std::filesystem::path path;
        int code;
    } cases[] = {
        { "text", folder / "text.png", ENOTSUP },
        { "empty", folder / "empty.jpg", ENOTSUP },
        { "missing", folder / "missing.gif", ENOENT },
        { "folder", folder, EISDIR },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<ImageHeader> header = readHeader(c.path);
        ASSERT_FALSE(header);
        EXPECT_EQ(header.error().code, c.code) << header.error().message;
        Result<Image> image = decode(c.path);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().code, c.code);
    }
}

// Writes GIF data under a .bmp name; the header must say GIF.
TEST(BadInput, formatIsToldByContentNotByName)
{
    const auto path = lumora::testing::sandboxDir() / "really-a-gif.bmp";
    ASSERT_TRUE(encode(gradientPicture(6, 6), path, ImageFormat::Gif, 8));
    EXPECT_EQ(readHeader(path)->format, ImageFormat::Gif);
}

// Appends a complete PNG chunk: length, type, data, checksum, with the numbers highest byte first.
// The length counts the data alone, but the CRC covers type and data. An IHDR with 13 data bytes
// thus takes 4 + 4 + 13 + 4 = 25 bytes.
void appendChunk(ByteVector& png, const char* type, const ByteVector& data)
{
    const std::uint32_t length = std::uint32_t(data.size());
    for (int shift : { 24, 16, 8, 0 })
        png.push_back(std::uint8_t(length >> shift));
    ByteVector body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const std::uint32_t crc = std::uint32_t(crc32(0, body.data(), uInt(body.size())));
    for (int shift : { 24, 16, 8, 0 })
        png.push_back(std::uint8_t(crc >> shift));
}

// The checksums are right, so the claimed size is what a decoder has to object to. 60000 is
// 0xEA60, and 60000 x 60000 is 3.6 billion pixels, more than a signed 32-bit number can hold.
ByteVector hugePng()
{
    ByteVector png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    // 60000 x 60000, 8-bit RGB, no interlacing.
    appendChunk(png, "IHDR", { 0, 0, 0xEA, 0x60, 0, 0, 0xEA, 0x60, 8, 2, 0, 0, 0 });
    // A valid zlib stream that unpacks to nothing: header, one empty final block and the Adler-32
    // of no data, which is 1.
    appendChunk(png, "IDAT", { 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01 });
    appendChunk(png, "IEND", {});
    return png;
}

ByteVector hugeBmp()
{
    ByteVector bmp = {
        'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, // file header, pixels at 54
        40, 0, 0, 0, // info header
        0x60, 0xEA, 0, 0, 0x60, 0xEA, 0, 0, // 60000 x 60000
        1, 0, 24, 0, // planes, bits
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // the rest
    };
    // 64 bytes of pixels stand against the 10.8 billion that 60000 rows of 180000 bytes would
    // need.
    bmp.resize(bmp.size() + 64, 0);
    return bmp;
}

ByteVector hugeJpeg()
{
    Result<ByteVector> jpeg = encode(gradientPicture(16, 16), ImageFormat::Jpeg, 24);
    ByteVector bytes = *jpeg;
    // Looks for the baseline frame marker FF C0. Two length bytes and the precision follow it, so
    // the height starts at i + 5 and the width at i + 7. The scan data stays that of a 16 x 16
    // picture.
    for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = 0xEA; // height
            bytes[i + 6] = 0x60;
            bytes[i + 7] = 0xEA; // width
            bytes[i + 8] = 0x60;
            break;
        }
    }
    return bytes;
}

// Takes screen and frame size apart, because either can be the one that lies: a huge screen with a
// 1 x 1 frame, or a 60000 x 60000 frame on a 10 x 10 screen.
ByteVector gifWithScreen(int screen, int frame)
{
    auto lo = [](int v) { return std::uint8_t(v & 0xFF); };
    auto hi = [](int v) { return std::uint8_t(v >> 8); };
    // The LZW bytes 0x4C, 0x01 hold three 3-bit codes, lowest bits first: 4 clears the table, 1 is
    // the pixel and 5 ends the data.
    return {
        'G',
        'I',
        'F',
        '8',
        '9',
        'a',
        lo(screen),
        hi(screen),
        lo(screen),
        hi(screen),
        0x80,
        0,
        0, // global table of 2 colours
        0,
        0,
        0,
        255,
        255,
        255, // the table
        0x2C,
        0,
        0,
        0,
        0,
        lo(frame),
        hi(frame),
        lo(frame),
        hi(frame),
        0, // frame
        2,
        2,
        0x4C,
        0x01,
        0, // LZW data for one pixel
        0x3B,
    };
}

ByteVector hugeTiff()
{
    // A hand-made directory: 60000 x 60000 grey, one strip that is not there.
    ByteVector t = { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    // Appends a 12-byte directory entry: tag, type, a count of 1 and the value. Lowest byte first,
    // a 16-bit value lands in the first half of the value field, where TIFF expects it, so one
    // path serves types 3 and 4.
    auto entry = [&t](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        for (std::uint32_t v : { std::uint32_t(tag), std::uint32_t(type) }) {
            t.push_back(std::uint8_t(v));
            t.push_back(std::uint8_t(v >> 8));
        }
        for (std::uint32_t v : { 1u, value }) {
            for (int shift : { 0, 8, 16, 24 })
                t.push_back(std::uint8_t(v >> shift));
        }
    };
    // The number of entries, which must match the calls below. TIFF wants them in ascending order
    // of tag.
    t.push_back(9);
    t.push_back(0);
    entry(256, 4, 60000); // width
    entry(257, 4, 60000); // length
    entry(258, 3, 8); // bits per sample
    entry(259, 3, 1); // no compression
    entry(262, 3, 1); // black is zero
    entry(273, 4, 200); // strip offset
    entry(277, 3, 1); // samples per pixel
    entry(278, 4, 60000); // rows per strip
    entry(279, 4, 3600000000u); // strip bytes
    // A next-directory offset of zero: there are no more pages. The file ends at 256 bytes, far
    // short of the strip that starts at 200.
    t.insert(t.end(), { 0, 0, 0, 0 });
    t.resize(256, 0);
    return t;
}

TEST(BadInput, thePixelLimitRefusesAHugeHeaderWithoutAllocatingIt)
{
    struct Case {
        const char* name;
        ByteVector file;
    } cases[] = {
        { "bmp", hugeBmp() },
        { "png", hugePng() },
        { "jpeg", hugeJpeg() },
        { "gifScreen", gifWithScreen(60000, 1) },
        { "gifFrame", gifWithScreen(10, 60000) },
        { "tiff", hugeTiff() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<Image> image = decode(view(c.file));
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().code, EFBIG) << image.error().message;
    }
    // Headers alone are still read: the size is news, not a threat.
    EXPECT_EQ(readHeader(view(cases[1].file))->width, 60000);
    EXPECT_EQ(readHeader(view(cases[5].file))->height, 60000);

    // On Linux ru_maxrss is the process's peak in kilobytes, so earlier tests in the same run
    // count too. The bound is 512 MiB; one of these pictures at 4 bytes per pixel would fill 14.4
    // GB.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 512L * 1024) << "peak resident kilobytes";
}

TEST(BadInput, thePixelLimitIsTheCallers)
{
    const Result<ByteVector> png = encode(gradientPicture(20, 20), ImageFormat::Png, 24);
    ASSERT_TRUE(png);
    // The picture has 20 x 20 = 400 pixels, so 399 refuses it and 400 lets it through: the limit
    // is inclusive.
    Result<Image> refused = decode(view(*png), DecodeLimits { 399 });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EFBIG);
    EXPECT_TRUE(decode(view(*png), DecodeLimits { 400 }));
}

} // namespace
} // namespace lumora::imaging

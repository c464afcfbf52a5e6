// Every input the fuzzers found a fault with stays here as a file, and every reader must
// give it a clean answer (a picture or an error) from then on.

#include "platform/imaging/codecs/ImageCodecs.h"
#include "platform/imaging/codecs/tests/TestPictures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumora::imaging {
namespace {

TEST(RegressionFiles, everyKeptFaultGetsACleanAnswer)
{
    const std::filesystem::path folder = LUMORA_CODEC_REGRESSIONS;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const testing::ByteVector bytes = testing::readBytes(entry.path());
        const std::span<const std::uint8_t> view(bytes);
        Result<ImageHeader> header = readHeader(view);
        Result<Image> image = decode(view, DecodeLimits { 16'000'000 });
        Result<Image> scaled = decode(view, DecodeLimits { 16'000'000 }, SizeHint { 80, 60 });
        if (image) {
            EXPECT_EQ(image->pixels.size(), std::size_t(image->width) * image->height);
            EXPECT_TRUE(resize(*image, 8, 6));
        }
        Result<ImageHeader> fromFile = readHeader(entry.path());
        EXPECT_EQ(bool(fromFile), bool(header));
    }
}

} // namespace
} // namespace lumora::imaging

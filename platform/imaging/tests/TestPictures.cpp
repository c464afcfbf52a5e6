/*
 * Builds small images in memory, encodes them into files and makes truncated copies of such files.
 * The image builders all end in makeImage, which fills in both the pixels and the source details;
 * writePicture turns the result into a file, whose path can then go to cutShort.
 */
#include "platform/imaging/tests/TestPictures.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace lumora::imaging::testing {

Image makeImage(int width, int height, std::vector<std::uint32_t> pixels, int xDpi, int yDpi)
{
    // The pixel count is not checked here, so the caller must pass width × height values.
    Image image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    image.source.width = width;
    image.source.height = height;
    image.source.xDpi = xDpi;
    image.source.yDpi = yDpi;
    return image;
}

Image solidImage(int width, int height, std::uint32_t colour)
{
    return makeImage(
        width, height, std::vector<std::uint32_t>(std::size_t(width) * height, colour));
}

Image noiseImage(int width, int height)
{
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    // A fixed seed gives the same picture on every run.
    std::uint32_t state = 12345;
    for (auto& pixel : pixels) {
        state = state * 1103515245u + 12345u;
        // Drops the generator's low eight bits, which repeat quickly, and forces full opacity. The
        // first state is 3554416254, which gives 0xFFD3DC16.
        pixel = 0xFF000000u | (state >> 8);
    }
    return makeImage(width, height, std::move(pixels));
}

Image twoByTwo()
{
    return makeImage(2, 2, { kRed, kGreen, kBlue, kWhite });
}

std::filesystem::path writePicture(const std::filesystem::path& folder, const std::string& name,
    const Image& image, ImageFormat format, int bitsPerPixel)
{
    std::filesystem::path path = folder / name;
    auto written = encode(image, path, format, bitsPerPixel);
    // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(written.ok()) << name << ": " << (written.ok() ? "" : written.error().message);
    return written.ok() ? path : std::filesystem::path();
}

std::filesystem::path cutShort(
    const std::filesystem::path& file, std::size_t keep, const std::string& name)
{
    std::string bytes = lumora::testing::readFile(file);
    std::filesystem::path path = file.parent_path() / name;
    // A `keep` beyond the end copies the whole file.
    lumora::testing::writeFile(path, bytes.substr(0, std::min(keep, bytes.size())));
    return path;
}

} // namespace lumora::imaging::testing

// Times thumbnails made the way the thumbnail list makes them: a new image object with
// its own component instance, LoadFile, Resize to fit 80 × 60. The module beside the
// program is registered first (use a LUMORA_HOME of its own). Writes the corpus first
// when its folder is empty, then prints one line: files and milliseconds per file.
//
//   lumora-component-bench FOLDER [ROUNDS]

#include "platform/com/ComRuntime.h"
#include "platform/imaging/codecs/ImageCodecs.h"
#include "viewer/imageview/CImageObject.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace lumora::imaging;

// A photograph-like picture: smooth gradients with some grain, so JPEG sizes are real.
Image syntheticPhoto(int width, int height, unsigned seed)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * height);
    unsigned state = seed;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned overflow wraps by definition, so a given seed yields the same grain in
            // every run. The grain is taken from bits 16 to 19, because the lowest bits of such a
            // generator repeat after a few steps; minus 8 it lies in -8 to 7.
            state = state * 1103515245u + 12345u;
            int grain = int((state >> 16) & 15) - 8;
            // With the present amplitudes the sum just fits a byte: 128 + 120 + 7 = 255 and 128 -
            // 120 - 8 = 0. The clamp matters once they grow, since a larger value would spill into
            // the next channel's bits.
            auto channel
                = [grain](double v) { return std::uint32_t(std::clamp(int(v) + grain, 0, 255)); };
            double r = 128 + 120 * std::sin(x * 0.003 + seed);
            double g = 128 + 120 * std::cos(y * 0.004 + seed);
            double b = 128 + 100 * std::sin((x + y) * 0.002);
            image.pixels[std::size_t(y) * width + x]
                = 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
    return image;
}

bool writeCorpus(const std::filesystem::path& folder)
{
    const int sizes[][2] = { { 6000, 4000 }, { 4000, 3000 }, { 1920, 1080 }, { 800, 600 } };
    unsigned seed = 1;
    // The seed runs on across the sizes, from 1 to 12, so copies of one size differ in grain and
    // in the phase of red and green.
    for (const auto& size : sizes) {
        for (int copy = 0; copy < 3; ++copy, ++seed) {
            auto path = folder
                / ("photo-" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + "-"
                    + std::to_string(copy) + ".jpg");
            if (!encode(syntheticPhoto(size[0], size[1], seed), path, ImageFormat::Jpeg, 24).ok())
                return false;
        }
    }
    return true;
}

bool makeThumbnail(const std::string& path)
{
    CImageObject object(1);
    if (!object.LoadFile(path.c_str(), 1))
        return false;
    // The tighter side decides: 6000 × 4000 gives min(0.0133, 0.015, 1) and so 80 × 53. The 1.0
    // keeps a picture smaller than the box at its own size.
    double scale = std::min({ 80.0 / object.GetWidth(), 60.0 / object.GetHeight(), 1.0 });
    // A very flat or narrow picture could round to nothing: 8000 × 20 scales to 80 × 0.2, which
    // becomes 80 × 1.
    LONG width = std::max(1L, std::lround(object.GetWidth() * scale));
    LONG height = std::max(1L, std::lround(object.GetHeight() * scale));
    object.Resize(width, height, 1);
    // Success is judged by the size the object reports after the resize.
    return object.GetWidth() == width && object.GetHeight() == height;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: lumora-component-bench FOLDER [ROUNDS]\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::filesystem::create_directories(folder);
    if (std::filesystem::is_empty(folder) && !writeCorpus(folder)) {
        std::fprintf(stderr, "lumora-component-bench: cannot write the corpus\n");
        return 1;
    }
    std::vector<std::string> files;
    // Each entry of the folder counts as a picture, so one that doesn't load ends the run with an
    // error. Iteration order is unspecified; the sort fixes it.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());

    // COM must be up before makeThumbnail creates its first object. Those objects are local to
    // each call, so they are gone before CoUninitialize.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The link leads to the running program itself, so the module is found whatever the current
    // folder is.
    auto module
        = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libLumoraImaging.so";
    if (FAILED(lumora::com::registerModule(module.string(), true))) {
        std::fprintf(stderr, "lumora-component-bench: cannot register %s\n", module.c_str());
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& file : files) {
            if (!makeThumbnail(file)) {
                std::fprintf(stderr, "lumora-component-bench: %s failed\n", file.c_str());
                return 1;
            }
        }
    }
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    CoUninitialize();
    std::printf("%zu %.3f\n", files.size(), elapsed.count() / double(files.size() * rounds));
    return 0;
}

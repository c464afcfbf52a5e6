// codec-bench: times one kind of work over a list of picture files, in process.
//
//   codec-bench header <list>              readHeader of every file
//   codec-bench thumb <list>               decode with an 80 x 60 hint, resize to fit 80 x 60
//   codec-bench convert <code> <bits> <list>   decode, then encode in memory
//
// <list> holds one path a line. Prints "seconds=<s> files=<n> failures=<k>".

#include "platform/imaging/codecs/ImageCodecs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace lumora::imaging;

std::vector<std::string> readList(const char* path)
{
    std::ifstream in(path);
    std::vector<std::string> files;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            files.push_back(line);
    }
    return files;
}

bool header(const std::string& file)
{
    return bool(readHeader(std::filesystem::path(file)));
}

bool thumbnail(const std::string& file)
{
    lumora::Result<Image> image = decode(std::filesystem::path(file), {}, SizeHint { 80, 60 });
    if (!image)
        return false;
    const double scale = std::min({ 80.0 / image->source.width, 60.0 / image->source.height, 1.0 });
    const int width = std::max(1, int(std::lround(image->source.width * scale)));
    const int height = std::max(1, int(std::lround(image->source.height * scale)));
    return bool(resize(*image, width, height));
}

bool convert(const std::string& file, ImageFormat format, int bits)
{
    lumora::Result<Image> image = decode(std::filesystem::path(file));
    return image && bool(encode(*image, format, bits));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(
            stderr, "usage: codec-bench header|thumb <list> | convert <code> <bits> <list>\n");
        return 2;
    }
    const std::string mode = argv[1];
    const bool converting = mode == "convert";
    if ((converting && argc != 5) || (!converting && mode != "header" && mode != "thumb")) {
        std::fprintf(stderr, "codec-bench: unknown mode or arguments\n");
        return 2;
    }
    const std::vector<std::string> files = readList(argv[converting ? 4 : 2]);
    const ImageFormat format = converting ? ImageFormat(std::atoi(argv[2])) : ImageFormat::Unknown;
    const int bits = converting ? std::atoi(argv[3]) : 0;

    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& file : files) {
        const bool done = mode == "header" ? header(file)
            : mode == "thumb"              ? thumbnail(file)
                                           : convert(file, format, bits);
        failures += done ? 0 : 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("seconds=%.4f files=%zu failures=%d\n", elapsed.count(), files.size(), failures);
    return 0;
}

/*
 * Turns pieces of command-line text into checked numbers and format codes, and works out a
 * thumbnail's size and file form. The parsers return an error that quotes the rejected text, while
 * the two thumbnail functions have a result for whatever they are given and report no errors.
 */
#include "tools/lumora-img/ImgArguments.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <strings.h>

namespace lumora::img {

namespace {

struct FormatName {
    const char* name;
    LONG format;
};

constexpr FormatName kFormatNames[] = {
    { "jpg", 1 },
    { "jpeg", 1 },
    { "png", 2 },
    { "tif", 3 },
    { "tiff", 3 },
    { "bmp", 6 },
    { "gif", 11 },
};

// Code 10 has no entry in the name table, so it can be chosen only by number.
constexpr LONG kFormatCodes[] = { 1, 2, 3, 6, 10, 11 };

const FormatName* findName(std::string_view text)
{
    // strcasecmp needs a terminating NUL, which a string_view does not promise, hence the copy.
    std::string name(text);
    for (const FormatName& entry : kFormatNames) {
        if (strcasecmp(name.c_str(), entry.name) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

Result<LONG> parseFormat(std::string_view text)
{
    if (const FormatName* named = findName(text))
        return named->format;
    LONG code = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    // The whole text must be consumed, so "2x" is refused even though it starts with a valid code.
    bool isCode = error == std::errc() && end == text.data() + text.size()
        && std::find(std::begin(kFormatCodes), std::end(kFormatCodes), code)
            != std::end(kFormatCodes);
    if (!isCode)
        return Error { EINVAL,
            "unknown format '" + std::string(text)
                + "' (jpg, png, tif, bmp, gif or 1, 2, 3, 6, 10, 11)" };
    return code;
}

Result<LONG> parsePositive(std::string_view text, LONG largest, const std::string& what)
{
    LONG value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > largest)
        return Error { EINVAL,
            what + " must be a number from 1 to " + std::to_string(largest) + ", not '"
                + std::string(text) + "'" };
    return value;
}

PictureSize fitInside(PictureSize picture, PictureSize box)
{
    if (picture.width <= box.width && picture.height <= box.height)
        return picture;
    // The tighter side sets the scale: 4000 × 3000 in a 256 × 256 box gives min(0.064, 0.085) and
    // so 256 × 192. For 10000 × 10 in 100 × 100 the height rounds to 0 and is raised to 1. Both
    // box sides must be at least 1, or the clamp's limits would cross.
    double scale = std::min(double(box.width) / picture.width, double(box.height) / picture.height);
    auto side = [scale](LONG length, LONG limit) {
        return std::clamp<LONG>(LONG(std::lround(length * scale)), 1, limit);
    };
    return { side(picture.width, box.width), side(picture.height, box.height) };
}

OutputForm thumbnailForm(const std::string& outputPath, LONG sourceBitsPerPixel)
{
    std::string extension = std::filesystem::path(outputPath).extension().string();
    auto is = [&extension](const char* name) { return strcasecmp(extension.c_str(), name) == 0; };
    if (is(".jpg") || is(".jpeg"))
        return { 1, 24 };
    if (is(".tif") || is(".tiff"))
        return { 3, 24 };
    if (is(".bmp"))
        return { 6, 24 };
    if (is(".gif"))
        return { 11, 8 };
    // Reached for .png and for unknown or absent extensions alike.
    bool alpha = sourceBitsPerPixel == 32 || sourceBitsPerPixel == 64;
    return { 2, alpha ? 32 : 24 };
}

} // namespace lumora::img

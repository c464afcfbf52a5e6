#include "platform/imaging/codecs/Palette.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>

namespace lumora::imaging {

namespace {

struct AttrDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
};
struct ImageDeleter {
    void operator()(liq_image* p) const { liq_image_destroy(p); }
};
struct ResultDeleter {
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

struct RowSource {
    const Image* image;
    PaletteAlpha alpha;
};

liq_color toLiqColor(std::uint32_t p)
{
    return liq_color { redOf(p), greenOf(p), blueOf(p), alphaOf(p) };
}

// libimagequant asks for rows as it needs them, so the picture is never copied whole.
void fetchRow(liq_color out[], int row, int width, void* user)
{
    const RowSource& source = *static_cast<const RowSource*>(user);
    const std::uint32_t* in = source.image->pixels.data() + std::size_t(row) * width;
    for (int x = 0; x < width; ++x) {
        std::uint32_t p = in[x];
        switch (source.alpha) {
        case PaletteAlpha::FlattenOnWhite:
            p = flattenOnWhite(p);
            break;
        case PaletteAlpha::OneTransparentColour:
            p = alphaOf(p) < 128 ? 0 : flattenOnWhite(p);
            break;
        case PaletteAlpha::KeepAlpha:
            break;
        }
        out[x] = toLiqColor(p);
    }
}

IndexedImage blackAndWhite(const Image& image)
{
    IndexedImage out { image.width, image.height, { packPixel(0, 0, 0), packPixel(255, 255, 255) },
        std::vector<std::uint8_t>(image.pixels.size()) };
    // Two rows of error, one pixel of margin each side; in 1/16ths of a level.
    std::vector<int> current(std::size_t(image.width) + 2), next(current.size());
    for (int y = 0; y < image.height; ++y) {
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = flattenOnWhite(image.pixel(x, y));
            int luma = (299 * redOf(p) + 587 * greenOf(p) + 114 * blueOf(p)) / 1000;
            int value = std::clamp(luma + current[x + 1] / 16, 0, 255);
            int chosen = value >= 128 ? 255 : 0;
            out.indices[std::size_t(y) * image.width + x] = chosen ? 1 : 0;
            int error = value - chosen;
            current[x + 2] += error * 7;
            next[x] += error * 3;
            next[x + 1] += error * 5;
            next[x + 2] += error;
        }
        std::swap(current, next);
    }
    return out;
}

} // namespace

std::uint32_t flattenOnWhite(std::uint32_t pixel)
{
    std::uint32_t a = alphaOf(pixel);
    if (a == 255)
        return pixel;
    auto blend = [a](std::uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return packPixel(blend(redOf(pixel)), blend(greenOf(pixel)), blend(blueOf(pixel)));
}

bool hasTransparency(const Image& image)
{
    return std::any_of(image.pixels.begin(), image.pixels.end(),
        [](std::uint32_t p) { return alphaOf(p) != 255; });
}

Result<IndexedImage> reduceToPalette(const Image& image, int bitsPerPixel, PaletteAlpha alpha)
{
    if (bitsPerPixel == 1)
        return blackAndWhite(image);

    std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
    if (!attr)
        return Error { ENOMEM, "no memory for the palette" };
    liq_set_max_colors(attr.get(), 1 << bitsPerPixel);
    // Speed 8 trades a little palette quality for several times the speed on large
    // pictures; the dithering hides the difference.
    liq_set_speed(attr.get(), 8);

    RowSource source { &image, alpha };
    std::unique_ptr<liq_image, ImageDeleter> input(
        liq_image_create_custom(attr.get(), fetchRow, &source, image.width, image.height, 0));
    if (!input)
        return Error { ENOMEM, "cannot prepare the picture for a palette" };
    liq_result* rawResult = nullptr;
    if (liq_image_quantize(input.get(), attr.get(), &rawResult) != LIQ_OK || !rawResult)
        return Error { ENOMEM, "cannot make a palette for the picture" };
    std::unique_ptr<liq_result, ResultDeleter> result(rawResult);
    liq_set_dithering_level(result.get(), 1.0f);

    IndexedImage out { image.width, image.height, {},
        std::vector<std::uint8_t>(image.pixels.size()) };
    if (liq_write_remapped_image(result.get(), input.get(), out.indices.data(), out.indices.size())
        != LIQ_OK)
        return Error { ENOMEM, "cannot map the picture to its palette" };
    const liq_palette* palette = liq_get_palette(result.get());
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        std::uint32_t entry = packPixel(c.r, c.g, c.b, c.a);
        if (alpha == PaletteAlpha::OneTransparentColour) {
            if (c.a < 128 && out.transparentIndex < 0)
                out.transparentIndex = int(i);
            entry = c.a < 128 ? packPixel(255, 255, 255, 0) : (entry | 0xFF000000u);
        }
        out.palette.push_back(entry);
    }
    if (out.transparentIndex >= 0) {
        for (std::uint8_t& index : out.indices) {
            if (alphaOf(out.palette[index]) == 0)
                index = std::uint8_t(out.transparentIndex);
        }
    }
    return out;
}

} // namespace lumora::imaging

#include "platform/imaging/codecs/Palette.h"

#include <libimagequant.h>

#include <dlfcn.h>

#include <cstring>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace lumora::imaging {

namespace {

struct AttrDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
};
struct ImageDeleter {
    void operator()(liq_image* p) const { liq_image_destroy(p); }
};
struct HistogramDeleter {
    void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
};
struct ResultDeleter {
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

// libimagequant reads R, G, B, A bytes; made once, since it passes over the rows several
// times.
std::vector<liq_color> liqColours(const Image& image, PaletteAlpha alpha)
{
    std::vector<liq_color> out(image.pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::uint32_t p = image.pixels[i];
        if (alphaOf(p) != 255) {
            switch (alpha) {
            case PaletteAlpha::FlattenOnWhite:
                p = flattenOnWhite(p);
                break;
            case PaletteAlpha::OneTransparentColour:
                p = alphaOf(p) < 128 ? 0 : flattenOnWhite(p);
                break;
            case PaletteAlpha::KeepAlpha:
                // An invisible pixel's colour is noise; one transparent entry serves all.
                p = alphaOf(p) == 0 ? 0 : p;
                break;
            }
        }
        out[i] = liq_color { redOf(p), greenOf(p), blueOf(p), alphaOf(p) };
    }
    return out;
}

// libimagequant may be built with OpenMP, whose worker threads spin between the short
// parallel steps of a palette search on a sample: measured, one thread is faster and
// leaves the other cores alone. This sets only the calling thread's default, and only
// when the OpenMP runtime is loaded at all.
void useOneThreadForPalettes()
{
    using SetThreads = void (*)(int);
    static const auto setThreads
        = reinterpret_cast<SetThreads>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    if (setThreads)
        setThreads(1);
}

constexpr std::size_t kSampledPixels = 300'000;

int sampleStep(int width, int height)
{
    const double pixels = double(width) * height;
    return pixels <= kSampledPixels ? 1 : int(std::ceil(std::sqrt(pixels / kSampledPixels)));
}

int sampleWidth(int width, int height)
{
    const int step = sampleStep(width, height);
    return (width + step - 1) / step;
}

// Every step-th pixel of every step-th row, each sampled row starting one column further
// on, so that no column of a striped picture is always missed. Empty when the picture is
// small enough to be searched whole.
std::vector<liq_color> sampleColours(const std::vector<liq_color>& colours, int width, int height)
{
    const int step = sampleStep(width, height);
    if (step == 1)
        return {};
    const int columns = sampleWidth(width, height);
    std::vector<liq_color> sample;
    sample.reserve(std::size_t(columns) * ((height + step - 1) / step));
    for (int y = 0, row = 0; y < height; y += step, ++row) {
        const int shift = row % step;
        for (int column = 0; column < columns; ++column) {
            const int x = std::min(width - 1, column * step + shift);
            sample.push_back(colours[std::size_t(y) * width + x]);
        }
    }
    return sample;
}

// libimagequant's search for at most `maxColours` entries that suit the picture.
Result<std::vector<liq_color>> searchPalette(
    const std::vector<liq_color>& colours, int width, int height, int maxColours)
{
    std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
    if (!attr)
        return Error { ENOMEM, "no memory for the palette" };
    liq_set_max_colors(attr.get(), maxColours);
    // The fastest setting costs a little palette quality for about ten times the speed of
    // the default on photographs; the dithering hides the difference.
    liq_set_speed(attr.get(), 10);

    // The palette is searched on an even sample of a large picture: a few hundred
    // thousand pixels find the same colours as millions, in a fraction of the time.
    const std::vector<liq_color> sample = sampleColours(colours, width, height);
    const bool sampled = !sample.empty();
    const int sampledWidth = sampled ? sampleWidth(width, height) : width;
    const int sampledHeight = sampled ? int(sample.size()) / sampledWidth : height;
    std::unique_ptr<liq_histogram, HistogramDeleter> histogram(liq_histogram_create(attr.get()));
    std::unique_ptr<liq_image, ImageDeleter> input(liq_image_create_rgba(
        attr.get(), sampled ? sample.data() : colours.data(), sampledWidth, sampledHeight, 0));
    if (!histogram || !input
        || liq_histogram_add_image(histogram.get(), attr.get(), input.get()) != LIQ_OK)
        return Error { ENOMEM, "cannot prepare the picture for a palette" };
    liq_result* rawResult = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &rawResult) != LIQ_OK || !rawResult)
        return Error { ENOMEM, "cannot make a palette for the picture" };
    std::unique_ptr<liq_result, ResultDeleter> result(rawResult);
    const liq_palette* found = liq_get_palette(result.get());
    if (found->count == 0)
        return Error { ENOMEM, "cannot make a palette for the picture" };
    return std::vector<liq_color>(found->entries, found->entries + found->count);
}

// Floyd-Steinberg onto a palette made by libimagequant. Its own remapping weighs colours
// perceptually but takes several times longer than the whole palette search; ours finds
// nearest entries through a cache over 5 bits a channel (2 bits of alpha more when the
// palette has any), after an exact lookup so that a picture which fits its palette keeps
// every pixel.
class DitheredRemap {
public:
    explicit DitheredRemap(const std::vector<liq_color>& palette)
        : m_palette(palette)
    {
        for (const liq_color& c : palette)
            m_withAlpha = m_withAlpha || c.a != 255;
        m_cache.assign(std::size_t(1) << (m_withAlpha ? 17 : 15), 0);
        for (std::size_t i = 0; i < palette.size(); ++i)
            m_byGreen.push_back(std::uint8_t(i));
        std::sort(m_byGreen.begin(), m_byGreen.end(),
            [&palette](std::uint8_t a, std::uint8_t b) { return palette[a].g < palette[b].g; });
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const std::uint32_t key = exactKey(palette[i]);
            std::size_t slot = hashSlot(key);
            while (m_exact[slot].used)
                slot = (slot + 1) % m_exact.size();
            m_exact[slot] = { true, key, std::uint8_t(i) };
        }
    }

    void run(const std::vector<liq_color>& pixels, int width, int height, std::uint8_t* out)
    {
        std::vector<int> current(std::size_t(width + 2) * 4), next(current.size());
        for (int y = 0; y < height; ++y) {
            std::fill(next.begin(), next.end(), 0);
            const liq_color* row = pixels.data() + std::size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                int* error = current.data() + std::size_t(x + 1) * 4;
                const liq_color wanted { channel(row[x].r, error[0]), channel(row[x].g, error[1]),
                    channel(row[x].b, error[2]),
                    m_withAlpha ? channel(row[x].a, error[3]) : std::uint8_t(255) };
                const bool unchanged = !(error[0] | error[1] | error[2] | error[3]);
                const std::uint8_t index = unchanged ? nearestOf(wanted) : nearest(wanted);
                out[std::size_t(y) * width + x] = index;
                const liq_color& got = m_palette[index];
                const int diff[4]
                    = { wanted.r - got.r, wanted.g - got.g, wanted.b - got.b, wanted.a - got.a };
                for (int c = 0; c < 4; ++c) {
                    error[4 + c] += diff[c] * 7;
                    next[std::size_t(x) * 4 + c] += diff[c] * 3;
                    next[std::size_t(x + 1) * 4 + c] += diff[c] * 5;
                    next[std::size_t(x + 2) * 4 + c] += diff[c];
                }
            }
            std::swap(current, next);
        }
    }

private:
    struct ExactEntry {
        bool used = false;
        std::uint32_t key = 0;
        std::uint8_t index = 0;
    };

    static std::uint8_t channel(int value, int error)
    {
        return std::uint8_t(std::clamp(value + error / 16, 0, 255));
    }
    static std::uint32_t exactKey(const liq_color& c)
    {
        return std::uint32_t(c.r) << 24 | std::uint32_t(c.g) << 16 | std::uint32_t(c.b) << 8 | c.a;
    }
    std::size_t hashSlot(std::uint32_t key) const
    {
        return (key * 2654435761u >> 16) % m_exact.size();
    }

    // A pixel that no error has moved may be a palette colour exactly.
    std::uint8_t nearestOf(const liq_color& c)
    {
        const std::uint32_t key = exactKey(c);
        for (std::size_t slot = hashSlot(key); m_exact[slot].used;
             slot = (slot + 1) % m_exact.size()) {
            if (m_exact[slot].key == key)
                return m_exact[slot].index;
        }
        return nearest(c);
    }

    std::uint8_t nearest(const liq_color& c)
    {
        std::uint32_t cell
            = std::uint32_t(c.r >> 3) << 10 | std::uint32_t(c.g >> 3) << 5 | (c.b >> 3);
        if (m_withAlpha)
            cell = cell << 2 | (c.a >> 6);
        std::uint16_t& cached = m_cache[cell];
        if (cached == 0)
            cached = std::uint16_t(search(c) + 1);
        return std::uint8_t(cached - 1);
    }

    static int distance(const liq_color& a, const liq_color& b)
    {
        const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
        return dr * dr + dg * dg + db * db + 2 * da * da;
    }

    // Outwards from the entries of nearest green, stopping each way once green alone is
    // farther than the best so far.
    std::size_t search(const liq_color& c) const
    {
        const auto start = std::lower_bound(m_byGreen.begin(), m_byGreen.end(), c.g,
            [this](std::uint8_t index, int green) { return m_palette[index].g < green; });
        std::size_t best = m_byGreen.front();
        int bestDistance = std::numeric_limits<int>::max();
        for (auto up = start; up != m_byGreen.end(); ++up) {
            const int dg = m_palette[*up].g - c.g;
            if (dg * dg >= bestDistance)
                break;
            if (const int d = distance(c, m_palette[*up]); d < bestDistance) {
                bestDistance = d;
                best = *up;
            }
        }
        for (auto down = start; down != m_byGreen.begin();) {
            --down;
            const int dg = c.g - m_palette[*down].g;
            if (dg * dg >= bestDistance)
                break;
            if (const int d = distance(c, m_palette[*down]); d < bestDistance) {
                bestDistance = d;
                best = *down;
            }
        }
        return best;
    }

    const std::vector<liq_color>& m_palette;
    std::vector<std::uint8_t> m_byGreen; // palette indices in order of green
    bool m_withAlpha = false;
    std::array<ExactEntry, 512> m_exact {};
    std::vector<std::uint16_t> m_cache;
};

IndexedImage blackAndWhite(const Image& image)
{
    IndexedImage out { image.width, image.height, { packPixel(0, 0, 0), packPixel(255, 255, 255) },
        std::vector<std::uint8_t>(image.pixels.size()) };
    // Two rows of error, one pixel of margin each side; in 1/16ths of a level.
    std::vector<int> current(std::size_t(image.width) + 2), next(current.size());
    for (int y = 0; y < image.height; ++y) {
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t p = image.pixels[std::size_t(y) * image.width + x];
            if (alphaOf(p) != 255)
                p = flattenOnWhite(p);
            int luma = (77 * redOf(p) + 150 * greenOf(p) + 29 * blueOf(p)) >> 8;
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

void packIndexRow(const std::uint8_t* indices, int width, int bits, std::uint8_t* row)
{
    if (bits == 8) {
        std::memcpy(row, indices, std::size_t(width));
        return;
    }
    const int perByte = 8 / bits;
    for (int x = 0; x < width; x += perByte) {
        std::uint32_t byte = 0;
        for (int i = 0; i < perByte; ++i)
            byte = byte << bits | (x + i < width ? indices[x + i] : 0u);
        row[x / perByte] = std::uint8_t(byte);
    }
}

std::uint32_t flattenOnWhite(std::uint32_t pixel)
{
    std::uint32_t a = alphaOf(pixel);
    if (a == 255)
        return pixel;
    auto blend = [a](std::uint32_t c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return packPixel(blend(redOf(pixel)), blend(greenOf(pixel)), blend(blueOf(pixel)));
}

Result<IndexedImage> reduceToPalette(const Image& image, int bitsPerPixel, PaletteAlpha alpha)
{
    if (bitsPerPixel == 1)
        return blackAndWhite(image);
    useOneThreadForPalettes();
    const std::vector<liq_color> colours = liqColours(image, alpha);
    Result<std::vector<liq_color>> palette
        = searchPalette(colours, image.width, image.height, 1 << bitsPerPixel);
    if (!palette)
        return palette.error();

    IndexedImage out { image.width, image.height, {},
        std::vector<std::uint8_t>(image.pixels.size()) };
    DitheredRemap(*palette).run(colours, image.width, image.height, out.indices.data());
    for (std::size_t i = 0; i < palette->size(); ++i) {
        const liq_color& c = (*palette)[i];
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

// resize(): separable Lanczos-3 on premultiplied colours, after an area average when the
// picture shrinks by more than three times on a side, so that a thumbnail of a large
// picture costs one pass over its pixels and still sees every one of them.

#include "platform/imaging/codecs/CodecSupport.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumora::imaging {

namespace {

// Half width of the kernel, in target pixels when shrinking and in source pixels when enlarging.
constexpr double kLobes = 3.0;
// Compared with a whole-number factor and also used as its divisor in averagedSize.
constexpr int kAreaAverageAbove = 3; // shrink factor from which whole blocks are averaged

// The kernel sinc(x) * sinc(x/3): 1 at the centre, 0 at the other whole numbers and negative
// between 1 and 2, which is why sums can overshoot and toPixel clamps.
double lanczos(double x)
{
    x = std::fabs(x);
    // The formula below would divide 0 by 0 here.
    if (x < 1e-8)
        return 1.0;
    if (x >= kLobes)
        return 0.0;
    const double px = std::numbers::pi * x;
    return kLobes * std::sin(px) * std::sin(px / kLobes) / (px * px);
}

// For every target position, the first source position and the weights from there on.
struct Weights {
    // Row length of values, the same for every target position; unused places at the end stay 0.
    int taps = 0;
    std::vector<int> first;
    std::vector<float> values; // taps per target position, normalised to a sum of 1
};

// When shrinking, the kernel is widened by the scale so that every source pixel counts. For 8 to 4
// pixels the scale is 2, the support 6 and taps 13; target 0 has its centre at 1.0 and uses
// sources 0 to 6.
Weights makeWeights(int sourceSize, int targetSize)
{
    const double scale = double(sourceSize) / targetSize;
    const double stretch = std::max(1.0, scale);
    const double support = kLobes * stretch;
    Weights w;
    w.taps = int(std::ceil(support)) * 2 + 1;
    w.first.resize(targetSize);
    w.values.assign(std::size_t(targetSize) * w.taps, 0.0f);
    for (int t = 0; t < targetSize; ++t) {
        // Pixel centres lie at half positions, so both pictures share their outer edges and the
        // result does not shift.
        const double centre = (t + 0.5) * scale;
        int begin = std::max(0, int(std::floor(centre - support)));
        int end = std::min(sourceSize, int(std::ceil(centre + support)));
        end = std::min(end, begin + w.taps);
        double sum = 0;
        float* out = w.values.data() + std::size_t(t) * w.taps;
        for (int s = begin; s < end; ++s) {
            const double value = lanczos((s + 0.5 - centre) / stretch);
            out[s - begin] = float(value);
            sum += value;
        }
        // The window is cut at the picture's edges and the kernel is only sampled, so the raw sum
        // varies. Dividing by it keeps a flat area at its own value right up to the border.
        if (sum != 0) {
            for (int i = 0; i < end - begin; ++i)
                out[i] = float(out[i] / sum);
        }
        w.first[t] = begin;
    }
    return w;
}

// Rows of premultiplied RGBA floats in [0, 255], straight from the picture or averaged
// over blocks of it.
class RowSource {
public:
    // Keeps a reference to the picture, which must outlive this object.
    RowSource(const Image& image, int targetWidth, int targetHeight)
        : m_image(image)
    {
        m_width = averagedSize(image.width, targetWidth);
        m_height = averagedSize(image.height, targetHeight);
        m_columnStart.resize(std::size_t(m_width) + 1);
        // Block x covers columns from m_columnStart[x] up to m_columnStart[x + 1]. For 4000
        // columns in 1333 blocks they are 3 or 4 wide, without gap or overlap. The product is
        // 64-bit because it can exceed an int.
        for (int x = 0; x <= m_width; ++x)
            m_columnStart[x] = int(std::int64_t(x) * image.width / m_width);
        m_sums.resize(std::size_t(m_width) * 4);
    }

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Averages the source rows that belong to one block row. m_sums is cleared on each call, so
    // rows may be read in any order.
    void read(int row, float* out)
    {
        const int y0 = int(std::int64_t(row) * m_image.height / m_height);
        const int y1 = int(std::int64_t(row + 1) * m_image.height / m_height);
        std::fill(m_sums.begin(), m_sums.end(), 0.0f);
        for (int y = y0; y < y1; ++y)
            accumulate(y);
        for (int x = 0; x < m_width; ++x) {
            // Never 0: the averaged size is at most the source size, so each block has at least
            // one row and one column.
            const float area = float((m_columnStart[x + 1] - m_columnStart[x]) * (y1 - y0));
            for (int c = 0; c < 4; ++c)
                out[4 * x + c] = m_sums[4 * x + c] / area;
        }
    }

private:
    // Blocks a third of the shrink factor wide leave Lanczos three times the target.
    static int averagedSize(int sourceSize, int targetSize)
    {
        // Both divisions drop the remainder. For 4000 to 400 the factor is 10, the blocks 10 / 3 =
        // 3 wide and the result 1333. Factors 4 and 5 give a block of 1, which leaves the size as
        // it is, so averaging takes effect from 6.
        const int factor = sourceSize / targetSize;
        if (factor <= kAreaAverageAbove)
            return sourceSize;
        return std::max(targetSize, sourceSize / (factor / kAreaAverageAbove));
    }

    void accumulate(int y)
    {
        const std::uint32_t* in = m_image.pixels.data() + std::size_t(y) * m_image.width;
        for (int x = 0; x < m_width; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int s = m_columnStart[x]; s < m_columnStart[x + 1]; ++s) {
                const std::uint32_t p = in[s];
                const float alpha = alphaOf(p);
                // Colours are weighted by their opacity, so that the hidden colour of transparent
                // pixels does not bleed into their neighbours.
                const float k = alpha * (1.0f / 255.0f);
                r += redOf(p) * k;
                g += greenOf(p) * k;
                b += blueOf(p) * k;
                a += alpha;
            }
            float* sum = m_sums.data() + 4 * x;
            sum[0] += r;
            sum[1] += g;
            sum[2] += b;
            sum[3] += a;
        }
    }

    const Image& m_image;
    int m_width = 0;
    int m_height = 0;
    std::vector<int> m_columnStart;
    std::vector<float> m_sums;
};

// Undoes the premultiplying and rounds to the nearest whole value.
std::uint32_t toPixel(const float* premultiplied)
{
    const float a = std::clamp(premultiplied[3], 0.0f, 255.0f);
    // Such an alpha rounds to 0, and dividing by it would blow up the colours. All such pixels
    // become the same 0.
    if (a < 0.5f)
        return 0;
    const float k = 255.0f / a;
    auto channel = [k](float v) { return std::uint32_t(std::clamp(v * k, 0.0f, 255.0f) + 0.5f); };
    return packPixel(channel(premultiplied[0]), channel(premultiplied[1]),
        channel(premultiplied[2]), std::uint32_t(a + 0.5f));
}

} // namespace

Result<Image> resize(const Image& image, int width, int height, std::uint64_t maxPixels)
{
    if (width < 1 || height < 1)
        return Error { EINVAL,
            "cannot resize to " + std::to_string(width) + " x " + std::to_string(height) };
    // The row reader indexes pixels by width and height without further checks, so the two must
    // agree with the buffer here.
    if (image.empty() || image.pixels.size() != std::size_t(image.width) * image.height)
        return Error { EINVAL, "no picture to resize" };
    if (Status size = checkPictureSize(width, height, DecodeLimits { maxPixels }); !size)
        return size.error();
    if (width == image.width && height == image.height)
        return image;

    RowSource source(image, width, height);
    const Weights across = makeWeights(source.width(), width);
    const Weights down = makeWeights(source.height(), height);

    // Across first, into `width` columns of every source row.
    std::vector<float> row(std::size_t(source.width()) * 4);
    // Holds the target width by the source height, four floats a pixel. Averaging has already
    // reduced that height for strong shrinking, which bounds this buffer too.
    std::vector<float> middle(std::size_t(width) * source.height() * 4);
    for (int y = 0; y < source.height(); ++y) {
        source.read(y, row.data());
        float* out = middle.data() + std::size_t(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const float* weight = across.values.data() + std::size_t(x) * across.taps;
            const float* in = row.data() + std::size_t(across.first[x]) * 4;
            // Near the right edge the window is shorter than taps; the weights beyond are 0, but
            // reading pixels for them would run past the row.
            const int taps = std::min(across.taps, source.width() - across.first[x]);
            float r = 0, g = 0, b = 0, a = 0;
            for (int t = 0; t < taps; ++t, in += 4) {
                r += in[0] * weight[t];
                g += in[1] * weight[t];
                b += in[2] * weight[t];
                a += in[3] * weight[t];
            }
            out[4 * x] = r;
            out[4 * x + 1] = g;
            out[4 * x + 2] = b;
            out[4 * x + 3] = a;
        }
    }

    Image result;
    result.width = width;
    result.height = height;
    // Carries over the resolution and the other header data unchanged, including the size recorded
    // there.
    result.source = image.source;
    result.pixels.resize(std::size_t(width) * height);
    std::vector<float> sum(std::size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        // Whole rows are added up, one source row at a time, so memory is walked in order rather
        // than down the columns.
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* weight = down.values.data() + std::size_t(y) * down.taps;
        const int taps = std::min(down.taps, source.height() - down.first[y]);
        for (int t = 0; t < taps; ++t) {
            if (weight[t] == 0.0f)
                continue;
            const float* in = middle.data() + std::size_t(down.first[y] + t) * width * 4;
            for (std::size_t i = 0; i < sum.size(); ++i)
                sum[i] += in[i] * weight[t];
        }
        std::uint32_t* out = result.pixels.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = toPixel(sum.data() + 4 * x);
    }
    return result;
}

} // namespace lumora::imaging

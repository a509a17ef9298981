#include "platform/pagelens/ImageFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vemo::platform {
namespace {

std::uint8_t toByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<std::uint8_t>(value + 0.5);
}

template <typename Sample>
bool wellFormed(const Raster<Sample>& image)
{
    return !image.empty() && (image.channels == 1 || image.channels == 3) &&
           image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * image.channels;
}

// Resampling weights from one axis of inSize samples to outSize samples.
struct Taps {
    std::vector<int> first;     // first source index of each output sample
    std::vector<int> count;     // number of source samples it reads
    std::vector<float> weights; // count[i] weights per output sample, at i * width
    int width = 0;
};

double lanczos3(double x)
{
    x = std::fabs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

Taps lanczosTaps(int inSize, int outSize)
{
    const double scale = static_cast<double>(outSize) / inSize;
    const double stretch = std::max(1.0, 1.0 / scale); // a wider kernel when shrinking
    const double support = 3.0 * stretch;
    Taps taps;
    taps.width = static_cast<int>(std::ceil(2 * support)) + 2;
    taps.first.resize(outSize);
    taps.count.resize(outSize);
    taps.weights.assign(static_cast<std::size_t>(outSize) * taps.width, 0.0f);
    for (int i = 0; i < outSize; ++i) {
        const double centre = (i + 0.5) / scale - 0.5;
        const int lo = std::max(0, static_cast<int>(std::ceil(centre - support)));
        const int hi = std::min(inSize - 1, static_cast<int>(std::floor(centre + support)));
        const int n = std::max(1, std::min(hi - lo + 1, taps.width));
        float* w = &taps.weights[static_cast<std::size_t>(i) * taps.width];
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            w[k] = static_cast<float>(lanczos3((lo + k - centre) / stretch));
            sum += w[k];
        }
        if (std::fabs(sum) < 1e-9) {
            w[0] = 1.0f;
            sum = 1.0;
        }
        for (int k = 0; k < n; ++k)
            w[k] = static_cast<float>(w[k] / sum);
        taps.first[i] = std::min(lo, inSize - 1);
        taps.count[i] = n;
    }
    return taps;
}

// The weights of a Gaussian of sigma, 2 x radius + 1 of them, summing to 1.
std::vector<float> gaussianKernel(double sigma, int& radius)
{
    radius = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
    std::vector<float> kernel(2 * radius + 1);
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k) {
        kernel[k + radius] = static_cast<float>(std::exp(-(k * k) / (2.0 * sigma * sigma)));
        sum += kernel[k + radius];
    }
    for (float& k : kernel)
        k = static_cast<float>(k / sum);
    return kernel;
}

// Separable Gaussian blur of one plane of floats, edges repeated.
std::vector<float> gaussianBlur(const std::vector<float>& plane, int w, int h, double sigma)
{
    int radius = 0;
    const std::vector<float> kernel = gaussianKernel(sigma, radius);

    std::vector<float> across(plane.size()), out(plane.size());
    for (int y = 0; y < h; ++y) {
        const float* in = &plane[static_cast<std::size_t>(y) * w];
        float* to = &across[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            float acc = 0.0f;
            for (int k = -radius; k <= radius; ++k)
                acc += kernel[k + radius] * in[std::clamp(x + k, 0, w - 1)];
            to[x] = acc;
        }
    }
    for (int y = 0; y < h; ++y) {
        float* to = &out[static_cast<std::size_t>(y) * w];
        for (int k = -radius; k <= radius; ++k) {
            const float* in = &across[static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w];
            const float weight = kernel[k + radius];
            for (int x = 0; x < w; ++x)
                to[x] += weight * in[x];
        }
    }
    return out;
}

// A coarse map of one statistic over square tiles of the image, used to
// estimate slowly varying levels such as the paper's brightness.
struct TileMap {
    int tile = 0, columns = 0, rows = 0;
    std::vector<float> values;

    // Where a pixel falls between the centres of the tiles along one axis:
    // the two tiles and the weight of the second.
    struct Step {
        int first, second;
        double weight;
    };

    // The steps of the pixels 0 to n - 1 along an axis of cells tiles.
    std::vector<Step> steps(int n, int cells) const
    {
        std::vector<Step> out(static_cast<std::size_t>(std::max(0, n)));
        for (int p = 0; p < n; ++p) {
            const double f = std::clamp((p + 0.5) / tile - 0.5, 0.0, cells - 1.0);
            const int first = static_cast<int>(f);
            out[static_cast<std::size_t>(p)] = {first, std::min(first + 1, cells - 1), f - first};
        }
        return out;
    }
    std::vector<Step> across(int width) const { return steps(width, columns); }
    std::vector<Step> down(int height) const { return steps(height, rows); }

    // Bilinear reading at the pixel of these steps, tiles taken at their
    // centres.
    float at(const Step& x, const Step& y) const
    {
        const auto v = [&](int c, int r) { return values[static_cast<std::size_t>(r) * columns + c]; };
        const double ax = x.weight, ay = y.weight;
        return static_cast<float>((1 - ay) * ((1 - ax) * v(x.first, y.first) + ax * v(x.second, y.first)) +
                                  ay * ((1 - ax) * v(x.first, y.second) + ax * v(x.second, y.second)));
    }

    // Spreads extreme values to the neighbouring tiles (3 x 3), then smooths.
    void spreadAndSmooth(bool keepHighest)
    {
        std::vector<float> spread(values.size());
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                float best = values[static_cast<std::size_t>(r) * columns + c];
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int rr = std::clamp(r + dr, 0, rows - 1), cc = std::clamp(c + dc, 0, columns - 1);
                        const float v = values[static_cast<std::size_t>(rr) * columns + cc];
                        best = keepHighest ? std::max(best, v) : std::min(best, v);
                    }
                spread[static_cast<std::size_t>(r) * columns + c] = best;
            }
        values = gaussianBlur(spread, columns, rows, 1.0);
    }
};

// Histograms of filter samples count whole levels of the bitmap's scale,
// from kLowestLevel up; samples beyond the range fall into its end bins.
constexpr int kLowestLevel = -512;
constexpr int kLevels = 1536;

int levelBin(std::int16_t sample)
{
    return std::clamp((sample >> 5) - kLowestLevel, 0, kLevels - 1); // whole levels, rounded down
}

// The level below which the share wanted (0..1) of the counted samples lie.
template <typename Histogram>
float percentileOf(const Histogram& histogram, std::uint64_t count, double share)
{
    const std::uint64_t wanted = static_cast<std::uint64_t>(share * static_cast<double>(count - (count > 0)));
    std::uint64_t seen = 0;
    int bin = 0;
    for (; bin < kLevels - 1; ++bin) {
        seen += histogram[static_cast<std::size_t>(bin)];
        if (seen > wanted)
            break;
    }
    return static_cast<float>(bin + kLowestLevel);
}

// The given percentile (0..1) of every tile of one channel.
TileMap tilePercentiles(const FilterImage& image, int channel, int tile, double percentile)
{
    TileMap map;
    map.tile = tile;
    map.columns = (image.width + tile - 1) / tile;
    map.rows = (image.height + tile - 1) / tile;
    map.values.resize(static_cast<std::size_t>(map.columns) * map.rows);
    std::array<std::uint32_t, kLevels> histogram{};
    for (int r = 0; r < map.rows; ++r)
        for (int c = 0; c < map.columns; ++c) {
            histogram.fill(0);
            std::uint64_t count = 0;
            for (int y = r * tile; y < std::min(image.height, (r + 1) * tile); ++y) {
                const std::int16_t* row = image.row(y);
                for (int x = c * tile; x < std::min(image.width, (c + 1) * tile); ++x, ++count)
                    ++histogram[static_cast<std::size_t>(levelBin(row[x * image.channels + channel]))];
            }
            map.values[static_cast<std::size_t>(r) * map.columns + c] = percentileOf(histogram, count, percentile);
        }
    return map;
}

// Gaussian blur of sigma worked in the image itself: each row is blurred
// across into a ring of 2 x radius + 1 rows, and row y is blurred down from
// the ring as soon as row y + radius is in it; write(row, blurred, n) then
// gives row y its new samples. The rows below it that the ring still needs
// are untouched by then.
template <typename Write>
void blurRows(FilterImage& image, double sigma, Write write)
{
    int r = 0;
    const std::vector<float> kernel = gaussianKernel(sigma, r);
    const int w = image.width, h = image.height, c = image.channels;
    const std::size_t rowSize = static_cast<std::size_t>(w) * c;
    const int slots = 2 * r + 1;
    std::vector<float> ring(static_cast<std::size_t>(slots) * rowSize), down(rowSize);
    const auto slot = [&](int y) { return &ring[static_cast<std::size_t>(y % slots) * rowSize]; };
    const auto across = [&](int y) {
        const std::int16_t* in = image.row(y);
        float* to = slot(y);
        // Near the edges the samples beyond are the edge's own; inside, the
        // kernel needs no such care.
        const auto edge = [&](int x) {
            for (int k = 0; k < c; ++k) {
                float acc = 0.0f;
                for (int t = -r; t <= r; ++t)
                    acc += kernel[t + r] * in[static_cast<std::size_t>(std::clamp(x + t, 0, w - 1)) * c + k];
                to[static_cast<std::size_t>(x) * c + k] = acc / kFilterSteps;
            }
        };
        const int inside = std::max(r, w - r);
        for (int x = 0; x < std::min(r, w); ++x)
            edge(x);
        for (int x = r; x < w - r; ++x)
            for (int k = 0; k < c; ++k) {
                const std::int16_t* around = in + static_cast<std::size_t>(x - r) * c + k;
                float acc = 0.0f;
                for (int t = 0; t <= 2 * r; ++t)
                    acc += kernel[t] * around[static_cast<std::size_t>(t) * c];
                to[static_cast<std::size_t>(x) * c + k] = acc / kFilterSteps;
            }
        for (int x = inside; x < w; ++x)
            edge(x);
    };
    for (int y = 0; y < std::min(r, h); ++y)
        across(y);
    for (int y = 0; y < h; ++y) {
        if (y + r < h)
            across(y + r);
        std::fill(down.begin(), down.end(), 0.0f);
        for (int t = -r; t <= r; ++t) {
            const float* in = slot(std::clamp(y + t, 0, h - 1));
            const float weight = kernel[t + r];
            for (std::size_t i = 0; i < rowSize; ++i)
                down[i] += weight * in[i];
        }
        write(image.row(y), down.data(), rowSize);
    }
}

// The grain of the image: the median difference between horizontally
// neighbouring samples, on every fourth row. Clean paper is flat (0); a
// noisy scan shows about its noise.
int grainOf(const FilterImage& image)
{
    constexpr int kWhite = 255 * static_cast<int>(kFilterSteps);
    std::array<std::uint64_t, 256> histogram{};
    std::uint64_t count = 0;
    const std::size_t step = static_cast<std::size_t>(image.channels);
    constexpr int half = static_cast<int>(kFilterSteps) / 2;
    for (int y = 0; y < image.height; y += 4) {
        const std::int16_t* row = image.row(y);
        for (std::size_t i = step; i < static_cast<std::size_t>(image.width) * step; i += step, ++count) {
            // As the image would show: paper lifted past white has no grain.
            const int a = std::clamp<int>(row[i], 0, kWhite), b = std::clamp<int>(row[i - step], 0, kWhite);
            const int levels = (std::abs(a - b) + half) >> 5; // whole levels, rounded
            ++histogram[static_cast<std::size_t>(std::min(levels, 255))];
        }
    }
    std::uint64_t seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[static_cast<std::size_t>(level)];
        if (seen * 2 > count)
            return level;
    }
    return 255;
}

// The skew of the lines of text, in degrees (positive when they rise to
// the right), from -2 to 2: the angle whose row profile of dark samples is
// the sharpest, on a copy reduced four times. 0 when nothing stands out.
double skewOf(const FilterImage& image)
{
    const int f = 4, w = image.width / f, h = image.height / f;
    if (w < 32 || h < 32)
        return 0.0;
    std::vector<std::int16_t> small(static_cast<std::size_t>(w) * h);
    std::vector<std::uint64_t> histogram(kLevels, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int dy = 0; dy < f; ++dy) {
                const std::int16_t* row = image.row(y * f + dy);
                for (int dx = 0; dx < f; ++dx)
                    sum += row[static_cast<std::size_t>(x * f + dx) * image.channels];
            }
            const std::int16_t v = static_cast<std::int16_t>(sum / (f * f));
            small[static_cast<std::size_t>(y) * w + x] = v;
            ++histogram[static_cast<std::size_t>(levelBin(v))];
        }
    // Dark: well below the paper, which is the bright end of the image.
    const float paper = percentileOf(histogram, static_cast<std::uint64_t>(w) * h, 0.7);
    const int threshold = static_cast<int>((paper - 40) * kFilterSteps);
    std::vector<std::pair<int, int>> dark;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (small[static_cast<std::size_t>(y) * w + x] < threshold)
                dark.emplace_back(x, y);
    if (dark.size() < 200)
        return 0.0;
    const auto sharpness = [&](double degrees) {
        const double t = std::tan(degrees * std::numbers::pi / 180.0);
        std::vector<std::uint32_t> rows(static_cast<std::size_t>(h) * 2 + 8, 0);
        const double middle = w / 2.0;
        for (const auto& [x, y] : dark) {
            const long r = std::lround(y + (x - middle) * t) + h / 2 + 4;
            if (r >= 0 && r < static_cast<long>(rows.size()))
                ++rows[static_cast<std::size_t>(r)];
        }
        double sum = 0;
        for (const std::uint32_t n : rows)
            sum += static_cast<double>(n) * n;
        return sum;
    };
    double best = 0.0, bestScore = sharpness(0.0);
    for (double a = -2.0; a <= 2.0001; a += 0.1) {
        const double score = sharpness(a);
        if (score > bestScore * 1.0001) {
            best = a;
            bestScore = score;
        }
    }
    return best;
}

// The image turned by a few degrees about its centre (bilinear), in place:
// the same size, corners that come from outside filled with the paper's
// level. Each row reads the rows of the image as it was within reach of its
// own, which a ring keeps while the rows above are overwritten.
void rotateInPlace(FilterImage& image, double degrees, std::int16_t paper)
{
    const double t = degrees * std::numbers::pi / 180.0, cs = std::cos(t), sn = std::sin(t);
    const double cx = image.width / 2.0, cy = image.height / 2.0;
    const int c = image.channels, w = image.width, h = image.height;
    const std::size_t rowSize = static_cast<std::size_t>(w) * c;
    // How far from its own row a row reads, and the rows the ring holds.
    const int reach =
        static_cast<int>(std::ceil(std::fabs(sn) * (cx + 1) + std::fabs(1 - cs) * (cy + 1))) + 2;
    const int slots = std::min(h, 2 * reach + 3);
    std::vector<std::int16_t> ring(static_cast<std::size_t>(slots) * rowSize), out(rowSize);
    const auto original = [&](int y) { return &ring[static_cast<std::size_t>(y % slots) * rowSize]; };
    int kept = 0; // rows 0 to kept - 1 have gone through the ring
    for (int y = 0; y < h; ++y) {
        for (; kept < h && kept <= y + reach + 1; ++kept)
            std::copy(image.row(kept), image.row(kept) + rowSize, original(kept));
        std::fill(out.begin(), out.end(), paper);
        for (int x = 0; x < w; ++x) {
            // The source sample shown at (x, y) once turned.
            const double sx = cs * (x - cx) - sn * (y - cy) + cx, sy = sn * (x - cx) + cs * (y - cy) + cy;
            const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            if (x0 < 0 || y0 < 0 || x0 + 1 >= w || y0 + 1 >= h || y0 + 1 >= kept || y0 < kept - slots)
                continue;
            const double ax = sx - x0, ay = sy - y0;
            const std::int16_t* a = original(y0) + static_cast<std::size_t>(x0) * c;
            const std::int16_t* b = original(y0 + 1) + static_cast<std::size_t>(x0) * c;
            for (int k = 0; k < c; ++k)
                out[static_cast<std::size_t>(x) * c + k] = static_cast<std::int16_t>(
                    std::lround((1 - ay) * ((1 - ax) * a[k] + ax * a[c + k]) + ay * ((1 - ax) * b[k] + ax * b[c + k])));
        }
        std::copy(out.begin(), out.end(), image.row(y));
    }
}

// Removes the specks of a document (black to white, one channel): dark
// marks of at most kSpeckArea samples with no other dark sample near them:
// within kSpeckDown samples up and down, and along the rows as far as three
// widths of the mark and two samples more, kSpeckDown at least. A full
// stop, the dot of an i or an accent is as small, but lies close to its
// letters: a full stop may stand three of its widths after its letter, an
// accent or a dot just above it.
constexpr int kSpeckArea = 16;
constexpr int kSpeckDown = 8;

void removeSpecks(FilterImage& image)
{
    if (image.channels != 1)
        return;
    const int w = image.width, h = image.height;
    const std::int16_t dark = filterSample(128.0);
    const auto isDark = [&](int x, int y) { return image.row(y)[x] < dark; };
    // Dark samples already walked, one bit each.
    std::vector<std::uint64_t> seen((static_cast<std::size_t>(w) * h + 63) / 64, 0);
    const auto mark = [&](int x, int y) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        const bool was = (seen[i / 64] >> (i % 64)) & 1u;
        seen[i / 64] |= std::uint64_t{1} << (i % 64);
        return !was;
    };
    std::vector<std::pair<int, int>> pending;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!isDark(x, y) || !mark(x, y))
                continue;
            // The whole mark, walked through its eight neighbours.
            int area = 0, x0 = x, x1 = x, y0 = y, y1 = y;
            pending.assign(1, {x, y});
            while (!pending.empty()) {
                const auto [px, py] = pending.back();
                pending.pop_back();
                ++area;
                x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx >= 0 && ny >= 0 && nx < w && ny < h && isDark(nx, ny) && mark(nx, ny))
                            pending.emplace_back(nx, ny);
                    }
            }
            if (area > kSpeckArea)
                continue;
            // Alone: the only dark samples around it are its own.
            const int across = std::max(kSpeckDown, 3 * (x1 - x0 + 1) + 2);
            const int ax = std::max(0, x0 - across), bx = std::min(w - 1, x1 + across);
            const int ay = std::max(0, y0 - kSpeckDown), by = std::min(h - 1, y1 + kSpeckDown);
            int around = 0;
            for (int yy = ay; yy <= by && around <= area; ++yy)
                for (int xx = ax; xx <= bx; ++xx)
                    around += isDark(xx, yy);
            if (around > area)
                continue;
            // The mark and its soft edge become paper.
            const std::int16_t white = filterSample(255.0);
            for (int yy = std::max(0, y0 - 1); yy <= std::min(h - 1, y1 + 1); ++yy)
                for (int xx = std::max(0, x0 - 1); xx <= std::min(w - 1, x1 + 1); ++xx)
                    image.row(yy)[xx] = white;
        }
}

class StandardImageFilters final : public ImageFilters {
public:
    std::optional<Image> lanczosScale(const Image& image, float scale, float aspectRatio) override
    {
        if (!wellFormed(image) || !(scale > 0.0f) || !(aspectRatio > 0.0f))
            return std::nullopt;
        const double outW = std::round(static_cast<double>(image.width) * scale * aspectRatio);
        const double outH = std::round(static_cast<double>(image.height) * scale);
        if (!(outW * outH <= 4.0e8))
            return std::nullopt;
        const int w = std::max(1, static_cast<int>(outW)), h = std::max(1, static_cast<int>(outH));
        const int c = image.channels;
        const Taps across = lanczosTaps(image.width, w);
        const Taps down = lanczosTaps(image.height, h);

        std::vector<float> middle(static_cast<std::size_t>(w) * image.height * c);
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* in = image.row(y);
            float* out = &middle[static_cast<std::size_t>(y) * w * c];
            for (int x = 0; x < w; ++x) {
                const float* weights = &across.weights[static_cast<std::size_t>(x) * across.width];
                for (int k = 0; k < c; ++k) {
                    float acc = 0.0f;
                    for (int t = 0; t < across.count[x]; ++t)
                        acc += weights[t] * in[(across.first[x] + t) * c + k];
                    out[x * c + k] = acc;
                }
            }
        }
        Image result = Image::filled(w, h, c, 0);
        const std::size_t rowSize = static_cast<std::size_t>(w) * c;
        std::vector<float> acc(rowSize);
        for (int y = 0; y < h; ++y) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            const float* weights = &down.weights[static_cast<std::size_t>(y) * down.width];
            for (int t = 0; t < down.count[y]; ++t) {
                const float* in = &middle[static_cast<std::size_t>(down.first[y] + t) * rowSize];
                for (std::size_t i = 0; i < rowSize; ++i)
                    acc[i] += weights[t] * in[i];
            }
            std::uint8_t* out = result.row(y);
            for (std::size_t i = 0; i < rowSize; ++i)
                out[i] = toByte(acc[i]);
        }
        return result;
    }

    std::optional<FilterImage> colourControls(const Image& image, float saturation, float contrast,
                                              float brightness) override
    {
        if (!wellFormed(image))
            return std::nullopt;
        const bool grey = image.channels == 1 || saturation == 0.0f;
        FilterImage result = FilterImage::filled(image.width, image.height, grey ? 1 : 3, 0);
        const std::size_t count = static_cast<std::size_t>(result.width) * result.height;
        // Nothing is clipped: paper made brighter than white stays brighter,
        // and faint ink keeps its distance from it.
        const auto adjust = [&](double v) { return filterSample(255.0 * (((v + brightness) - 0.5) * contrast + 0.5)); };
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = &image.pixels[i * image.channels];
            if (image.channels == 1) {
                result.pixels[i] = adjust(p[0] / 255.0);
                continue;
            }
            const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
            const double luma = 0.2125 * r + 0.7154 * g + 0.0721 * b;
            if (grey) {
                result.pixels[i] = adjust(luma);
                continue;
            }
            const double rgb[3] = {r, g, b};
            for (int k = 0; k < 3; ++k)
                result.pixels[i * 3 + k] = adjust(luma + saturation * (rgb[k] - luma));
        }
        return result;
    }

    static constexpr double kPaperFloor = 150.0;

    std::optional<FilterImage> documentEnhance(FilterImage image, float amount) override
    {
        if (!wellFormed(image))
            return std::nullopt;
        const double strength = std::clamp(static_cast<double>(amount), 0.0, 1.0);
        if (strength <= 0.0)
            return image;
        // A grainy scan is smoothed first: the stretching below would
        // raise its grain along with the writing.
        const bool grainy = grainOf(image) >= 2;
        if (grainy)
            blurRows(image, 1.0, [](std::int16_t* row, const float* blurred, std::size_t n) {
                for (std::size_t i = 0; i < n; ++i)
                    row[i] = filterSample(blurred[i]);
            });
        // Tiles a little larger than the strokes of ordinary print, so that
        // each one shows some paper.
        const int tile = std::clamp(std::min(image.width, image.height) / 40, 16, 64);
        // The colour controls may have lifted the paper, and faint ink with
        // it, past white: the paper's own level is the bright end of each
        // tile, whatever it is, and both steps give samples from black to
        // white again, as a document has them.
        // Both steps work in the image's own samples: each map is read from
        // the image as it is before its step.
        for (int k = 0; k < image.channels; ++k) {
            // The paper: the bright end of every tile.
            TileMap paper = tilePercentiles(image, k, tile, 0.95);
            paper.spreadAndSmooth(true);
            const std::vector<TileMap::Step> across = paper.across(image.width), down = paper.down(image.height);
            for (int y = 0; y < image.height; ++y) {
                std::int16_t* row = image.row(y);
                for (int x = 0; x < image.width; ++x) {
                    std::int16_t& sample = row[x * image.channels + k];
                    const double v = filterLevel(sample);
                    const double background =
                        std::max(16.0f, paper.at(across[static_cast<std::size_t>(x)], down[static_cast<std::size_t>(y)]));
                    const double evened = std::clamp(v * 255.0 / background, 0.0, 255.0);
                    sample = filterSample(v + strength * (evened - v));
                }
            }
        }
        for (int k = 0; k < image.channels; ++k) {
            // The writing: the dark end of every tile, once the paper is even.
            TileMap ink = tilePercentiles(image, k, tile, 0.02);
            ink.spreadAndSmooth(false);
            const std::vector<TileMap::Step> across = ink.across(image.width), down = ink.down(image.height);
            for (int y = 0; y < image.height; ++y) {
                std::int16_t* row = image.row(y);
                for (int x = 0; x < image.width; ++x) {
                    std::int16_t& sample = row[x * image.channels + k];
                    const double v = filterLevel(sample);
                    const double span =
                        255.0 - ink.at(across[static_cast<std::size_t>(x)], down[static_cast<std::size_t>(y)]);
                    // Only where there is writing to speak of; stretching an
                    // empty area would only raise its noise. Ink already
                    // darker than black is not made lighter.
                    if (span < 48.0)
                        continue;
                    const double gain = std::clamp(255.0 / span, 1.0, 3.0);
                    double stretched = std::max(0.0, 255.0 - (255.0 - v) * gain);
                    // On a grainy scan, what is left near the paper is its
                    // grain, raised by the stretch: it goes back to white.
                    if (grainy && stretched > kPaperFloor)
                        stretched = 255.0;
                    sample = filterSample(v + strength * (stretched - v));
                }
            }
        }
        // Specks on the paper would be read as punctuation at the ends of
        // lines, or as stray letters.
        removeSpecks(image);
        // A page scanned slightly askew is straightened: tilted lines read
        // worse and run into each other's bands.
        const double skew = skewOf(image);
        if (std::fabs(skew) >= 0.25)
            rotateInPlace(image, -skew, filterSample(255.0));
        return image;
    }

    bool blank(const Image& image) override
    {
        if (!wellFormed(image))
            return true;
        // Each tile's paper is its median; ink is what lies a clear step
        // away from it, darker or lighter (white writing on dark paper), the
        // step being at least the paper's own grain. Uneven lighting changes
        // the paper from tile to tile, not within one. Ink counts only in
        // blocks of 2 x 2 samples, so that dust, one sample at a time, does
        // not. The test leans towards ink: a blank page taken for a written
        // one costs time, the other way round it would lose text.
        constexpr int tile = 64, step = 12;
        constexpr int specks = 4; // blocks a blank page may show
        const int c = image.channels;
        const auto sample = [c](const std::uint8_t* row, int x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * c;
            return c == 1 ? p[0] : std::min({p[0], p[1], p[2]});
        };
        const int columns = (image.width + tile - 1) / tile;
        std::vector<std::array<std::uint32_t, 256>> histograms(static_cast<std::size_t>(columns));
        std::vector<int> dark(static_cast<std::size_t>(columns)), light(static_cast<std::size_t>(columns));
        int blocks = 0;
        for (int top = 0; top < image.height; top += tile) {
            const int bottom = std::min(image.height, top + tile);
            for (std::array<std::uint32_t, 256>& histogram : histograms)
                histogram.fill(0);
            for (int y = top; y < bottom; ++y) {
                const std::uint8_t* row = image.row(y);
                for (int x = 0; x < image.width; ++x)
                    ++histograms[static_cast<std::size_t>(x / tile)][sample(row, x)];
            }
            for (int t = 0; t < columns; ++t) {
                const std::array<std::uint32_t, 256>& histogram = histograms[static_cast<std::size_t>(t)];
                std::uint64_t count = 0;
                for (const std::uint32_t n : histogram)
                    count += n;
                // The levels below which 5%, 50% and 95% of the tile lie.
                int levels[3] = {0, 0, 0};
                const std::uint64_t wanted[3] = {count / 20, count / 2, count - count / 20};
                std::uint64_t seen = 0;
                for (int level = 0, k = 0; level < 256 && k < 3; ++level) {
                    seen += histogram[static_cast<std::size_t>(level)];
                    while (k < 3 && seen > wanted[k])
                        levels[k++] = level;
                }
                const int grain = std::min(levels[2] - levels[1], levels[1] - levels[0]);
                const int gap = std::max(step, grain);
                dark[static_cast<std::size_t>(t)] = levels[1] - gap;
                light[static_cast<std::size_t>(t)] = levels[1] + gap;
            }
            for (int y = top; y < bottom && y + 1 < image.height; ++y) {
                const std::uint8_t* row = image.row(y);
                const std::uint8_t* next = image.row(y + 1);
                for (int x = 0; x + 1 < image.width; ++x) {
                    const int lo = dark[static_cast<std::size_t>(x / tile)];
                    const int hi = light[static_cast<std::size_t>(x / tile)];
                    const auto ink = [lo, hi](int v) { return v < lo || v > hi; };
                    if (ink(sample(row, x)) && ink(sample(row, x + 1)) && ink(sample(next, x)) &&
                        ink(sample(next, x + 1)) && ++blocks > specks)
                        return false;
                }
            }
        }
        return true;
    }

    std::optional<FilterImage> unsharpMask(FilterImage image, float radius, float intensity) override
    {
        if (!wellFormed(image))
            return std::nullopt;
        if (!(radius > 0.0f))
            return image;
        blurRows(image, radius, [intensity](std::int16_t* row, const float* blurred, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) {
                const float v = filterLevel(row[i]);
                row[i] = filterSample(v + intensity * (v - blurred[i]));
            }
        });
        return image;
    }
};

} // namespace

std::unique_ptr<ImageFilters> makeImageFilters()
{
    return std::make_unique<StandardImageFilters>();
}

} // namespace vemo::platform

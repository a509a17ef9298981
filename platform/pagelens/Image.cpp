/*
 * Converts rasters between bytes and finer-stepped filter samples, cuts rectangles out of them,
 * turns pictures upright and reduces them to grey. The two sample conversions share one template
 * that keeps the dimensions and maps sample by sample, and both cropImage overloads share another.
 * Pixel functions touch no state outside their arguments and result. The allocator setting is
 * different: it holds for the whole process.
 */
#include "platform/pagelens/Image.h"

#include <algorithm>
#include <cmath>

#include <malloc.h>

namespace vemo::platform {

namespace {

// The image with each sample given by convert.
template <typename To, typename From, typename Convert>
Raster<To> converted(const Raster<From>& image, Convert convert)
{
    Raster<To> out;
    out.width = image.width;
    out.height = image.height;
    out.channels = image.channels;
    out.pixels.resize(image.pixels.size());
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        out.pixels[i] = convert(image.pixels[i]);
    return out;
}

template <typename Sample>
std::optional<Raster<Sample>> crop(const Raster<Sample>& image, int x, int y, int width, int height)
{
    // Comparing x with image.width - width, rather than x + width with image.width, cannot
    // overflow, since width is known to be positive by then. In an image 100 wide, a crop 30 wide
    // may start at 0 to 70.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > image.width - width || y > image.height - height)
        return std::nullopt;
    Raster<Sample> out = Raster<Sample>::filled(width, height, image.channels, 0);
    const std::size_t rowSamples = static_cast<std::size_t>(width) * image.channels;
    for (int r = 0; r < height; ++r) {
        const Sample* from = image.row(y + r) + static_cast<std::size_t>(x) * image.channels;
        std::copy(from, from + rowSamples, out.row(r));
    }
    return out;
}

} // namespace

FilterImage toFilterImage(const Image& image)
{
    // The largest result, 255 * 32 = 8160, uses about a quarter of the positive 16-bit range; the
    // rest is headroom for the filters.
    return converted<std::int16_t>(
        image, [](std::uint8_t v) { return static_cast<std::int16_t>(v * static_cast<int>(kFilterSteps)); });
}

Image renderFilterImage(const FilterImage& image)
{
    return converted<std::uint8_t>(image, [](std::int16_t sample) {
        // Sample 47 gives (47 + 16) / 32 = 1 and 48 gives 2. The division truncates towards zero,
        // and the clamp takes what is still negative.
        constexpr int steps = static_cast<int>(kFilterSteps);
        const int v = (sample + steps / 2) / steps; // to the nearest step; below 0 is black
        return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    });
}

void returnLargeBuffersToTheSystem()
{
    // A fixed threshold also stops the allocator from raising it after the
    // first large block is freed, which would send the next ones to the heap.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
}

std::optional<Image> cropImage(const Image& image, int x, int y, int width, int height)
{
    return crop(image, x, y, width, height);
}

std::optional<FilterImage> cropImage(const FilterImage& image, int x, int y, int width, int height)
{
    return crop(image, x, y, width, height);
}

Image orientImage(Image image, int exifOrientation)
{
    if (exifOrientation < 2 || exifOrientation > 8)
        return image;
    // Orientations 5 to 8 exchange width and height.
    const bool swaps = exifOrientation >= 5;
    const int w = image.width, h = image.height, c = image.channels;
    Image out = Image::filled(swaps ? h : w, swaps ? w : h, c, 0);
    for (int oy = 0; oy < out.height; ++oy) {
        for (int ox = 0; ox < out.width; ++ox) {
            // (sx, sy): the stored pixel shown at (ox, oy) once upright.
            int sx = 0, sy = 0;
            // The early return leaves only 2 to 8, so one of the cases always sets sx and sy.
            switch (exifOrientation) {
            case 2:
                sx = w - 1 - ox;
                sy = oy;
                break;
            case 3:
                sx = w - 1 - ox;
                sy = h - 1 - oy;
                break;
            case 4:
                sx = ox;
                sy = h - 1 - oy;
                break;
            case 5:
                sx = oy;
                sy = ox;
                break;
            case 6:
                // For a stored image 4 wide and 3 high, the output is 3 wide and 4 high, and its
                // (0, 0) reads stored (0, 2): the bottom left corner comes to the top left, a
                // clockwise quarter turn.
                sx = oy;
                sy = h - 1 - ox;
                break;
            case 7:
                sx = w - 1 - oy;
                sy = h - 1 - ox;
                break;
            case 8:
                sx = w - 1 - oy;
                sy = ox;
                break;
            }
            const std::uint8_t* from = image.row(sy) + static_cast<std::size_t>(sx) * c;
            std::uint8_t* to = out.row(oy) + static_cast<std::size_t>(ox) * c;
            for (int k = 0; k < c; ++k)
                to[k] = from[k];
        }
    }
    return out;
}

Image toGrey(const Image& image)
{
    if (image.channels == 1)
        return image;
    Image out = Image::filled(image.width, image.height, 1, 0);
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = image.pixels.data() + i * image.channels;
        // The weights add up to 1, so white stays 255; pure red gives 0.2126 * 255 = 54.2, stored
        // as 54. Three samples are read per pixel, so an image that is not grey needs at least
        // three channels.
        const double luma = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        out.pixels[i] = static_cast<std::uint8_t>(std::lround(std::fmin(255.0, luma)));
    }
    return out;
}

} // namespace vemo::platform

// An in-memory 8-bit bitmap and the few geometric operations done on it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vemo::platform {

// Rows from top to bottom, no padding; one channel (grey) or three (RGB).
// A bitmap holds bytes; a filter image holds the samples a chain of image
// filters works in (see FilterImage).
template <typename Sample>
struct Raster {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<Sample> pixels;

    // A width x height image with every sample set to value.
    static Raster filled(int width, int height, int channels, Sample value)
    {
        Raster image;
        image.width = width > 0 ? width : 0;
        image.height = height > 0 ? height : 0;
        image.channels = channels;
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * channels, value);
        return image;
    }

    bool empty() const { return width <= 0 || height <= 0; }
    Sample* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width * channels; }
    const Sample* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width * channels; }
};

// A bitmap: 0 black, 255 white.
using Image = Raster<std::uint8_t>;

// An image between filters: samples on the bitmap's scale, but in steps of
// 1/32 and from -1024 to 1023, so that what one filter pushes past white or
// black (raised contrast, a brighter paper) is still there for the next one,
// as it is when filters work in floating point. Only rendering the image
// into a bitmap clips and rounds it.
using FilterImage = Raster<std::int16_t>;

inline constexpr float kFilterSteps = 32.0f;

// A filter sample's value on the bitmap's scale, and the sample for a value
// (rounded half away from zero, and clipped to the range a sample holds).
inline float filterLevel(std::int16_t sample)
{
    return static_cast<float>(sample) / kFilterSteps;
}
inline std::int16_t filterSample(double level)
{
    const double steps = level * kFilterSteps;
    if (!(steps > -32768.0))
        return -32768;
    if (steps >= 32767.0)
        return 32767;
    return static_cast<std::int16_t>(steps >= 0 ? static_cast<int>(steps + 0.5) : -static_cast<int>(0.5 - steps));
}

// The bitmap as a filter image, and a filter image rendered into a bitmap.
FilterImage toFilterImage(const Image& image);
Image renderFilterImage(const FilterImage& image);

// From now on, large blocks of memory (pixel buffers, the engine's page
// data) are mapped from the system for each use and given back when freed,
// so that the heap does not grow from page to page with the holes they
// would leave in it. For the program, called once at start-up.
void returnLargeBuffersToTheSystem();

// The part of the image inside (x, y, width, height), rows counted from the
// top; nothing when the rectangle is empty or not wholly inside the image.
std::optional<Image> cropImage(const Image& image, int x, int y, int width, int height);
std::optional<FilterImage> cropImage(const FilterImage& image, int x, int y, int width, int height);

// The image turned and mirrored as an EXIF orientation (1 to 8) says, so
// that it comes out upright; any other value leaves it as it is (and
// gives back the image itself, not a copy).
Image orientImage(Image image, int exifOrientation);

// The image as one grey channel (Rec. 709 luma for colour images).
Image toGrey(const Image& image);

} // namespace vemo::platform

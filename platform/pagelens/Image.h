// An in-memory 8-bit bitmap and the few geometric operations done on it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vemo::platform {

// Rows from top to bottom, no padding; one channel (grey) or three (RGB).
struct Image {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<std::uint8_t> pixels;

    // A width x height image with every sample set to value.
    static Image filled(int width, int height, int channels, std::uint8_t value);

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width * channels; }
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width * channels; }
};

// From now on, large blocks of memory (pixel buffers, the engine's page
// data) are mapped from the system for each use and given back when freed,
// so that the heap does not grow from page to page with the holes they
// would leave in it. For the program, called once at start-up.
void returnLargeBuffersToTheSystem();

// The part of the image inside (x, y, width, height), rows counted from the
// top; nothing when the rectangle is empty or not wholly inside the image.
std::optional<Image> cropImage(const Image& image, int x, int y, int width, int height);

// The image turned and mirrored as an EXIF orientation (1 to 8) says, so
// that it comes out upright; any other value leaves it as it is (and
// gives back the image itself, not a copy).
Image orientImage(Image image, int exifOrientation);

// The image as one grey channel (Rec. 709 luma for colour images).
Image toGrey(const Image& image);

} // namespace vemo::platform

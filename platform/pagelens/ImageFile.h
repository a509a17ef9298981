// Reading image files (any format leptonica decodes) with their EXIF
// orientation, and writing PNG files.
#pragma once

#include "platform/pagelens/Image.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vemo::platform {

// Files whose header claims more pixels than this are refused before any
// pixel is decoded: a hostile header must not cause a huge allocation.
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;

struct DecodedImage {
    Image image;                             // grey or RGB, transparency flattened on white
    std::optional<std::int64_t> orientation; // the EXIF orientation entry as stored, if any
};

// The first image of the file, or nothing when the file cannot be decoded.
std::optional<DecodedImage> readImageFile(const std::string& path);

// Writes the image as a PNG file. The data goes to a temporary file in the
// same folder, renamed over the path once complete, so a failed write never
// leaves a partial file at the path.
bool writePngFile(const std::string& path, const Image& image);

} // namespace vemo::platform

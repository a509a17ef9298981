// The image operations applied before text recognition.
#pragma once

#include "platform/pagelens/Image.h"

#include <memory>
#include <optional>

namespace vemo::platform {

class ImageFilters {
public:
    virtual ~ImageFilters() = default;

    // Lanczos resampling: the width is multiplied by scale x aspectRatio, the
    // height by scale (each rounded, at least 1 pixel).
    virtual std::optional<Image> lanczosScale(const Image& image, float scale, float aspectRatio) = 0;

    // Saturation (0 gives grey, 1 keeps the colours), then brightness added
    // to every sample, then contrast around mid-grey; samples on a 0..1 scale.
    // A saturation of 0 gives a one-channel image. The result is a filter
    // image, unclipped; the two filters below take it whole, so that they
    // can work in its own samples, and give it back.
    virtual std::optional<FilterImage> colourControls(const Image& image, float saturation, float contrast,
                                                      float brightness) = 0;

    // Document enhancer: evens out the paper's background (shadows, stains,
    // uneven lighting) and raises the local contrast of the writing; amount
    // from 0 (nothing) to 1 (full effect). A grainy scan is smoothed first
    // and its paper cleaned of the grain; a page whose lines lean by a
    // quarter of a degree or more (up to two) is straightened, at the same
    // size.
    virtual std::optional<FilterImage> documentEnhance(FilterImage image, float amount) = 0;

    // Whether the image holds no ink: apart from a few specks, no sample is
    // clearly darker than the paper around it. Such a page has no text.
    virtual bool blank(const Image& image) = 0;

    // Unsharp mask: image + intensity x (image - Gaussian blur of radius).
    virtual std::optional<FilterImage> unsharpMask(FilterImage image, float radius, float intensity) = 0;
};

// The implementation on the program's own image code.
std::unique_ptr<ImageFilters> makeImageFilters();

} // namespace vemo::platform

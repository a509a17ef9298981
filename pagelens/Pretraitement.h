// Preparing an image for recognition: orientation, preprocessing, origin.
#pragma once

#include "platform/pagelens/Image.h"

#include <optional>

namespace vemo::platform {
class ImageFilters;
}

namespace pagelens {

struct Contexte;

// The enlargement of an image of w x h pixels: towards a width of 1500
// pixels, at most 4 times, and about 60 million pixels at most; 1 for an
// image 1500 pixels wide or more. Only a factor above 1 enlarges.
double facteurAgrandissement(double w, double h);

// Enlarges small images, removes colour and raises contrast, evens out the
// paper and sharpens; a filter that gives nothing is passed over. The
// result is a filter image, not yet clipped to a bitmap.
vemo::platform::FilterImage pretraiter(vemo::platform::Image image, vemo::platform::ImageFilters& filtres);

// The width and height of the image once prepared: turned upright and,
// unless "--brut" was given, enlarged as pretraiter enlarges it.
struct TaillePreparee {
    int largeur = 0;
    int hauteur = 0;
};
TaillePreparee taillePreparee(const vemo::platform::Image& image, int orientation, const Contexte& contexte);

// The image turned upright by its EXIF orientation (1 to 8) and, unless
// "--brut" was given, preprocessed; nothing if it cannot be rendered.
std::optional<vemo::platform::Image> preparer(vemo::platform::Image image, int orientation, const Contexte& contexte);

} // namespace pagelens

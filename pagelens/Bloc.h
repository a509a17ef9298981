// The records that carry text: one block, and the result of one page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pagelens {

// One piece of text with its box, origin at the page's top-left corner.
// The unit is the page's: pixels of the prepared bitmap for a recognised
// page, PDF points from the crop box for a page read from its text layer.
struct Bloc {
    std::string texte;
    float confiance = 0.f; // 0 to 1; 1 for text taken from a text layer
    double x = 0;
    double yHaut = 0; // top edge, downwards from the top of the page
    double largeur = 0;
    double hauteur = 0;
};

using Ligne = std::vector<Bloc>;

struct PageResultat {
    std::int64_t page = 1;     // from 1
    std::vector<Ligne> lignes; // top to bottom, each left to right
    double largeur = 0;        // in the unit of the page's blocks
    double hauteur = 0;
};

} // namespace pagelens

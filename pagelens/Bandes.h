// The overlapping horizontal bands in which a bitmap is recognised.
#pragma once

#include <cstdint>
#include <vector>

namespace pagelens {

struct Bande {
    std::int64_t debut = 0, fin = 0;           // rows debut .. fin - 1 of the bitmap
    std::int64_t zoneBasse = 0, zoneHaute = 0; // the band keeps blocks whose centre is in [zoneBasse, zoneHaute)
};

struct Decoupage {
    std::int64_t hauteurBande = 0; // the smaller of 1.5 widths and the height
    std::int64_t marge = 0;        // hauteurBande / 10
    std::int64_t recouvrement = 0; // hauteurBande / 5
    std::vector<Bande> bandes;
};

// The bands of a bitmap of largeur x hauteur pixels; none when either is below 1.
Decoupage decouperEnBandes(std::int64_t largeur, std::int64_t hauteur);

} // namespace pagelens

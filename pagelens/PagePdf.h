// A PDF page: its text layer, its completion by recognition, its rendering.
#pragma once

#include "pagelens/Bloc.h"
#include "platform/pagelens/Image.h"

#include <cstdint>
#include <optional>

namespace vemo::platform {
class PdfPage;
}

namespace pagelens {

struct Contexte;

// The page's text layer as lines of one block each, in points from the crop
// box's top-left corner; nothing with "--force-ocr", when the trimmed text
// has fewer than 20 characters, or when no line holds text.
std::optional<PageResultat> lireCoucheTexte(const vemo::platform::PdfPage& page, std::int64_t numero,
                                            const Contexte& contexte);

// The text-layer result completed with what recognition finds outside its
// lines, all lines sorted by their first block's centre; nothing when the
// page is rotated or recognition gives nothing.
std::optional<PageResultat> completerAvecVision(const vemo::platform::PdfPage& page, const PageResultat& coucheTexte,
                                                const Contexte& contexte);

// The share of the box (in points) that the text layer's blocks, each grown
// by 2 points on every side, cover; overlapping blocks each count.
double partCouverte(const Bloc& boite, const PageResultat& coucheTexte);

struct TailleRendu {
    double echelle = 0; // pixels per point
    std::int64_t largeur = 0, hauteur = 0;
};

// The upright size of the page at dpi, its longer side at most coteMax pixels.
TailleRendu tailleRendu(const vemo::platform::PdfPage& page, double dpi, double coteMax);

// The page drawn upright in grey on white at that size; nothing for an
// empty size or when rendering fails.
std::optional<vemo::platform::Image> rendrePage(const vemo::platform::PdfPage& page, double dpi, double coteMax);

} // namespace pagelens

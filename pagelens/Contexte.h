// What every step of a run reads: the settings and the services.
#pragma once

#include "pagelens/Reglages.h"
#include "pagelens/Reparations.h"

namespace vemo::platform {
class ImageFilters;
class TextRecognizer;
} // namespace vemo::platform

namespace pagelens {

struct Contexte {
    const Reglages& reglages;
    vemo::platform::TextRecognizer& reconnaisseur;
    vemo::platform::ImageFilters& filtres; // renders every filtered image
    const TableHomoglyphes& homoglyphes;
    const MotifsDate& motifs;
};

} // namespace pagelens

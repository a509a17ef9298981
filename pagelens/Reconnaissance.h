// Banded text recognition of a prepared bitmap.
#pragma once

#include "pagelens/Bloc.h"
#include "platform/pagelens/Image.h"

#include <optional>
#include <string>
#include <vector>

namespace pagelens {

struct Contexte;

struct Reconnaissance {
    std::vector<Ligne> lignes;         // in pixels of the bitmap, top-left origin
    std::optional<std::string> erreur; // the service's description when a band failed
};

// Recognises the bitmap band by band, repairs every block, and groups the
// blocks into lines.
Reconnaissance reconnaitre(const vemo::platform::Image& bitmap, const Contexte& contexte);

} // namespace pagelens

// The two forms of the output: plain text and JSON.
#pragma once

#include "pagelens/Bloc.h"

#include <string>
#include <vector>

namespace pagelens {

// Blocks joined by a space, lines and pages by "\n", then one "\n".
std::string texteBrut(const std::vector<PageResultat>& pages);

struct TexteJSON {
    std::string texte;  // the document and one "\n", when it could be written
    std::string erreur; // otherwise what went wrong
};

// {"lignes": [...]} with one record per block, its box as fractions of the
// page with the origin at the lower-left corner.
TexteJSON texteJSON(const std::vector<PageResultat>& pages);

} // namespace pagelens

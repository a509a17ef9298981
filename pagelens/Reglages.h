// The command line and what it sets for the whole run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagelens {

inline constexpr const char* kUsage = "Usage: pagelens <chemin> [--pages N] [--json] [--brut] [--debug] [--force-ocr]";

struct Reglages {
    std::vector<std::string> args;  // the program path first
    std::string chemin;             // the input file
    bool sortieJSON = false;        // --json
    bool sansPretraitement = false; // --brut
    bool debug = false;             // --debug
    bool forcerOCR = false;         // --force-ocr
    std::int64_t maxPages = 0;      // --pages N; 0 means all pages
};

// The settings given by the process arguments, or nothing when no path is
// given (the caller then prints the usage line).
std::optional<Reglages> lireArguments(const std::vector<std::string>& args);

// A decimal integer: an optional sign and digits, nothing else, within the
// signed 64-bit range.
std::optional<std::int64_t> lireEntier(std::string_view texte);

// Whether the path's extension, in any letter case, is "pdf".
bool estCheminPdf(const std::string& chemin);

// The path without the extension of its last component.
std::string cheminSansExtension(const std::string& chemin);

} // namespace pagelens

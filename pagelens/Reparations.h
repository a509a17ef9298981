// Repairs of recognised text: look-alike Cyrillic letters and broken dates.
#pragma once

#include "platform/pagelens/Image.h"
#include "platform/pagelens/RegexMatcher.h"
#include "platform/pagelens/TextRecognizer.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pagelens {

struct Contexte;

// One user-perceived character to another.
using TableHomoglyphes = std::map<std::string, std::string, std::less<>>;

// The 23 Cyrillic letters that recognition takes for Latin ones.
const TableHomoglyphes& homoglyphes();

// The text with every character found in the table replaced by its entry.
std::string remplacerHomoglyphes(std::string_view texte, const TableHomoglyphes& table);

// A full date, and the start of one with at least two digits of year.
inline constexpr std::string_view regexDateValide = R"(\b\d{1,2}[./-]\d{1,2}[./-]\d{4}\b)";
inline constexpr std::string_view regexDebutDate = R"(\b\d{1,2}[./-]\d{1,2}[./-]\d{2})";

struct MotifsDate {
    vemo::platform::RegexMatcher dateValide;
    vemo::platform::RegexMatcher debutDate;

    static MotifsDate creer();
};

// True when the text holds the start of a date but no full date.
bool dateCassee(std::string_view texte, const MotifsDate& motifs);

struct TexteRetenu {
    std::string texte;
    float confiance = 0.f;
};

// The text and confidence kept for one observation recognised in bitmap.
std::optional<TexteRetenu> texteRetenu(const vemo::platform::TextObservation& observation,
                                       const vemo::platform::Image& bitmap, const Contexte& contexte);

// Reads again, without language correction, the part of the bitmap around a
// box (normalised, lower-left origin); the text read when it holds a full date.
std::optional<std::string> relireSansCorrection(const vemo::platform::Image& bitmap,
                                                const vemo::platform::NormalizedRect& boite, const Contexte& contexte);

} // namespace pagelens

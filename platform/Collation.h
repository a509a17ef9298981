#pragma once
// Locale-aware comparison and search of UTF-16 text.
//
// Two sensitivities: sensitive compares base letters, diacritics and case;
// insensitive compares base letters only. Character widths are ignored by
// comparisons at both sensitivities. Texts are given as pointer and length
// (not NUL-terminated) and are read in place, never copied.

#include <cstdint>
#include <memory>
#include <string>

namespace vemo::platform {

class Locale;

class Collation {
public:
    // The collation rules of the locale; null when none can be made.
    static std::unique_ptr<Collation> Create(const Locale& locale);
    // An independent copy with the same rules; null when it cannot be made.
    std::unique_ptr<Collation> Clone() const;
    ~Collation();

    Collation(const Collation&) = delete;
    Collation& operator=(const Collation&) = delete;

    // Stores -1, 0 or 1 in result. False when the texts cannot be compared
    // (a null text with units, a negative length, a platform failure); result
    // is then left alone.
    bool Compare(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength, bool sensitive,
                 int& result) const;

    // The first occurrence of the pattern in the text: its 0-based position
    // and the length of the matched text, which may differ from the
    // pattern's (ß matches ss when insensitive). False when there is none or
    // the search cannot be made. A sensitive search also tells widths apart.
    bool Find(const char16_t* text, int32_t textLength, const char16_t* pattern, int32_t patternLength, bool sensitive,
              int32_t& position, int32_t& length) const;

    // The version of the collation rules and data, e.g. "153.120"; it changes
    // whenever the order of some texts may change.
    static std::string Version();

private:
    struct Rules;
    explicit Collation(std::unique_ptr<Rules> rules);

    std::unique_ptr<Rules> fRules;
};

}  // namespace vemo::platform

/*
 * Compares and searches UTF-16 text with ICU collators set up for one locale. Create makes one
 * base collator and derives three configured copies from it, Clone copies those three, and Compare
 * and Find pick one by the sensitivity asked for. A Collation exists only with all three present,
 * so Compare and Find use them without testing for null.
 */
#include "platform/Collation.h"

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>
#include <unicode/unistr.h>

#include <new>

#include "platform/Locale.h"

namespace vemo::platform {

// Three collators on the same rules, all made once: comparisons ignore widths
// at both sensitivities (primary strength, or secondary strength with the
// case level), while the string search compares collation elements masked by
// strength and would not see the case level, so sensitive searches use the
// tertiary strength.
struct Collation::Rules {
    // Serves insensitive comparisons and insensitive searches alike.
    std::unique_ptr<icu::Collator> fInsensitive;
    std::unique_ptr<icu::Collator> fSensitive;
    std::unique_ptr<icu::Collator> fSensitiveSearch;
};

namespace {

bool Readable(const char16_t* text, int32_t length)
{
    return length >= 0 && (text != nullptr || length == 0);
}

// Empty texts need no pointer; ICU wants one.
const char16_t* NonNull(const char16_t* text)
{
    return text != nullptr ? text : u"";
}

// Works on a clone, so the base keeps its own settings for the next call. Null when the clone or
// the case-level setting fails.
std::unique_ptr<icu::Collator> Configured(const icu::Collator& base, icu::Collator::ECollationStrength strength,
                                          bool caseLevel)
{
    std::unique_ptr<icu::Collator> collator(base.clone());
    if (collator == nullptr)
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    collator->setStrength(strength);
    collator->setAttribute(UCOL_CASE_LEVEL, caseLevel ? UCOL_ON : UCOL_OFF, status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

}  // namespace

Collation::Collation(std::unique_ptr<Rules> rules) : fRules(std::move(rules)) {}

// Defined here, where Rules is a complete type; the unique_ptr member could not delete it from the
// header.
Collation::~Collation() = default;

std::unique_ptr<Collation> Collation::Create(const Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> base(icu::Collator::createInstance(icu::Locale(locale.GetID().c_str()), status));
    if (U_FAILURE(status) || base == nullptr)
        return nullptr;
    auto rules = std::unique_ptr<Rules>(new (std::nothrow) Rules);
    if (rules == nullptr)
        return nullptr;
    rules->fInsensitive = Configured(*base, icu::Collator::PRIMARY, false);
    rules->fSensitive = Configured(*base, icu::Collator::SECONDARY, true);
    rules->fSensitiveSearch = Configured(*base, icu::Collator::TERTIARY, false);
    if (rules->fInsensitive == nullptr || rules->fSensitive == nullptr || rules->fSensitiveSearch == nullptr)
        return nullptr;
    // The constructor is private, which rules out make_unique. A failed allocation yields a null
    // pointer, and so a null result.
    auto* collation = new (std::nothrow) Collation(std::move(rules));
    return std::unique_ptr<Collation>(collation);
}

// Each collator is cloned, so the copy shares no collator object with the original and may outlive
// it.
std::unique_ptr<Collation> Collation::Clone() const
{
    auto rules = std::unique_ptr<Rules>(new (std::nothrow) Rules);
    if (rules == nullptr)
        return nullptr;
    rules->fInsensitive.reset(fRules->fInsensitive->clone());
    rules->fSensitive.reset(fRules->fSensitive->clone());
    rules->fSensitiveSearch.reset(fRules->fSensitiveSearch->clone());
    if (rules->fInsensitive == nullptr || rules->fSensitive == nullptr || rules->fSensitiveSearch == nullptr)
        return nullptr;
    auto* collation = new (std::nothrow) Collation(std::move(rules));
    return std::unique_ptr<Collation>(collation);
}

bool Collation::Compare(const char16_t* a, int32_t aLength, const char16_t* b, int32_t bLength, bool sensitive,
                        int& result) const
{
    // The OR of the two lengths is negative exactly when at least one of them is, since the sign
    // bit carries over: -1 | 5 is -1, while 3 | 5 is 7.
    if ((aLength | bLength) < 0 || (a == nullptr && aLength != 0) || (b == nullptr && bLength != 0))
        return false;
    const icu::Collator& collator = sensitive ? *fRules->fSensitive : *fRules->fInsensitive;
    UErrorCode status = U_ZERO_ERROR;
    // UCOL_LESS, UCOL_EQUAL and UCOL_GREATER are -1, 0 and 1.
    const UCollationResult order = collator.compare(NonNull(a), aLength, NonNull(b), bLength, status);
    if (U_FAILURE(status))
        return false;
    // Written only after success, which leaves the caller's value untouched on every false return.
    result = static_cast<int>(order);
    return true;
}

bool Collation::Find(const char16_t* text, int32_t textLength, const char16_t* pattern, int32_t patternLength,
                     bool sensitive, int32_t& position, int32_t& length) const
{
    // An empty text or pattern counts as not found, before ICU sees it.
    if (!Readable(text, textLength) || !Readable(pattern, patternLength) || textLength == 0 || patternLength == 0)
        return false;
    // Read-only aliases of the callers' buffers.
    const icu::UnicodeString textAlias(false, text, textLength);
    const icu::UnicodeString patternAlias(false, pattern, patternLength);
    // StringSearch takes a non-const RuleBasedCollator. The cast is unchecked and relies on ICU's
    // createInstance having made a rule-based collator.
    auto* collator =
        static_cast<icu::RuleBasedCollator*>(sensitive ? fRules->fSensitiveSearch.get() : fRules->fInsensitive.get());
    UErrorCode status = U_ZERO_ERROR;
    // The null break iterator means matches are not held to word or other text boundaries. The
    // search refers to the callers' buffers through the aliases, so these must stay valid until it
    // is done.
    icu::StringSearch search(patternAlias, textAlias, collator, nullptr, status);
    if (U_FAILURE(status))
        return false;
    const int32_t found = search.first(status);
    // USEARCH_DONE is the ordinary "no match" result and comes without an error status, so both
    // are tested.
    if (U_FAILURE(status) || found == USEARCH_DONE)
        return false;
    position = found;
    // The length is counted in the text, not the pattern: searching "Straße" for "strasse"
    // insensitively gives position 0 and length 6, though the pattern has 7 units.
    length = search.getMatchedLength();
    return true;
}

std::string Collation::Version()
{
    // Asked of the root collator once and then kept, so the result does not depend on any
    // Collation's locale. It is empty when the root collator cannot be made.
    static const std::string sVersion = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> root(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || root == nullptr)
            return std::string();
        UVersionInfo version;
        root->getVersion(version);
        char text[U_MAX_VERSION_STRING_LENGTH] = {};
        u_versionToString(version, text);
        return std::string(text);
    }();
    return sVersion;
}

}  // namespace vemo::platform

/*
 * Turns a UTF-8 pattern into an ICU pattern held behind a private struct, then searches UTF-8
 * texts with it. Both strings are converted to UTF-16 first, and each search makes its own
 * matcher, so no match state carries over between calls.
 */
#include "platform/pagelens/RegexMatcher.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace vemo::platform {

struct RegexMatcher::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

RegexMatcher::RegexMatcher(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
// Defined here because unique_ptr needs Compiled complete to destroy it; a moved-from object holds
// null and must not be searched.
RegexMatcher::RegexMatcher(RegexMatcher&&) noexcept = default;
RegexMatcher& RegexMatcher::operator=(RegexMatcher&&) noexcept = default;
RegexMatcher::~RegexMatcher() = default;

std::optional<RegexMatcher> RegexMatcher::compile(std::string_view pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, 0, where, status));
    if (U_FAILURE(status) || !compiled)
        return std::nullopt;
    return RegexMatcher(std::make_unique<Compiled>(Compiled{std::move(compiled)}));
}

bool RegexMatcher::search(std::string_view text) const
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU's matcher refers to this string rather than copying it, so it must outlive the matcher.
    const icu::UnicodeString subject =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(subject, status));
    if (U_FAILURE(status) || !matcher)
        return false;
    const bool found = matcher->find(0, status);
    return U_SUCCESS(status) && found;
}

} // namespace vemo::platform

/*
 * Trims and segments UTF-8 text with ICU. Trimming walks the bytes in place and copies only the
 * remaining range, while splitting and counting share one walker over a UTF-16 copy, so the count
 * equals the number of pieces for the same text.
 */
#include "platform/pagelens/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace vemo::platform {
namespace {

icu::UnicodeString fromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Calls visit with half-open UTF-16 index ranges in text order: "e" plus a combining acute gives
// one call with 0 and 2. Empty text gives no call.
template <class Visit>
void forEachCharacter(std::string_view utf8, Visit visit)
{
    const icu::UnicodeString text = fromUtf8(utf8);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        // Without break rules, one code point per character.
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
            visit(text, i, text.moveIndex32(i, 1));
        return;
    }
    breaks->setText(text);
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        visit(text, start, end);
}

} // namespace

std::string trimWhitespace(std::string_view utf8)
{
    std::size_t begin = 0, end = utf8.size();
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    while (begin < end) {
        int32_t i = static_cast<int32_t>(begin);
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // An ill-formed byte decodes to a negative value and ends the trim, so it stays in the
        // result.
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        begin = static_cast<std::size_t>(i);
    }
    // After all-white input begin already equals end, so this loop is skipped and the result is
    // empty. For " a\n" begin is 1 and end goes from 3 to 2.
    while (end > begin) {
        int32_t i = static_cast<int32_t>(end);
        UChar32 c;
        U8_PREV(bytes, 0, i, c);
        if (c < 0 || !u_isUWhiteSpace(c))
            break;
        end = static_cast<std::size_t>(i);
    }
    return std::string(utf8.substr(begin, end - begin));
}

std::vector<std::string> splitCharacters(std::string_view utf8)
{
    std::vector<std::string> characters;
    forEachCharacter(utf8, [&](const icu::UnicodeString& text, int32_t start, int32_t end) {
        std::string piece;
        text.tempSubStringBetween(start, end).toUTF8String(piece);
        characters.push_back(std::move(piece));
    });
    return characters;
}

std::size_t countCharacters(std::string_view utf8)
{
    std::size_t count = 0;
    forEachCharacter(utf8, [&](const icu::UnicodeString&, int32_t, int32_t) { ++count; });
    return count;
}

} // namespace vemo::platform

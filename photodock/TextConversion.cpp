/*
 * Converts between UTF-8 and UTF-16 and fails as a whole on the first invalid sequence. Both
 * directions build their result in a local string and move it out only on success. For decoding,
 * ReadLead gives a sequence's length, the loop gathers and checks its payload, and AppendUtf16
 * writes the units.
 */
#include "photodock/TextConversion.h"

#include <cstdint>

#include "platform/UTF8.h"

namespace photodock {

namespace {

// The number of bytes of the sequence a lead byte starts and the payload
// bits it carries; 0 for a byte that starts none.
struct Lead {
    int length;
    char32_t bits;
};

Lead ReadLead(unsigned char b)
{
    if (b < 0x80)
        return {1, b};
    if (b < 0xC2)
        return {0, 0};  // a continuation byte, or the lead of an overlong pair
    if (b < 0xE0)
        return {2, char32_t(b & 0x1F)};
    if (b < 0xF0)
        return {3, char32_t(b & 0x0F)};
    if (b < 0xF5)
        return {4, char32_t(b & 0x07)};
    return {0, 0};
}

// The smallest code point each sequence length may carry.
constexpr char32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

void AppendUtf16(char32_t c, std::u16string& out)
{
    if (c < 0x10000) {
        out += char16_t(c);
        return;
    }
    // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and lower ten bits 0x200 give
    // 0xDE00.
    c -= 0x10000;
    out += char16_t(0xD800 + (c >> 10));
    out += char16_t(0xDC00 + (c & 0x3FF));
}

bool Utf8ToUtf16(std::string_view bytes, std::u16string& out)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const Lead lead = ReadLead(static_cast<unsigned char>(bytes[at]));
        // Testing the remaining bytes first keeps the loop below from reading past the end.
        if (lead.length == 0 || bytes.size() - at < size_t(lead.length))
            return false;
        char32_t c = lead.bits;
        for (int k = 1; k < lead.length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[at + size_t(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach, and is refused.
        if (c < kShortest[lead.length] || !IsScalarValue(c))
            return false;
        AppendUtf16(c, text);
        at += size_t(lead.length);
    }
    // The cut comes after decoding, so invalid bytes behind a zero still fail.
    if (const size_t zero = text.find(u'\0'); zero != std::u16string::npos)
        text.resize(zero);
    out = std::move(text);
    return true;
}

bool Utf16ToUtf8(std::u16string_view units, std::string& out)
{
    std::string text;
    text.reserve(units.size() * 3);
    for (size_t at = 0; at < units.size(); ++at) {
        char32_t c = units[at];
        if (c >= 0xD800 && c < 0xDC00) {
            if (at + 1 == units.size() || units[at + 1] < 0xDC00 || units[at + 1] >= 0xE000)
                return false;
            // The increment consumes the low surrogate, so the loop does not meet it again as a
            // lone one.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++at] - 0xDC00);
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
        vemo::platform::AppendUTF8(text, c);
    }
    out = std::move(text);
    return true;
}

}  // namespace photodock

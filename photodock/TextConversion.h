#pragma once
// The camera-import plug-in's text conversions between the UTF-8 of its
// callers, the UTF-32 of its wide-character keys and the host's UTF-16.

#include <string>
#include <string_view>

namespace photodock {

// Whether c is a Unicode scalar value (no surrogate, at most U+10FFFF).
constexpr bool IsScalarValue(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c >= 0xE000);
}

// Appends the UTF-16 form of a scalar value.
void AppendUtf16(char32_t c, std::u16string& out);

// Decodes UTF-8 into UTF-16, cut at its first zero unit; false, out
// unchanged, for bytes that are not valid UTF-8 (a stray or missing
// continuation byte, an overlong form, a surrogate, a code point past
// U+10FFFF).
bool Utf8ToUtf16(std::string_view bytes, std::u16string& out);

// Encodes UTF-16 as UTF-8; false, out unchanged, for a lone surrogate.
bool Utf16ToUtf8(std::u16string_view units, std::string& out);

}  // namespace photodock

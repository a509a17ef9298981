/*
 * Converts text between UTF-8 and UTF-16 and replaces substrings in UTF-8. Both converters build
 * the result in a local string and move it to out at the very end, which is how a failed call
 * leaves out untouched.
 */
#include "taskroster/CUTF8String.h"

#include <cstring>

bool convertFromUTF8(const uint8_t* bytes, size_t n, CUTF16String& out)
{
    CUTF16String text;
    size_t i = 0;
    while (i < n) {
        const uint8_t b = bytes[i];
        uint32_t c;
        size_t length;
        if (b < 0x80) {
            c = b;
            length = 1;
        } else if (b >= 0xC2 && b < 0xE0) {
            // For C3 A9 the lead gives 3 and the next byte 0x29, and 3 << 6 | 0x29 is U+00E9.
            // Leads C0 and C1 are refused since they could only start overlong forms.
            c = b & 0x1F;
            length = 2;
        } else if (b >= 0xE0 && b < 0xF0) {
            c = b & 0x0F;
            length = 3;
        } else if (b >= 0xF0 && b < 0xF5) {
            c = b & 0x07;
            length = 4;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, which would otherwise run past the end.
        if (i + length > n)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            c = c << 6 | (bytes[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c < 0xE000))
            return false;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give
            // DE00.
            c -= 0x10000;
            text += PA_Unichar(0xD800 + (c >> 10));
            text += PA_Unichar(0xDC00 + (c & 0x3FF));
        } else {
            text += PA_Unichar(c);
        }
        i += length;
    }
    // The cut comes after the loop, so invalid bytes behind a zero still fail the call.
    const size_t zero = text.find(PA_Unichar(0));
    if (zero != CUTF16String::npos)
        text.resize(zero);
    out = std::move(text);
    return true;
}

bool convertToUTF8(const PA_Unichar* units, size_t n, CUTF8String& out)
{
    CUTF8String text;
    // A single unit takes at most three bytes; a surrogate pair takes four for its two units.
    text.reserve(n * 3 + 1);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= n || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
        if (c < 0x80) {
            text += uint8_t(c);
        } else if (c < 0x800) {
            text += uint8_t(0xC0 | (c >> 6));
            text += uint8_t(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += uint8_t(0xE0 | (c >> 12));
            text += uint8_t(0x80 | ((c >> 6) & 0x3F));
            text += uint8_t(0x80 | (c & 0x3F));
        } else {
            text += uint8_t(0xF0 | (c >> 18));
            text += uint8_t(0x80 | ((c >> 12) & 0x3F));
            text += uint8_t(0x80 | ((c >> 6) & 0x3F));
            text += uint8_t(0x80 | (c & 0x3F));
        }
    }
    out = std::move(text);
    return true;
}

void CUTF8StringReplaceString(CUTF8String* text, const uint8_t* from, const uint8_t* to)
{
    if (!text || !from || !*from)
        return;
    // Both are copies, so from and to may point into the text being changed.
    const CUTF8String pattern(from);
    const CUTF8String replacement = to ? CUTF8String(to) : CUTF8String();
    size_t at = 0;
    while ((at = text->find(pattern, at)) != CUTF8String::npos) {
        text->replace(at, pattern.size(), replacement);
        // Skips what was just inserted: "a" to "aa" turns "aba" into "aabaa" and ends, instead of
        // matching its own output forever.
        at += replacement.size();
    }
}

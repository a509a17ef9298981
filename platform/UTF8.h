#pragma once
// The UTF-8 form of a code point: the one encoder of single code points,
// shared by platform/ and the toolbox (platform/ uses nothing of the
// toolbox, so it lives here). The caller passes a code point of at most
// U+10FFFF; whether surrogates are allowed is the caller's rule.

#include <cstddef>
#include <string>

namespace vemo::platform {

// Writes the form into `form` (room for 4 bytes); answers its length, 1 to 4.
constexpr std::size_t PutUTF8(char32_t c, unsigned char* form) noexcept
{
    if (c < 0x80) {
        form[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        form[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        form[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        form[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        form[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        form[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    form[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    form[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    form[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    form[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// Appends the form to `out`.
inline void AppendUTF8(std::string& out, char32_t c)
{
    unsigned char form[4];
    out.append(reinterpret_cast<const char*>(form), PutUTF8(c, form));
}

}  // namespace vemo::platform

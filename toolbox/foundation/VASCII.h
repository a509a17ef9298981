#pragma once
// ASCII helpers. Case folding for names that are ASCII by definition (character-set
// names, language codes, setting keys): only A-Z fold, whatever the locale,
// so that no dialect's rules (a Turkish dotless i) change a match.

#include <string_view>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

constexpr char FoldASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr UniChar FoldASCII(UniChar c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<UniChar>(c + (u'a' - u'A')) : c;
}

constexpr bool EqualsIgnoringASCIICase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldASCII(a[i]) != FoldASCII(b[i]))
            return false;
    }
    return true;
}

// 0 to 15 for a hexadecimal digit of either case, else -1.
constexpr int HexDigitValue(uint32 c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    return -1;
}

// The unit a JSON short escape stands for ('b', 'f', 'n', 'r', 't' after a
// backslash), else the letter itself: a backslash before '"', '/' or any
// other unit gives that unit.
constexpr UniChar UnescapeJSONShortForm(UniChar letter)
{
    switch (letter) {
        case u'b': return 0x08;
        case u'f': return 0x0C;
        case u'n': return 0x0A;
        case u'r': return 0x0D;
        case u't': return 0x09;
        default: return letter;
    }
}

// Writes the JSON escape of a code unit that needs one (a control unit, '"'
// or '\\', or another the caller escapes) from `out`: a backslash, then the
// short form where JSON has one, else "u00" and two capital hexadecimal
// digits of its low byte. Answers the end of what it wrote (2 or 6 units).
inline UniChar* WriteJSONEscape(UniChar c, UniChar* out)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    *out++ = u'\\';
    switch (c) {
        case 0x08: *out++ = u'b'; break;
        case 0x09: *out++ = u't'; break;
        case 0x0A: *out++ = u'n'; break;
        case 0x0C: *out++ = u'f'; break;
        case 0x0D: *out++ = u'r'; break;
        case u'"': *out++ = u'"'; break;
        case u'\\': *out++ = u'\\'; break;
        default:
            *out++ = u'u';
            *out++ = u'0';
            *out++ = u'0';
            *out++ = static_cast<UniChar>(kHex[(c >> 4) & 0xF]);
            *out++ = static_cast<UniChar>(kHex[c & 0xF]);
            break;
    }
    return out;
}

}  // namespace vemo

#pragma once
// ASCII case folding for names that are ASCII by definition (character-set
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

}  // namespace vemo

/*
 * Turns an error code into a text key and has the localizer look up the message under it.
 */
#include "toolbox/xml/ILocalizer.h"

#include <cstdio>

#include "toolbox/foundation/VString.h"

namespace vemo {

bool ILocalizer::LocalizeErrorMessage(VError code, VString& text)
{
    VString key;
    GetErrorMessageKey(code, key);
    return LocalizeStringWithKey(key, text);
}

void ILocalizer::GetErrorMessageKey(VError code, VString& key)
{
    // The upper 32 bits hold the four-character signature, the lower 32 a signed number.
    const auto signature = static_cast<uint32>(code >> 32);
    const auto number = static_cast<int32>(static_cast<uint32>(code));
    // Sixteen bytes: at most 15 characters and the terminator.
    char buffer[16];
    const std::array<char, 5> chars = SplitOsType(signature);
    // Prefix, signature and underscores take 9 characters, leaving 6 for the number with its sign;
    // snprintf cuts off the rest.
    std::snprintf(buffer, sizeof buffer, "ERR_%c%c%c%c_%d", chars[0], chars[1], chars[2], chars[3], number);
    key.FromCString(buffer);
}

}  // namespace vemo

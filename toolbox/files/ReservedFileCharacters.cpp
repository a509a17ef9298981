/*
 * Turns a name into one without reserved characters and back again. '%' is itself reserved, so an
 * encoded name holds no percent sign that is not an escape, and decoding restores the original:
 * "a%b" becomes "a%25b" and then "a%b" again. Decoding is looser than encoding, since it also
 * takes lower-case digits and escapes of characters that are not reserved.
 */
#include "toolbox/files/ReservedFileCharacters.h"

namespace vemo {

namespace {

bool IsReserved(UniChar c)
{
    if (c < 0x20)
        return true;
    switch (c) {
        case u'"':
        case u'%':
        case u'*':
        case u'/':
        case u':':
        case u'<':
        case u'>':
        case u'?':
        case u'\\':
        case u'|': return true;
        default: return false;
    }
}

// The value of two code units read as hexadecimal; other characters are
// skipped.
UniChar HexValue(UniChar high, UniChar low)
{
    // A skipped unit does not shift the value: "4G" and "G4" both give 4, and two non-digits give
    // 0.
    UniChar value = 0;
    for (const UniChar c : {high, low}) {
        if (c >= u'0' && c <= u'9')
            value = static_cast<UniChar>(value * 16 + (c - u'0'));
        else if (c >= u'a' && c <= u'f')
            value = static_cast<UniChar>(value * 16 + (c - u'a' + 10));
        else if (c >= u'A' && c <= u'F')
            value = static_cast<UniChar>(value * 16 + (c - u'A' + 10));
    }
    return value;
}

}  // namespace

VString EncodeReservedFileCharacters(const VString& name)
{
    const UniChar* units = name.GetCPointer();
    const int32 length = name.GetLength();
    int32 reserved = 0;
    for (int32 i = 0; i < length; ++i)
        reserved += IsReserved(units[i]) ? 1 : 0;
    if (reserved == 0)
        return name;
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    VString result;
    for (int32 i = 0; i < length; ++i) {
        const UniChar c = units[i];
        if (!IsReserved(c)) {
            result.AppendUniChar(c);
            continue;
        }
        result.AppendUniChar(u'%');
        // Two digits are enough because the highest reserved unit is '|', 0x7C; ':' is 0x3A and
        // becomes "%3A".
        result.AppendUniChar(kHex[(c >> 4) & 0x0F]);
        result.AppendUniChar(kHex[c & 0x0F]);
    }
    return result;
}

VString DecodeReservedFileCharacters(const VString& name)
{
    if (name.FindUniChar(u'%') == 0)
        return name;
    const UniChar* units = name.GetCPointer();
    const int32 length = name.GetLength();
    VString result;
    for (int32 i = 0; i < length; ++i) {
        // Both digits must exist: "%41" at the end of a name is decoded, while "%4" there is
        // copied as it stands.
        if (units[i] == u'%' && i + 2 < length) {
            result.AppendUniChar(HexValue(units[i + 1], units[i + 2]));
            i += 2;
        } else {
            result.AppendUniChar(units[i]);
        }
    }
    return result;
}

}  // namespace vemo

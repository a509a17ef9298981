#include "toolbox/foundation/VCollator.h"

#include <algorithm>

#include "toolbox/foundation/VString.h"

namespace vemo {

UniChar VCollator::sDefaultWildChar = u'@';

VCollator::VCollator(uint32 dialect, uint8 options) : fDialect(dialect), fWildChar(sDefaultWildChar), fOptions(options)
{
}

VCollator::VCollator(const VCollator& other)
    : VObject(other), IRefCountable(), fDialect(other.fDialect), fWildChar(other.fWildChar), fOptions(other.fOptions)
{
}

void VCollator::SetWildChar(UniChar wildChar)
{
    fWildChar = wildChar;
}

void VCollator::Reset()
{
    SetWildChar(sDefaultWildChar);
}

int32 VCollator::_FindLast(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                           bool sensitive, int32* matchLength) const
{
    int32 last = 0;
    int32 lastLength = 0;
    int32 offset = 0;
    while (offset < textLength) {
        int32 length = 0;
        const int32 found =
            FindString(text + offset, textLength - offset, pattern, patternLength, sensitive, &length);
        if (found == 0)
            break;
        last = offset + found;
        lastLength = length;
        // The next window starts just after the start of this occurrence.
        offset += found;
    }
    if (matchLength != nullptr)
        *matchLength = lastLength;
    return last;
}

bool VCollator::BeginsWithString(const UniChar* text, int32 textLength, const UniChar* pattern,
                                 int32 patternLength, bool sensitive, int32* matchLength) const
{
    int32 length = 0;
    bool begins = true;
    if (patternLength > 0)
        begins = FindString(text, textLength, pattern, patternLength, sensitive, &length) == 1;
    if (matchLength != nullptr)
        *matchLength = begins ? length : 0;
    return begins;
}

bool VCollator::EndsWithString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                               bool sensitive, int32* matchLength) const
{
    if (matchLength != nullptr)
        *matchLength = 0;
    if (patternLength <= 0)
        return true;
    const int32 last = _FindLast(text, textLength, pattern, patternLength, sensitive, nullptr);
    if (last == 0)
        return false;
    const int32 tailLength = textLength - (last - 1);
    if (!EqualString(text + last - 1, tailLength, pattern, patternLength, sensitive))
        return false;
    if (matchLength != nullptr)
        *matchLength = tailLength;
    return true;
}

int32 VCollator::_CompareString_Like_IgnoreWildCharInMiddle(const UniChar* text, int32 textLength,
                                                            const UniChar* pattern, int32 patternLength,
                                                            bool sensitive) const
{
    const bool starts = patternLength > 0 && pattern[0] == fWildChar;
    const bool ends = patternLength > 0 && pattern[patternLength - 1] == fWildChar;
    if (!starts && !ends)
        return CompareString(text, textLength, pattern, patternLength, sensitive);
    if (starts && ends) {
        if (patternLength < 3)
            return 0;
        if (FindString(text, textLength, pattern + 1, patternLength - 2, sensitive, nullptr) != 0)
            return 0;
        return textLength > patternLength ? 1 : -1;
    }
    if (ends) {
        if (BeginsWithString(text, textLength, pattern, patternLength - 1, sensitive, nullptr))
            return 0;
        return CompareString(text, textLength, pattern, patternLength - 1, sensitive);
    }
    if (EndsWithString(text, textLength, pattern + 1, patternLength - 1, sensitive, nullptr))
        return 0;
    return textLength > patternLength ? 1 : -1;
}

int32 VCollator::_CompareString_Like_SupportWildCharInMiddle(const UniChar* text, int32 textLength,
                                                             const UniChar* pattern, int32 patternLength,
                                                             bool sensitive) const
{
    if (patternLength <= 0)
        return CompareString(text, textLength, pattern, 0, sensitive);

    const UniChar wild = fWildChar;
    auto nextWild = [&](int32 from) {
        const UniChar* found = std::find(pattern + from, pattern + patternLength, wild);
        return static_cast<int32>(found - pattern);
    };

    int32 p = 0;  // index in the pattern
    int32 t = 0;  // index in the text
    if (pattern[0] != wild) {
        const int32 end = nextWild(0);
        if (end == patternLength)
            return CompareString(text, textLength, pattern, patternLength, sensitive);
        int32 matched = 0;
        if (!BeginsWithString(text, textLength, pattern, end, sensitive, &matched))
            return CompareString(text, textLength, pattern, end, sensitive);
        t = matched;
        p = end;
    }
    for (;;) {
        while (p < patternLength && pattern[p] == wild)
            ++p;
        if (p == patternLength)
            return 0;
        const int32 end = nextWild(p);
        const UniChar* segment = pattern + p;
        const int32 segmentLength = end - p;
        if (end < patternLength) {
            int32 matched = 0;
            const int32 found = FindString(text + t, textLength - t, segment, segmentLength, sensitive, &matched);
            if (found == 0)
                return -1;
            t += found - 1 + matched;
            p = end;
            continue;
        }
        const int32 last = _FindLast(text + t, textLength - t, segment, segmentLength, sensitive, nullptr);
        if (last == 0)
            return -1;
        const int32 from = t + last - 1;
        return CompareString(text + from, textLength - from, segment, segmentLength, sensitive) == 0 ? 0 : -1;
    }
}

int32 VCollator::CompareString_Like(const UniChar* text, int32 textLength, const UniChar* pattern,
                                    int32 patternLength, bool sensitive) const
{
    if ((fOptions & kOptionIgnoreWildCharInMiddle) != 0)
        return _CompareString_Like_IgnoreWildCharInMiddle(text, textLength, pattern, patternLength, sensitive);
    return _CompareString_Like_SupportWildCharInMiddle(text, textLength, pattern, patternLength, sensitive);
}

bool VCollator::EqualString_Like(const UniChar* text, int32 textLength, const UniChar* pattern,
                                 int32 patternLength, bool sensitive) const
{
    return CompareString_Like(text, textLength, pattern, patternLength, sensitive) == 0;
}

namespace {

// Base letters of U+00C0 to U+00FF, lower case, for comparisons that ignore
// case and diacritics.
constexpr char16_t kLatin1Base[64] = {
    u'a', u'a', u'a', u'a', u'a', u'a', 0xE6, u'c', u'e', u'e', u'e', u'e', u'i', u'i', u'i', u'i',
    0xF0, u'n', u'o', u'o', u'o', u'o', u'o', 0xD7, u'o', u'u', u'u', u'u', u'u', u'y', 0xFE, 0xDF,
    u'a', u'a', u'a', u'a', u'a', u'a', 0xE6, u'c', u'e', u'e', u'e', u'e', u'i', u'i', u'i', u'i',
    0xF0, u'n', u'o', u'o', u'o', u'o', u'o', 0xF7, u'o', u'u', u'u', u'u', u'u', u'y', 0xFE, u'y',
};

inline UniChar Fold(UniChar c, bool sensitive)
{
    if (sensitive)
        return c;
    if (c >= u'A' && c <= u'Z')
        return static_cast<UniChar>(c + (u'a' - u'A'));
    if (c >= 0xC0 && c <= 0xFF)
        return kLatin1Base[c - 0xC0];
    return c;
}

inline bool MatchesAt(const UniChar* text, const UniChar* pattern, int32 patternLength, bool sensitive)
{
    for (int32 i = 0; i < patternLength; ++i) {
        if (Fold(text[i], sensitive) != Fold(pattern[i], sensitive))
            return false;
    }
    return true;
}

}  // namespace

VCollator_system* VCollator_system::Create(uint32 dialect, VIntlMgr* /*manager*/)
{
    return new VCollator_system(dialect, 1);
}

int32 VCollator_system::CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                                      bool sensitive) const
{
    if (aLength <= 0)
        return bLength <= 0 ? 0 : -1;
    if (bLength <= 0)
        return 1;
    const int32 common = std::min(aLength, bLength);
    for (int32 i = 0; i < common; ++i) {
        const UniChar x = Fold(a[i], sensitive);
        const UniChar y = Fold(b[i], sensitive);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

bool VCollator_system::EqualString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                                   bool sensitive) const
{
    return std::max(aLength, 0) == std::max(bLength, 0) && MatchesAt(a, b, std::max(aLength, 0), sensitive);
}

int32 VCollator_system::FindString(const UniChar* text, int32 textLength, const UniChar* pattern,
                                   int32 patternLength, bool sensitive, int32* matchLength) const
{
    if (matchLength != nullptr)
        *matchLength = 0;
    if (textLength <= 0 || patternLength <= 0)
        return textLength > 0 ? 1 : 0;
    const UniChar first = Fold(pattern[0], sensitive);
    for (int32 i = 0; i <= textLength - patternLength; ++i) {
        if (Fold(text[i], sensitive) == first && MatchesAt(text + i + 1, pattern + 1, patternLength - 1, sensitive)) {
            if (matchLength != nullptr)
                *matchLength = patternLength;
            return i + 1;
        }
    }
    return 0;
}

int32 VCollator_system::ReversedFindString(const UniChar* text, int32 textLength, const UniChar* pattern,
                                           int32 patternLength, bool sensitive, int32* matchLength) const
{
    if (matchLength != nullptr)
        *matchLength = 0;
    if (textLength <= 0 || patternLength <= 0)
        return textLength > 0 ? 1 : 0;
    for (int32 i = textLength - patternLength; i >= 0; --i) {
        if (MatchesAt(text + i, pattern, patternLength, sensitive)) {
            if (matchLength != nullptr)
                *matchLength = patternLength;
            return i + 1;
        }
    }
    return 0;
}

VCollator* VCollator_system::Clone() const
{
    return new VCollator_system(*this);
}

void VCollator_system::GetStringComparisonAlgorithmSignature(VString& signature) const
{
    signature.FromCString("codeunit:1");
}

}  // namespace vemo

/*
 * Compares and searches text by collation rules, with LIKE matching in which a wildcard unit
 * stands for any run of text. VCollator builds prefix, suffix, last-occurrence and LIKE tests on
 * CompareString, EqualString and FindString, which VCollator_system answers through the platform
 * comparer fCompare. EqualString_Like walks simple ASCII text itself and passes the rest to
 * CompareString_Like, where an option bit chooses between two wildcard treatments. Positions
 * returned by searches are 1-based with 0 for not found, while offsets inside the loops are
 * 0-based.
 */
#include "toolbox/foundation/VCollator.h"

#include <algorithm>

#include "platform/Collation.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

// Read when a collator is constructed and again by Reset; changing it leaves the wildcard of
// existing collators as it is until they are reset.
UniChar VCollator::sDefaultWildChar = u'@';

VCollator::VCollator(uint32 dialect, uint8 options) : fDialect(dialect), fWildChar(sDefaultWildChar), fOptions(options)
{
}

// The reference count base is built fresh and not copied, so the copy does not take over the
// references held on the source.
VCollator::VCollator(const VCollator& other)
    : VObject(other), IRefCountable(), fDialect(other.fDialect), fWildChar(other.fWildChar), fOptions(other.fOptions)
{
}

void VCollator::SetWildChar(UniChar wildChar)
{
    fWildChar = wildChar;
}

// Restores the wildcard alone, from the default in force now, which may differ from the one at
// construction; dialect and options stay.
void VCollator::Reset()
{
    SetWildChar(sDefaultWildChar);
}

// Searches forward again and again and keeps the latest hit. For "ab" in "abab" the first search
// finds 1, the window from offset 1 finds 2, giving 1 + 2 = 3, and the last window finds nothing,
// so the result is 3. Moving on by one unit and not by the match length lets overlapping hits
// count: "aa" in "aaa" gives 2.
int32 VCollator::_FindLast(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                           bool sensitive, int32* matchLength) const
{
    int32 last = 0;
    int32 lastLength = 0;
    int32 offset = 0;
    while (offset < textLength) {
        int32 length = 0;
        const int32 found = FindString(text + offset, textLength - offset, pattern, patternLength, sensitive, &length);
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

// Looks for the first occurrence and accepts it only at position 1. An empty pattern begins any
// text, with a match length of 0. The length reported is the one FindString matched in the text,
// which callers use in place of the pattern's length.
bool VCollator::BeginsWithString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                                 bool sensitive, int32* matchLength) const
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
    // The last occurrence must also reach the end of the text. ".txt" in "report.txt" is last
    // found at 7, so the tail has 10 - 6 = 4 units and compares equal; in "a.txt.b" the tail is
    // ".txt.b", which does not.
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
    // Only a wildcard in the first or last place has a meaning here; one in between goes on to the
    // comparison as an ordinary character.
    const bool starts = patternLength > 0 && pattern[0] == fWildChar;
    const bool ends = patternLength > 0 && pattern[patternLength - 1] == fWildChar;
    if (!starts && !ends)
        return CompareString(text, textLength, pattern, patternLength, sensitive);
    if (starts && ends) {
        // One or two wildcards with nothing between them match any text, the empty one included. A
        // single wildcard sets both flags, so this test also keeps patternLength - 2 from going
        // negative.
        if (patternLength < 3)
            return 0;
        if (FindString(text, textLength, pattern + 1, patternLength - 2, sensitive, nullptr) != 0)
            return 0;
        // Without a match there is no text order to report, so the sign comes from the lengths,
        // wildcards counted: against "@ab@", 5 units give 1 and 4 units give -1. The value is
        // never 0, which would mean a match.
        return textLength > patternLength ? 1 : -1;
    }
    if (ends) {
        if (BeginsWithString(text, textLength, pattern, patternLength - 1, sensitive, nullptr))
            return 0;
        // With a fixed beginning the order is meaningful: the text is compared with the pattern
        // less its wildcard.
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
    // Gives the index of the next wildcard at or after the position, or patternLength when there
    // is none; the callers below use that value to recognise the last segment.
    auto nextWild = [&](int32 from) {
        const UniChar* found = std::find(pattern + from, pattern + patternLength, wild);
        return static_cast<int32>(found - pattern);
    };

    int32 p = 0;  // index in the pattern
    int32 t = 0;  // index in the text
    // A pattern that does not open with a wildcard is tied to the start of the text; without any
    // wildcard at all it is a plain comparison.
    if (pattern[0] != wild) {
        const int32 end = nextWild(0);
        if (end == patternLength)
            return CompareString(text, textLength, pattern, patternLength, sensitive);
        int32 matched = 0;
        if (!BeginsWithString(text, textLength, pattern, end, sensitive, &matched))
            return CompareString(text, textLength, pattern, end, sensitive);
        // Moves by the length matched in the text, which under collation need not equal the length
        // of the pattern piece.
        t = matched;
        p = end;
    }
    for (;;) {
        // Neighbouring wildcards act as one. If the pattern ends here, whatever text is left is
        // accepted.
        while (p < patternLength && pattern[p] == wild)
            ++p;
        if (p == patternLength)
            return 0;
        const int32 end = nextWild(p);
        const UniChar* segment = pattern + p;
        const int32 segmentLength = end - p;
        // A segment followed by another wildcard takes its leftmost match, which leaves the most
        // text for the segments after it.
        if (end < patternLength) {
            int32 matched = 0;
            const int32 found = FindString(text + t, textLength - t, segment, segmentLength, sensitive, &matched);
            if (found == 0)
                return -1;
            // For "abcdef" and "a@cd@f", t is 1 after "a"; "cd" is found at 2 in "bcdef" with
            // length 2, so t becomes 1 + 1 + 2 = 4, and the last segment is sought in "ef".
            t += found - 1 + matched;
            p = end;
            continue;
        }
        // The last segment has no wildcard behind it, so it must end the text: its last occurrence
        // is taken and the whole tail from there is compared with it.
        const int32 last = _FindLast(text + t, textLength - t, segment, segmentLength, sensitive, nullptr);
        if (last == 0)
            return -1;
        const int32 from = t + last - 1;
        return CompareString(text + from, textLength - from, segment, segmentLength, sensitive) == 0 ? 0 : -1;
    }
}

int32 VCollator::CompareString_Like(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                                    bool sensitive) const
{
    if ((fOptions & kOptionIgnoreWildCharInMiddle) != 0)
        return _CompareString_Like_IgnoreWildCharInMiddle(text, textLength, pattern, patternLength, sensitive);
    return _CompareString_Like_SupportWildCharInMiddle(text, textLength, pattern, patternLength, sensitive);
}

namespace {

// Control units that a LIKE match skips on both sides (not tab, line feed,
// vertical tab, form feed or carriage return).
inline bool IsIgnorableInLike(UniChar c)
{
    return c <= 0x08 || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

inline UniChar UpperASCII(UniChar c)
{
    // Changes the letters a to z only; other units come back as they are.
    return c >= u'a' && c <= u'z' ? static_cast<UniChar>(c - (u'a' - u'A')) : c;
}

inline bool IsKana(UniChar c)
{
    // Covers the hiragana and katakana letters with their iteration marks, and the halfwidth
    // katakana forms.
    return (c >= 0x3040 && c <= 0x3094) || c == 0x309D || c == 0x309E || (c >= 0x30A1 && c <= 0x30FE) ||
           (c >= 0xFF65 && c <= 0xFF9F);
}

}  // namespace

// Walks both sides unit by unit while they are plain ASCII, and turns to the collator as soon as a
// unit needs real collation or wildcard work. For "Abc" and "ab@" without case sensitivity, A and
// b match and the closing wildcard then accepts the rest, with no collator call.
bool VCollator::EqualString_Like(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                                 bool sensitive) const
{
    const UniChar wild = fWildChar;
    const bool middleIgnored = (fOptions & kOptionIgnoreWildCharInMiddle) != 0;
    // A side that cannot be read (null with code units, a negative length)
    // is never equal, as in the plain comparisons; a null pointer with no
    // code units is the empty text.
    if (textLength < 0 || patternLength < 0 || (text == nullptr && textLength > 0) ||
        (pattern == nullptr && patternLength > 0))
        return false;
    // Called with the current indexes it judges just what is left, the parts before having
    // matched; called with 0, 0 it judges both texts from the start.
    auto fullMatch = [&](int32 t, int32 p) {
        return CompareString_Like(text + t, textLength - t, pattern + p, patternLength - p, sensitive) == 0;
    };
    int32 t = 0;
    int32 p = 0;
    for (;;) {
        while (t < textLength && IsIgnorableInLike(text[t]))
            ++t;
        while (p < patternLength && IsIgnorableInLike(pattern[p]))
            ++p;
        if (p == patternLength) {
            if (t == textLength)
                return true;
            // A leftover ASCII unit settles the mismatch. A leftover such as the combining accent
            // U+0301 may belong to the character before it, so the collator must see the texts
            // whole.
            return text[t] < 0x7F ? false : fullMatch(0, 0);
        }
        if (t == textLength) {
            // Wildcards at the end of the pattern also match an exhausted text: "ab" equals
            // "ab@@".
            while (p < patternLength && pattern[p] == wild)
                ++p;
            if (p == patternLength)
                return true;
            return pattern[p] < 0x7F ? false : fullMatch(0, 0);
        }
        const UniChar tc = text[t];
        const UniChar c = pattern[p];
        if (tc >= 0x80 || c >= 0x80 || tc == u'`' || tc == u'^' || c == u'`' || c == u'^' || c == wild) {
            if (c == wild && p == patternLength - 1)
                return true;
            // Hands over for a unit the walk cannot judge, for a leading wildcard, and for a
            // middle one when those are supported.
            if (c != wild || p == 0 || !middleIgnored)
                return fullMatch(t, p);
            // A wildcard in the middle while middle wildcards are ignored is
            // an ordinary character.
        }
        if (sensitive ? tc != c : UpperASCII(tc) != UpperASCII(c))
            return false;
        ++t;
        ++p;
    }
}

// True for a pattern without a wildcard, or with a single one at the very end and no kana before
// it. The first wildcard is the one tested, so "ab@" passes while "a@b@" and "@ab" fail.
bool VCollator::IsPatternCompatibleWithDichotomyAndDiacritics(const UniChar* pattern, int32 length) const
{
    if (length <= 0)
        return true;
    const UniChar* end = pattern + length;
    const UniChar* wild = std::find(pattern, end, fWildChar);
    if (wild == end)
        return true;
    if (wild != end - 1)
        return false;
    return std::none_of(pattern, end - 1, IsKana);
}

// A manager supplies its own platform object to the comparer; without one the comparer is made
// from the dialect.
VCollator_system::VCollator_system(uint32 dialect, uint8 options, VIntlMgr* manager)
    : VCollator(dialect, options),
      fCompare(manager != nullptr ? XMacStringCompare(manager->GetPlatformIntlMgr()) : XMacStringCompare(dialect))
{
}

// Returns null when the comparer could not be set up, so callers must test the result. The
// unusable object is given up through Release because it is reference-counted.
VCollator_system* VCollator_system::Create(uint32 dialect, VIntlMgr* manager)
{
    auto* collator = new VCollator_system(dialect, 1, manager);
    if (!collator->fCompare.IsValid()) {
        collator->Release();
        return nullptr;
    }
    return collator;
}

int32 VCollator_system::CompareString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                                      bool sensitive) const
{
    // Empty sides are settled here without asking the platform: an empty text sorts before any
    // other and equals another empty one.
    if (aLength == 0)
        return bLength == 0 ? 0 : -1;
    if (bLength == 0)
        return 1;
    return fCompare.CompareString(a, aLength, b, bLength, sensitive);
}

bool VCollator_system::EqualString(const UniChar* a, int32 aLength, const UniChar* b, int32 bLength,
                                   bool sensitive) const
{
    return fCompare.EqualString(a, aLength, b, bLength, sensitive);
}

int32 VCollator_system::FindString(const UniChar* text, int32 textLength, const UniChar* pattern, int32 patternLength,
                                   bool sensitive, int32* matchLength) const
{
    if (textLength <= 0 || patternLength <= 0) {
        if (matchLength != nullptr)
            *matchLength = 0;
        // An empty pattern is found at position 1 with length 0 in a non-empty text, but nothing
        // is found in an empty text, not even an empty pattern.
        return textLength > 0 ? 1 : 0;
    }
    return fCompare.FindString(text, textLength, pattern, patternLength, sensitive, matchLength);
}

int32 VCollator_system::ReversedFindString(const UniChar* text, int32 textLength, const UniChar* pattern,
                                           int32 patternLength, bool sensitive, int32* matchLength) const
{
    // The empty pattern is answered before _FindLast, which would find it in each window and walk
    // on to the last unit: 3 for "abc" where this returns 1.
    if (textLength <= 0 || patternLength <= 0) {
        if (matchLength != nullptr)
            *matchLength = 0;
        return textLength > 0 ? 1 : 0;
    }
    return _FindLast(text, textLength, pattern, patternLength, sensitive, matchLength);
}

// The copy keeps dialect, options and the current wildcard, and like Create this returns null if
// its comparer is not valid.
VCollator* VCollator_system::Clone() const
{
    auto* copy = new VCollator_system(*this);
    if (!copy->fCompare.IsValid()) {
        copy->Release();
        return nullptr;
    }
    return copy;
}

void VCollator_system::GetStringComparisonAlgorithmSignature(VString& signature) const
{
    // The order of texts changes with the platform's collation rules, which
    // on Linux come with the ICU library rather than with the system's
    // version: the signature names them.
    signature.FromCString("system:");
    signature.AppendCString(platform::Collation::Version().c_str());
}

}  // namespace vemo

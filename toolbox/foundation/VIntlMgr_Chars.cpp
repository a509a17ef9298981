// VIntlMgr: character classes, case mapping, words and bidirectional runs.

#include <algorithm>
#include <array>
#include <cstring>

#include "toolbox/foundation/VBidiRun.h"
#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VCompareOptions.h"

namespace vemo {

namespace {

// A range table in its stored form: the number of ranges, a search hint (the
// average of the range starts), then the inclusive ranges. Units up to the
// hint are searched from the front, the others from the back.
template <size_t N>
constexpr std::array<uint16, 2 + N> StoredRanges(const uint16 (&ranges)[N])
{
    // The numbers are read in pairs of start and end, so an odd count would leave a start without
    // an end and shift the pairs after it; the build stops instead.
    static_assert(N % 2 == 0);
    std::array<uint16, 2 + N> table{};
    table[0] = static_cast<uint16>(N / 2);
    uint32 sum = 0;
    for (size_t i = 0; i < N; i += 2)
        sum += ranges[i];
    // For kSpaceRanges the starts 32, 160, 8192 and 12288 add up to 20672, which gives a hint of
    // 5168: U+0020 and U+00A0 are then looked up from the front, U+2000 and U+3000 from the back.
    table[1] = N == 0 ? 0 : static_cast<uint16>(sum / (N / 2));
    for (size_t i = 0; i < N; ++i)
        table[2 + i] = ranges[i];
    return table;
}

// Letters. The CJK ideographs (U+4E00-U+9FA5) and the Hangul syllables
// (U+AC00-U+D7A3) appear only as their first and last code points.
constexpr uint16 kLetterRanges[] = {
    65,    90,    97,    122,   170,   170,   181,   181,   186,   186,   192,   214,   216,   246,   248,   577,
    592,   680,   688,   696,   699,   705,   720,   721,   736,   740,   890,   890,   902,   902,   904,   906,
    908,   908,   910,   929,   931,   974,   976,   1023,  1024,  1154,  1162,  1230,  1232,  1273,  1280,  1295,
    1329,  1366,  1369,  1369,  1377,  1415,  1488,  1514,  1520,  1522,  1569,  1594,  1600,  1610,  1649,  1719,
    1722,  1726,  1728,  1742,  1744,  1747,  1749,  1749,  1765,  1766,  2309,  2361,  2365,  2365,  2392,  2401,
    2437,  2444,  2447,  2448,  2451,  2472,  2474,  2480,  2482,  2482,  2486,  2489,  2524,  2525,  2527,  2529,
    2544,  2545,  2565,  2570,  2575,  2576,  2579,  2600,  2602,  2608,  2610,  2611,  2613,  2614,  2616,  2617,
    2649,  2652,  2654,  2654,  2674,  2676,  2693,  2699,  2701,  2701,  2703,  2705,  2707,  2728,  2730,  2736,
    2738,  2739,  2741,  2745,  2749,  2749,  2784,  2784,  2821,  2828,  2831,  2832,  2835,  2856,  2858,  2864,
    2866,  2867,  2870,  2873,  2877,  2877,  2908,  2909,  2911,  2913,  2949,  2954,  2958,  2960,  2962,  2965,
    2969,  2970,  2972,  2972,  2974,  2975,  2979,  2980,  2984,  2986,  2990,  2997,  2999,  3001,  3077,  3084,
    3086,  3088,  3090,  3112,  3114,  3123,  3125,  3129,  3168,  3169,  3205,  3212,  3214,  3216,  3218,  3240,
    3242,  3251,  3253,  3257,  3294,  3294,  3296,  3297,  3333,  3340,  3342,  3344,  3346,  3368,  3370,  3385,
    3424,  3425,  3585,  3630,  3632,  3632,  3634,  3635,  3648,  3654,  3713,  3714,  3716,  3716,  3719,  3720,
    3722,  3722,  3725,  3725,  3732,  3735,  3737,  3743,  3745,  3747,  3749,  3749,  3751,  3751,  3754,  3755,
    3757,  3758,  3760,  3760,  3762,  3763,  3773,  3773,  3776,  3780,  3782,  3782,  3804,  3805,  3904,  3911,
    3913,  3945,  4256,  4293,  4304,  4342,  4352,  4441,  4447,  4514,  4520,  4601,  7680,  7835,  7840,  7929,
    7936,  7957,  7960,  7965,  7968,  8005,  8008,  8013,  8016,  8023,  8025,  8025,  8027,  8027,  8029,  8029,
    8031,  8061,  8064,  8116,  8118,  8124,  8126,  8126,  8130,  8132,  8134,  8140,  8144,  8147,  8150,  8155,
    8160,  8172,  8178,  8180,  8182,  8188,  8319,  8319,  8450,  8450,  8455,  8455,  8458,  8467,  8469,  8469,
    8472,  8477,  8484,  8484,  8486,  8486,  8488,  8488,  8490,  8497,  8499,  8504,  12293, 12293, 12337, 12341,
    12353, 12436, 12443, 12446, 12449, 12538, 12540, 12542, 12549, 12588, 12593, 12686, 19968, 19968, 40869, 40869,
    44032, 44032, 55203, 55203, 63744, 64045, 64256, 64262, 64275, 64279, 64287, 64296, 64298, 64310, 64312, 64316,
    64318, 64318, 64320, 64321, 64323, 64324, 64326, 64433, 64467, 64829, 64848, 64911, 64914, 64967, 65008, 65019,
    65136, 65138, 65140, 65140, 65142, 65276, 65313, 65338, 65345, 65370, 65382, 65470, 65474, 65479, 65482, 65487,
    65490, 65495, 65498, 65500,
};

// Wider than the ten decimal digits: superscripts (178-179), fractions (188-190) and circled
// numbers (9312-9371) are in it too. A unit found here need not have a value in CharDigitValue.
constexpr uint16 kDigitRanges[] = {
    48,   57,   178,   179,   185,   185,   188,   190,   1632,  1641,  1776,  1785,  2406,  2415,  2534,  2543,
    2548, 2553, 2662,  2671,  2790,  2799,  2918,  2927,  3047,  3058,  3174,  3183,  3302,  3311,  3430,  3439,
    3664, 3673, 3792,  3801,  3872,  3891,  8304,  8304,  8308,  8313,  8320,  8329,  8531,  8578,  9312,  9371,
    9450, 9450, 10102, 10131, 12295, 12295, 12321, 12329, 12690, 12693, 12832, 12841, 12928, 12937, 65296, 65305,
};

constexpr uint16 kPunctuationRanges[] = {
    33,    35,    37,    42,    44,    47,    58,    59,    63,    64,    91,    93,    95,    95,    123,
    123,   125,   125,   161,   161,   171,   171,   173,   173,   183,   183,   187,   187,   191,   191,
    884,   885,   894,   894,   903,   903,   1370,  1375,  1417,  1417,  1470,  1470,  1472,  1472,  1475,
    1475,  1523,  1524,  1548,  1548,  1563,  1563,  1567,  1567,  1642,  1645,  1748,  1748,  2404,  2405,
    2416,  2416,  3631,  3631,  3674,  3675,  3759,  3759,  3844,  3858,  3898,  3903,  3973,  3973,  4347,
    4347,  8208,  8231,  8240,  8259,  8261,  8262,  8317,  8318,  8333,  8334,  9001,  9002,  12289, 12291,
    12294, 12294, 12296, 12305, 12308, 12319, 12336, 12336, 12539, 12539, 64830, 64831, 65072, 65092, 65097,
    65106, 65108, 65121, 65123, 65123, 65128, 65128, 65130, 65131, 65281, 65283, 65285, 65290, 65292, 65295,
    65306, 65307, 65311, 65312, 65339, 65341, 65343, 65343, 65371, 65371, 65373, 65373, 65377, 65381,
};

// Tab and return are not listed, so IsSpace is false for them.
constexpr uint16 kSpaceRanges[] = {0x0020, 0x0020, 0x00A0, 0x00A0, 0x2000, 0x200B, 0x3000, 0x3000};

constexpr auto kLetters = StoredRanges(kLetterRanges);
constexpr auto kDigits = StoredRanges(kDigitRanges);
constexpr auto kPunctuation = StoredRanges(kPunctuationRanges);
constexpr auto kSpaces = StoredRanges(kSpaceRanges);
// Pins the number of ranges in each table, so a pair lost or added while editing stops the build.
// A deliberate change to a table has to change its count here as well.
static_assert(kLetters[0] == 202 && kDigits[0] == 32 && kPunctuation[0] == 67 && kSpaces[0] == 4);

// Letters for word breaking: the letter table, and the whole blocks of CJK
// ideographs and Hangul syllables that it lists by their ends only.
bool IsWordLetter(UniChar c)
{
    // U+4E01 shows why the table alone is not enough: it lies between the listed ends U+4E00 and
    // U+9FA5, so IsAlpha rejects it and the second test accepts it.
    return VIntlMgr::IsAlpha(c) || (c >= 0x4E00 && c <= 0x9FA5) || (c >= 0xAC00 && c <= 0xD7A3);
}

// Whether the unit at the 1-based position x lies strictly inside a word.
bool StrictlyInsideWord(const std::vector<std::pair<int32, int32>>& words, int32 x)
{
    // Strict on both sides: the word (5, 3) covers positions 5 to 7, and only 6 and 7 count as
    // inside. Position 5, where the word starts, and position 8, just after it, are both clean
    // boundaries.
    return std::any_of(words.begin(), words.end(), [x](const std::pair<int32, int32>& word) {
        return word.first < x && x < word.first + word.second;
    });
}

}  // namespace

// ---------------------------------------------------------------------------
// Character classes

bool VIntlMgr::_CharTest(UniChar c, const uint16* table)
{
    // Expects the layout that StoredRanges and _FillOneRangesArray build, with the ranges in
    // rising order and not overlapping. Both searches below stop at the first gap that holds the
    // unit, so a range out of order could be missed.
    const uint16 count = table[0];
    const uint16 hint = table[1];
    const uint16* ranges = table + 2;
    // The hint chooses the direction and nothing else. Either loop can walk the whole table, so a
    // poor hint costs time but does not change the answer.
    if (c <= hint) {
        for (uint16 i = 0; i < count; ++i) {
            // The ranges before this one ended below the unit and this one starts above it, so the
            // unit is in a gap.
            if (c < ranges[2 * i])
                return false;
            if (c <= ranges[2 * i + 1])
                return true;
        }
        return false;
    }
    // The index is signed so that it can reach -1 and end the loop. With an empty table it starts
    // at -1 and the result is false.
    for (int32 i = count - 1; i >= 0; --i) {
        if (c > ranges[2 * i + 1])
            return false;
        if (c >= ranges[2 * i])
            return true;
    }
    return false;
}

bool VIntlMgr::IsAlpha(UniChar c)
{
    return _CharTest(c, kLetters.data());
}

bool VIntlMgr::IsDigit(UniChar c)
{
    return _CharTest(c, kDigits.data());
}

bool VIntlMgr::IsPunctuation(UniChar c)
{
    return _CharTest(c, kPunctuation.data());
}

// The second argument has no effect on the result.
bool VIntlMgr::IsSpace(UniChar c, bool)
{
    return _CharTest(c, kSpaces.data());
}

// Takes the ASCII digits and nothing else: '7' gives 7, while other units that IsDigit accepts,
// such as U+0661, give -1.
int32 VIntlMgr::CharDigitValue(UniChar c)
{
    return c >= u'0' && c <= u'9' ? c - u'0' : -1;
}

// Collects the runs of units whose class byte has the mask bit and stores them in the layout
// _CharTest reads. The map must have 65536 entries. The caller owns the returned block and
// releases it with VMemory::DisposePtr; null means the allocation failed.
uint16* VIntlMgr::_FillOneRangesArray(const uint8* classMap, uint8 mask)
{
    std::vector<uint16> ranges;
    for (uint32 c = 0; c <= 0xFFFF; ++c) {
        if ((classMap[c] & mask) == 0)
            continue;
        const uint32 first = c;
        // Extends the run to its last unit. The bound is tested first because at 0xFFFF the next
        // entry would be past the end of the map.
        while (c < 0xFFFF && (classMap[c + 1] & mask) != 0)
            ++c;
        ranges.push_back(static_cast<uint16>(first));
        ranges.push_back(static_cast<uint16>(c));
    }
    const size_t count = ranges.size() / 2;
    auto* table = static_cast<uint16*>(VMemory::NewPtr((2 + ranges.size()) * sizeof(uint16), MakeOsType("rnge")));
    if (table == nullptr)
        return nullptr;
    uint32 sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += ranges[2 * i];
    table[0] = static_cast<uint16>(count);
    // Same average as in StoredRanges. An empty class gets 0, which also avoids a division by
    // zero.
    table[1] = count == 0 ? 0 : static_cast<uint16>(sum / count);
    std::copy(ranges.begin(), ranges.end(), table + 2);
    return table;
}

// A consistency check that keeps nothing: it classifies every unit with the constant tables,
// rebuilds a table for each class from that map, and tests whether _CharTest gives the same
// answers with the rebuilt one. The result is false on a mismatch or when a table can't be
// allocated.
bool VIntlMgr::_FillRangesArrays()
{
    constexpr uint8 kLetter = 0x1;
    constexpr uint8 kDigit = 0x2;
    constexpr uint8 kPunct = 0x4;
    constexpr uint8 kSpace = 0x8;
    // One byte per 16-bit unit, with one bit per class, so a single map serves all four rebuilds
    // and a unit may belong to several classes.
    std::vector<uint8> classMap(0x10000, 0);
    for (uint32 c = 0; c <= 0xFFFF; ++c) {
        const auto unit = static_cast<UniChar>(c);
        classMap[c] = static_cast<uint8>((IsAlpha(unit) ? kLetter : 0) | (IsDigit(unit) ? kDigit : 0) |
                                         (IsPunctuation(unit) ? kPunct : 0) | (IsSpace(unit) ? kSpace : 0));
    }
    bool agree = true;
    for (const uint8 mask : {kLetter, kDigit, kPunct, kSpace}) {
        uint16* table = _FillOneRangesArray(classMap.data(), mask);
        if (table == nullptr)
            return false;
        for (uint32 c = 0; c <= 0xFFFF; ++c) {
            if (_CharTest(static_cast<UniChar>(c), table) != ((classMap[c] & mask) != 0))
                agree = false;
        }
        VMemory::DisposePtr(table);
    }
    return agree;
}

// True for a unit that can't be part of a word, which is whatever is neither a word letter nor a
// digit. Apostrophe and underscore are such units, so "l'eau" is cut into "l" and "eau". The word
// functions below take their boundaries from this test.
bool VIntlMgr::_IsItaDeadChar(UniChar c)
{
    return c < 0x20 || !(IsWordLetter(c) || IsDigit(c));
}

bool VIntlMgr::IsAMacCharacter(uint8 byte, uint8 kind)
{
    const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
    const bool digit = byte >= '0' && byte <= '9';
    const bool underscore = byte == '_';
    const bool accented =
        (byte >= 0x80 && byte <= 0x9F) || byte == 0xAE || byte == 0xBE || (byte >= 0xCB && byte <= 0xCF);
    // Kinds 1 and 2 accept the high bytes gathered in accented, kinds 3 and 4 do not; 2 and 4 are
    // 1 and 3 without the digits. Kind 0 takes tab, return and whatever is from 0x20 up except
    // 0x7F. An unknown kind matches nothing.
    switch (kind) {
        case 0: return byte == 0x09 || byte == 0x0D || (byte >= 0x20 && byte != 0x7F);
        case 1: return letter || digit || underscore || accented;
        case 2: return letter || underscore || accented;
        case 3: return letter || digit || underscore;
        case 4: return letter || underscore;
        case 5: return digit;
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Case

void VIntlMgr::ToUpperLowerCase(VString& text, bool, bool upper)
{
    const int32 length = text.GetLength();
    if (length == 0)
        return;
    UniChar stackBuffer[512];
    UniChar* buffer = stackBuffer;
    int32 capacity = 512;
    // Up to 255 units the stack buffer has room for more than twice the text, since mapping can
    // lengthen it. Longer texts get a heap buffer of twice their length, capped so that the
    // doubling can't overflow.
    if (length > 255) {
        capacity = length > (VString::kMaxInt32 / 2) ? VString::kMaxInt32 : 2 * length;
        buffer =
            static_cast<UniChar*>(VMemory::NewPtr(static_cast<size_t>(capacity) * sizeof(UniChar), MakeOsType("str ")));
        if (buffer == nullptr)
            return;
    }
    // Goes in as the room in the buffer and comes back as the length of the mapped text, which may
    // exceed that room.
    int32 mapped = capacity;
    bool done = XMacIntlMgr::ToUpperLowerCase(text.GetCPointer(), length, buffer, mapped, upper);
    if (done && mapped > capacity) {
        // Mapped again into a buffer of the mapped length, so the result never
        // depends on the first buffer's size.
        if (buffer != stackBuffer)
            VMemory::DisposePtr(buffer);
        capacity = mapped;
        buffer =
            static_cast<UniChar*>(VMemory::NewPtr(static_cast<size_t>(capacity) * sizeof(UniChar), MakeOsType("str ")));
        // The first buffer is already released here, so returning leaks nothing, and the text
        // keeps its old content.
        if (buffer == nullptr)
            return;
        mapped = capacity;
        done = XMacIntlMgr::ToUpperLowerCase(text.GetCPointer(), length, buffer, mapped, upper) && mapped <= capacity;
    }
    // The text is replaced after a successful mapping and not before, because the mapping reads
    // its units. On failure it stays as it was.
    if (done)
        text.FromUniString(buffer, mapped);
    if (buffer != stackBuffer)
        VMemory::DisposePtr(buffer);
}

// ---------------------------------------------------------------------------
// Words

bool VIntlMgr::GetWordBoundariesWithOptions(const VString& text, std::vector<std::pair<int32, int32>>& words,
                                            uint32 options)
{
    // Bit 0x1 of the options has to be set; without it no words are looked for and the list is
    // left alone.
    if ((options & 0x1) == 0)
        return false;
    const UniChar* units = text.GetCPointer();
    const int32 length = text.IsNull() ? 0 : text.GetLength();
    for (int32 i = 0; i < length;) {
        if (_IsItaDeadChar(units[i])) {
            ++i;
            continue;
        }
        const int32 start = i++;
        while (i < length && !_IsItaDeadChar(units[i]))
            ++i;
        // Pairs are a 1-based start and a length: "ab, cd" gives (1, 2) and (5, 2). They are
        // appended, so whatever the list already held stays in front.
        words.emplace_back(start + 1, i - start);
        // The unit that ended the word is no part of one.
        ++i;
    }
    return true;
}

// Looks for the word as a whole word, in one of two ways: by comparing it with each word of the
// text, or by searching the text with the collator and checking both ends of every hit. Either way
// needs bit 0x1 of fComparisonKind.
bool VIntlMgr::FindWord(const VString& text, const VString& word, const VCompareOptions& options) const
{
    const bool sensitive = options.IsDiacritical();
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    // The wildcard counts as one only when the options ask for a "like" comparison; otherwise it
    // is searched for as an ordinary unit.
    const bool wildWord = options.IsLike() && word.FindUniChar(GetWildChar()) != 0;
    if (wildWord || (fComparisonKind & 0x4) != 0) {
        std::vector<std::pair<int32, int32>> words;
        if (!GetWordBoundariesWithOptions(text, words, fComparisonKind))
            return false;
        return std::any_of(words.begin(), words.end(), [&](const std::pair<int32, int32>& range) {
            return EqualString_Like(units + range.first - 1, range.second, word.GetCPointer(), word.GetLength(),
                                    sensitive);
        });
    }
    if ((fComparisonKind & 0x1) == 0)
        return false;
    for (int32 from = 0; from < length;) {
        int32 matched = 0;
        const int32 found = fCollator->FindString(units + from, length - from, word.GetCPointer(), word.GetLength(),
                                                  sensitive, &matched);
        if (found == 0)
            return false;
        const int32 at = from + found - 1;  // 0-based
        // Uses the length the collator reports, not the length of the word, because the two can
        // differ under collation rules.
        const int32 end = at + matched;
        const bool startsWord = at == 0 || _IsItaDeadChar(units[at - 1]);
        const bool endsWord = end >= length || _IsItaDeadChar(units[end]);
        if (startsWord && endsWord)
            return true;
        // Moves on by one unit rather than past the hit. For "ab" in "aab ab" the hit at index 1
        // fails because an "a" precedes it; the search resumes at index 2 and finds the one at
        // index 4.
        from = at + 1;
    }
    return false;
}

void VIntlMgr::FindStrings(const VString& text, const VString& pattern, EFindStringMode mode, bool sensitive,
                           std::vector<std::pair<int32, int32>>& found, bool all) const
{
    // Cleared before the pattern is checked, so an empty or null pattern yields an empty list and
    // not the previous results.
    found.clear();
    if (pattern.IsNull() || pattern.IsEmpty())
        return;
    const UniChar* units = text.GetCPointer();
    const int32 length = text.GetLength();
    std::vector<std::pair<int32, int32>> words;
    bool haveWords = false;
    for (int32 from = 0; from < length;) {
        int32 matched = 0;
        const int32 at = fCollator->FindString(units + from, length - from, pattern.GetCPointer(), pattern.GetLength(),
                                               sensitive, &matched);
        if (at == 0)
            break;
        // The offset is 0-based and the hit 1-based, so their plain sum is the 1-based position in
        // the text.
        const int32 p = from + at;  // 1-based, in the whole text
        bool keep = true;
        if (mode == eFindWholeWords || mode == eFindStartsWord || mode == eFindEndsWord) {
            // The words are worked out at the first hit that needs them and kept for the later
            // ones, so a text without a hit doesn't pay for the scan.
            if (!haveWords) {
                GetWordBoundariesWithOptions(text, words, fComparisonKind);
                haveWords = true;
            }
            // In "concat cat" the words are (1, 6) and (8, 3). The first "cat" is at 4, inside the
            // first word, and ends at 7, just after it: it is kept for eFindEndsWord but not for
            // the other two word modes. The second, at 8, passes all three.
            const bool startInside = StrictlyInsideWord(words, p);
            const bool endInside = StrictlyInsideWord(words, p + matched);
            keep = mode == eFindWholeWords   ? !startInside && !endInside
                   : mode == eFindStartsWord ? !startInside
                                             : !endInside;
        }
        if (keep) {
            found.emplace_back(p, matched);
            if (!all)
                break;
        }
        // The next search starts right after the occurrence.
        from = p - 1 + std::max(matched, 1);
    }
}

bool VIntlMgr::_HasApostropheSecondFollowedByVowel(const VString& text, int32 position, int32 length)
{
    // The position is the 1-based place of the word's first unit, so used as a 0-based index it
    // reaches the second unit. The last test keeps that index within the text.
    if (length <= 3 || position < 1 || position >= text.GetLength())
        return false;
    const UniChar apostrophe = text.GetCPointer()[position];
    if (apostrophe != u'\'' && apostrophe != 0x2019)
        return false;
    VString part = text.GetSubString(position, length);
    ToUpperLowerCase(part, false, false);
    // Checked again after the case mapping, since the length of the part may have changed and the
    // third unit is read next.
    if (part.GetLength() < 3)
        return false;
    // For "l'eau" at position 1 with length 5 the third unit is "e", so the result is true. The
    // letters h and y count as well; an accented vowel held in one unit does not.
    switch (part.GetCPointer()[2]) {
        case u'a':
        case u'e':
        case u'i':
        case u'o':
        case u'u':
        case u'h':
        case u'y': return true;
        default: return false;
    }
}

// Cuts a 1-based range at its dots and appends the pieces. For "a.b" the parts are (1, 1) and (3,
// 1), with (2, 1) between them when keepDots is set. Without a dot the result is false and nothing
// is appended, so the caller still has the whole range to deal with.
bool VIntlMgr::_SplitWordRangeOnDot(const VString& text, int32 start, size_t length,
                                    std::vector<std::pair<int32, int32>>& parts, bool keepDots)
{
    if (start < 1)
        return false;
    // Computed in 64 bits so that start plus length doesn't overflow, then cut to the end of the
    // text.
    const int64 last = std::min<int64>(static_cast<int64>(start) + static_cast<int64>(length) - 1, text.GetLength());
    const UniChar* units = text.GetCPointer();
    int32 partStart = start;
    bool foundDot = false;
    for (int32 position = start; position <= last; ++position) {
        if (units[position - 1] != u'.')
            continue;
        foundDot = true;
        // Skips the empty piece that a leading dot or two dots in a row would give.
        if (position > partStart)
            parts.emplace_back(partStart, position - partStart);
        if (keepDots)
            parts.emplace_back(position, 1);
        partStart = position + 1;
    }
    if (foundDot && last >= partStart)
        parts.emplace_back(partStart, static_cast<int32>(last - partStart + 1));
    return foundDot;
}

// ---------------------------------------------------------------------------
// Bidirectional runs

int32 VIntlMgr::GetBidiRuns(const UniChar* text, int32 length, std::vector<VBidiRun>& runs, std::vector<int32>& levels,
                            int32 baseLevel, bool ignoreFinalReturn)
{
    runs.clear();
    levels.clear();
    // A final return is left out of the run on request, so the run is one unit shorter than the
    // text.
    if (ignoreFinalReturn && length > 0 && text != nullptr && text[length - 1] == u'\r')
        --length;
    // The low bit of the base level is the direction: even levels give 0 and odd levels give 1.
    const int32 direction = baseLevel & 1;
    // One run covers the whole text whatever characters it holds, and one level goes with it. An
    // empty text also gets its run, of length 0, so callers find at least one entry.
    runs.emplace_back(0, std::max(length, 0), 0, direction);
    levels.push_back(0);
    return direction;
}

// Leaves the text as it is and reports true just for an empty text or a lone return, where logical
// and visual order can't differ.
bool VIntlMgr::TextLogicalToVisual(VString& text, int32)
{
    return text.IsEmpty() || (text.GetLength() == 1 && text.GetCPointer()[0] == u'\r');
}

}  // namespace vemo

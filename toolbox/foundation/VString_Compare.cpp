// VString: linguistic and raw comparison, search and replace, similarity,
// and the comparisons of the value interface.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "toolbox/foundation/VCollator.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VStringPacked.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/foundation/VASCII.h"

namespace vemo {

namespace {

using packed_string::Packed;
using packed_string::Unpack;

// The manager comes from the running task, so the results of the linguistic methods depend on
// which task calls them. Callers use it without a null test, so one has to be set.
inline VIntlMgr* CurrentIntlMgr()
{
    return VTask::GetCurrentIntlManager();
}

// A manager set in the options takes precedence; the current task's manager is the fallback.
inline VIntlMgr* OptionsIntlMgr(const VCompareOptions& options)
{
    VIntlMgr* manager = options.GetIntlMgr();
    return manager != nullptr ? manager : CurrentIntlMgr();
}

// A packed string: a signed 32-bit count followed by the code units.

// Units at or after `from` that equal `first`: the state-0 loop of the
// search, kept tight because most of the text is scanned there.
inline int32 SkipTo(const UniChar* text, int32 from, int32 last, UniChar first)
{
    // The bound is tested before the unit is read. Without a match the answer is last + 1, or
    // `from` itself when it already lies beyond last, so callers test the result against last or
    // the length.
    while (from <= last && text[from] != first)
        ++from;
    return from;
}

// failure[k] is the length of the longest proper border of the pattern's
// first k units.
void BuildFailureTable(const UniChar* pattern, int32 patternLength, int32* failure)
{
    // The table needs patternLength + 1 entries. For "abab" the entries 1 to 4 become 0, 0, 1, 2.
    // Entry 0 is not read by FindRawString, which falls back only from a match of at least one
    // unit.
    failure[0] = -1;
    failure[1] = 0;
    for (int32 k = 1, border = 0; k < patternLength; ++k) {
        // border belongs to the units before k. When unit k does not extend it, the next shorter
        // border is tried; its entry is already filled because border is below k.
        while (border > 0 && pattern[k] != pattern[border])
            border = failure[border];
        if (pattern[k] == pattern[border])
            ++border;
        failure[k + 1] = border;
    }
}

// Answers a 1-based position, 0 for none. A pattern longer than the text makes last negative and
// the loop ends at once; FindRawString relies on that when it hands over a short remainder.
int32 NaiveFind(const UniChar* text, int32 length, const UniChar* pattern, int32 patternLength)
{
    const int32 last = length - patternLength;
    for (int32 i = 0; (i = SkipTo(text, i, last, pattern[0])) <= last; ++i) {
        // SkipTo has already matched unit 0.
        int32 k = 1;
        while (k < patternLength && text[i + k] == pattern[k])
            ++k;
        if (k == patternLength)
            return i + 1;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Linguistic operations

bool VString::EqualToString(const VString& other, bool diacritical) const
{
    return CurrentIntlMgr()->EqualString(fString, fLength, other.fString, other.fLength, diacritical);
}

CompareResult VString::CompareToString(const VString& other, bool diacritical) const
{
    // The manager's integer is reduced to a CompareResult, so callers do not depend on its size.
    return CompareSign(CurrentIntlMgr()->CompareString(fString, fLength, other.fString, other.fLength, diacritical));
}

// The order of the operands matters: the text comes first, the pattern second. The Swap_ versions
// further down turn them round.
bool VString::EqualToString_Like(const VString& pattern, bool diacritical) const
{
    return CurrentIntlMgr()->EqualString_Like(fString, fLength, pattern.fString, pattern.fLength, diacritical);
}

CompareResult VString::CompareToString_Like(const VString& pattern, bool diacritical) const
{
    return CompareSign(
        CurrentIntlMgr()->CompareString_Like(fString, fLength, pattern.fString, pattern.fLength, diacritical));
}

bool VString::BeginsWith(const VString& other, bool diacritical) const
{
    // The collator needs no more of this text than the pattern and a margin
    // for expansions.
    const int32 length = static_cast<int32>(std::min<int64>(fLength, static_cast<int64>(other.fLength) + 16));
    // The sum above is taken in 64 bits so that a very long pattern cannot overflow it. A text of
    // 1000 units tested against a pattern of 5 passes 21 units.
    return CurrentIntlMgr()->GetCollator()->BeginsWithString(fString, length, other.fString, other.fLength, diacritical,
                                                             nullptr);
}

// Unlike BeginsWith, this hands over the whole text, since its end is what counts.
bool VString::EndsWith(const VString& other, bool diacritical) const
{
    return CurrentIntlMgr()->GetCollator()->EndsWithString(fString, fLength, other.fString, other.fLength, diacritical,
                                                           nullptr);
}

// start and the answer are 1-based positions in the whole text, and 0 means not found. start may
// be fLength + 1, which searches an empty remainder.
int32 VString::Find(const VString& pattern, int32 start, bool diacritical) const
{
    if (start < 1 || start > fLength + 1)
        return 0;
    const int32 found = CurrentIntlMgr()->GetCollator()->FindString(
        fString + start - 1, fLength - start + 1, pattern.fString, pattern.fLength, diacritical, nullptr);
    // The collator counts from start: with start 5 and a match at its position 2, the answer is 6.
    return found == 0 ? 0 : found + start - 1;
}

// ---------------------------------------------------------------------------
// Raw comparisons

bool VString::EqualToStringRaw(const VString& other) const
{
    // Equal lengths are established first, so memcmp stays inside both texts. Comparing bytes is
    // enough because equality, unlike order, does not depend on the byte order of a unit.
    return fLength == other.fLength &&
           std::memcmp(fString, other.fString, static_cast<size_t>(fLength) * sizeof(UniChar)) == 0;
}

CompareResult VString::CompareToStringRaw(const VString& other) const
{
    // Code-unit order over the whole texts, a shorter text before a longer
    // one that it begins.
    const int32 common = std::min(fLength, other.fLength);
    // Units are compared as numbers; memcmp would give another order on a little-endian machine. A
    // character beyond U+FFFF is stored as surrogates (0xD800 to 0xDFFF) and so sorts before
    // U+E000 to U+FFFF.
    for (int32 i = 0; i < common; ++i) {
        if (fString[i] != other.fString[i])
            return fString[i] < other.fString[i] ? CR_SMALLER : CR_BIGGER;
    }
    return fLength == other.fLength ? CR_EQUAL : fLength < other.fLength ? CR_SMALLER : CR_BIGGER;
}

// Works like CompareToStringRaw, but both units pass through FoldASCII first. The folded values
// also decide the order, so two texts that fold to the same units are CR_EQUAL even where
// EqualToStringRaw tells them apart.
CompareResult VString::CompareToStringRawCase(const VString& other) const
{
    const int32 common = std::min(fLength, other.fLength);
    for (int32 i = 0; i < common; ++i) {
        const UniChar a = FoldASCII(fString[i]);
        const UniChar b = FoldASCII(other.fString[i]);
        if (a != b)
            return a < b ? CR_SMALLER : CR_BIGGER;
    }
    return fLength == other.fLength ? CR_EQUAL : fLength < other.fLength ? CR_SMALLER : CR_BIGGER;
}

bool VString::EqualToUSASCIICString(const char* text) const
{
    // A null pointer counts as an empty text.
    if (text == nullptr)
        return fLength == 0;
    for (int32 i = 0; i < fLength; ++i) {
        // The unsigned cast keeps a byte above 0x7F from turning negative. Testing for the zero
        // byte separately stops a U+0000 in this text from matching the terminator, after which
        // the loop would read beyond the C string.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0 || byte != fString[i])
            return false;
    }
    // The first fLength bytes agree; the C string has to end here too, or it is the longer one.
    return text[fLength] == 0;
}

bool VString::BeginsWithRawString(const VString& other) const
{
    // The length test comes first, so memcmp does not read beyond this text. An empty other string
    // counts as a beginning of any text.
    return other.fLength <= fLength &&
           std::memcmp(fString, other.fString, static_cast<size_t>(other.fLength) * sizeof(UniChar)) == 0;
}

bool VString::EndsWithRawString(const VString& other) const
{
    // The length test also keeps the compared tail from starting before the buffer: for lengths 7
    // and 3 it starts at index 4.
    return other.fLength <= fLength && std::memcmp(fString + fLength - other.fLength, other.fString,
                                                   static_cast<size_t>(other.fLength) * sizeof(UniChar)) == 0;
}

// ---------------------------------------------------------------------------
// Raw search

int32 VString::FindRawString(const UniChar* text, int32 length, const UniChar* pattern, int32 patternLength)
{
    // An empty pattern is found at position 1 even in an empty text, so this test has to precede
    // the length test.
    if (patternLength <= 0)
        return 1;
    if (length < patternLength)
        return 0;
    // One unit leaves no partial match to resume, so the skip loop is the whole search.
    if (patternLength == 1) {
        const int32 found = SkipTo(text, 0, length - 1, pattern[0]);
        return found < length ? found + 1 : 0;
    }
    // In a short text the plain search costs at most a few hundred
    // comparisons and needs no state.
    constexpr int32 kShortText = 64;
    if (length <= kShortText)
        return NaiveFind(text, length, pattern, patternLength);

    // Knuth-Morris-Pratt. The failure table is built on the first partial
    // match that fails, so a search that never needs it (the usual case for
    // short patterns) does not pay for it.
    constexpr int32 kStackEntries = 256;
    // Serves patterns of up to 255 units, because the table takes one entry more than the pattern
    // has units; longer ones use the heap.
    int32 stackTable[kStackEntries];
    int32* failure = nullptr;
    int32 result = 0;
    const int32 last = length - patternLength;  // the last start that can match
    int32 matched = 0;
    // i is the next unit to compare and matched the number of pattern units that match just before
    // it, so the current attempt starts at i - matched. Within this loop i does not move back,
    // which keeps the work proportional to the length of the text.
    for (int32 i = 0; i < length;) {
        if (matched == 0) {
            // No attempt is open, so skip to the next possible start. After a fallback near the
            // end, i can already lie beyond last; SkipTo then returns it unchanged and the search
            // ends.
            i = SkipTo(text, i, last, pattern[0]);
            if (i > last)
                break;
            matched = 1;
            ++i;
            continue;
        }
        if (text[i] == pattern[matched]) {
            ++i;
            if (++matched == patternLength) {
                // i is one past the match, so i - patternLength is its index and one more its
                // 1-based position.
                result = i - patternLength + 1;
                break;
            }
            continue;
        }
        if (failure == nullptr) {
            failure = patternLength < kStackEntries
                          ? stackTable
                          : static_cast<int32*>(std::malloc((static_cast<size_t>(patternLength) + 1) * sizeof(int32)));
            if (failure == nullptr) {
                // No room for the table: the plain search from here on.
                const int32 from = i - matched + 1;
                // The attempt at i - matched has failed, so the next start is one further on.
                // found counts from there, and adding `from` turns it back into a position in the
                // whole text.
                const int32 found = NaiveFind(text + from, length - from, pattern, patternLength);
                return found == 0 ? 0 : found + from;
            }
            BuildFailureTable(pattern, patternLength, failure);
        }
        // Keep the longest part of the match that can still begin an occurrence, and compare the
        // same text unit again. With "aab" in a text starting "aaab", the mismatch at index 2
        // lowers matched from 2 to 1; "a" then fits pattern unit 1, "b" completes the match at i =
        // 4, and the result is position 2.
        matched = failure[matched];
    }
    // failure is still null when no partial match failed, and the stack table must not reach free.
    if (failure != nullptr && failure != stackTable)
        std::free(failure);
    return result;
}

int32 VString::FindRawString(const VString& pattern, int32 start) const
{
    if (start <= 0)
        return 0;
    // The number of units from start to the end. For start = fLength + 1 it is 0, where an empty
    // pattern is still found; beyond that it is negative and even an empty pattern fails the test
    // below.
    const int64 remaining = static_cast<int64>(fLength) - start + 1;
    if (remaining < pattern.fLength)
        return 0;
    if (pattern.fLength == 0)
        return start;
    const int32 found =
        FindRawString(fString + start - 1, static_cast<int32>(remaining), pattern.fString, pattern.fLength);
    return found == 0 ? 0 : found + start - 1;
}

// Answers a 1-based position or 0. A start below 1 is raised to 1, while one beyond the end finds
// nothing in either direction. A backward search examines the unit at start first and goes down to
// the first unit.
int32 VString::FindUniChar(UniChar c, int32 start, bool backward) const
{
    if (fLength == 0 || start > fLength)
        return 0;
    start = std::max(start, 1);
    if (backward) {
        for (int32 i = start - 1; i >= 0; --i) {
            if (fString[i] == c)
                return i + 1;
        }
        return 0;
    }
    const int32 found = SkipTo(fString, start - 1, fLength - 1, c);
    return found < fLength ? found + 1 : 0;
}

// ---------------------------------------------------------------------------
// Search and replace

VString& VString::ExchangeRawString(const VString& pattern, const VString& replacement, int32 start, int32 maxCount,
                                    int32* replaced)
{
    // Set before the early returns, so the caller reads 0 when nothing is replaced.
    if (replaced != nullptr)
        *replaced = 0;
    // An empty pattern would match everywhere without consuming anything.
    if (maxCount < 1 || pattern.fLength == 0 || start < 1 || start > fLength + 1)
        return *this;
    // The helpers overwrite this string while they still read the pattern and the replacement, so
    // a string passed as its own argument is copied first. The copies are separate objects, so the
    // nested call does not come here again.
    if (&pattern == this || &replacement == this) {
        const VString patternCopy(pattern);
        const VString replacementCopy(replacement);
        return ExchangeRawString(patternCopy, replacementCopy, start, maxCount, replaced);
    }
    // Searching before a writable buffer is requested leaves a text without a match untouched. The
    // position goes to the helper, which need not look for it again.
    int32 first = FindRawString(fString + start - 1, fLength - start + 1, pattern.fString, pattern.fLength);
    if (first == 0)
        return *this;
    first += start - 1;
    int32 count = 0;
    // The cases differ in how the text behind an occurrence moves: not at all, towards the start,
    // or towards the end.
    if (replacement.fLength == pattern.fLength)
        count = _ExchangeRawStringSameSize(pattern, replacement, start, maxCount, first);
    else if (replacement.fLength < pattern.fLength)
        count = _ExchangeRawStringShrink(pattern, replacement, start, maxCount, first);
    else
        count = _ExchangeRawStringGrowth(pattern, replacement, start, maxCount, first);
    // A helper that could not get its memory answers 0, and the string then does not count as
    // changed.
    if (count > 0)
        _Changed();
    if (replaced != nullptr)
        *replaced = count;
    return *this;
}

// Overwrites the occurrences where they stand, so the length stays. first is the 1-based position
// found by the caller, and maxCount is at least 1, so one replacement is made before the count is
// tested.
int32 VString::_ExchangeRawStringSameSize(const VString& pattern, const VString& replacement, int32 /*start*/,
                                          int32 maxCount, int32 first)
{
    if (!_MakeWritable(fLength, true))
        return 0;
    const int32 patternLength = pattern.fLength;
    int32 count = 0;
    int32 at = first - 1;  // index of the current occurrence
    for (;;) {
        std::memcpy(fString + at, replacement.fString, static_cast<size_t>(patternLength) * sizeof(UniChar));
        if (++count >= maxCount)
            break;
        // The search resumes behind the replacement, so inserted units take no part in a later
        // match: "aaa" with "aa" replaced by "ba" gives "baa".
        const int32 next = at + patternLength;
        const int32 found = FindRawString(fString + next, fLength - next, pattern.fString, patternLength);
        if (found == 0)
            break;
        at = next + found - 1;
    }
    return count;
}

// Compacts the text in one pass from left to right. write is the end of the finished text and read
// the first old unit not yet taken; write does not pass read, so the part still to be searched is
// intact.
int32 VString::_ExchangeRawStringShrink(const VString& pattern, const VString& replacement, int32 /*start*/,
                                        int32 maxCount, int32 first)
{
    if (!_MakeWritable(fLength, true))
        return 0;
    const int32 patternLength = pattern.fLength;
    const int32 replacementLength = replacement.fLength;
    int32 count = 0;
    int32 write = first - 1;
    int32 read = first - 1;
    int32 at = first - 1;
    for (;;) {
        // Close the gap up to this occurrence, then put the replacement.
        std::memmove(fString + write, fString + read, static_cast<size_t>(at - read) * sizeof(UniChar));
        write += at - read;
        std::memcpy(fString + write, replacement.fString, static_cast<size_t>(replacementLength) * sizeof(UniChar));
        write += replacementLength;
        read = at + patternLength;
        if (++count >= maxCount)
            break;
        // For "a--b--c" with "--" replaced by "+", read is 3 after the first replacement, found is
        // 2 and at becomes 4; the result is "a+b+c".
        const int32 found = FindRawString(fString + read, fLength - read, pattern.fString, patternLength);
        if (found == 0)
            break;
        at = read + found - 1;
    }
    // The rest behind the last occurrence moves as one block. It may overlap its target, hence
    // memmove.
    std::memmove(fString + write, fString + read, static_cast<size_t>(fLength - read) * sizeof(UniChar));
    write += fLength - read;
    _SetText(write);
    return count;
}

// Collects the positions first and then moves the text from its end. Nothing is written until the
// positions and the new length are known, so running out of memory for them or an oversized result
// leaves the text as it was.
int32 VString::_ExchangeRawStringGrowth(const VString& pattern, const VString& replacement, int32 /*start*/,
                                        int32 maxCount, int32 first)
{
    const int32 patternLength = pattern.fLength;
    const int32 replacementLength = replacement.fLength;
    std::vector<int32> positions;  // indices of the occurrences
    try {
        // maxCount may be huge, so the reservation is capped; push_back grows the vector further
        // when needed.
        positions.reserve(static_cast<size_t>(std::min(maxCount, 1024)));
        int32 at = first - 1;
        for (;;) {
            positions.push_back(at);
            if (static_cast<int32>(positions.size()) >= maxCount)
                break;
            const int32 next = at + patternLength;
            const int32 found = FindRawString(fString + next, fLength - next, pattern.fString, patternLength);
            if (found == 0)
                break;
            at = next + found - 1;
        }
    } catch (const std::bad_alloc&) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return 0;
    }
    const auto count = static_cast<int32>(positions.size());
    // Taken in 64 bits, because many occurrences of a short pattern can push the result beyond the
    // 32-bit length.
    const int64 newLength =
        static_cast<int64>(fLength) + static_cast<int64>(count) * (replacementLength - patternLength);
    if (newLength > kMaxInt32) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return 0;
    }
    // One growth whatever the number of occurrences.
    if (!_MakeWritable(static_cast<int32>(newLength), true))
        return 0;
    // Units before sourceEnd are still in their old place and units from targetEnd on are final.
    // Going from the last occurrence to the first moves a tail before anything can overwrite it.
    int64 sourceEnd = fLength;
    int64 targetEnd = newLength;
    for (int32 i = count - 1; i >= 0; --i) {
        const int64 at = positions[static_cast<size_t>(i)];
        // "a-b-c" with "-" replaced by "+++" grows from 5 to 9 units. For the occurrence at 3, "c"
        // moves to 8 and the replacement goes to 5; for the one at 1, "b" moves to 4 and the
        // replacement goes to 1. The leading "a" need not move.
        const int64 tail = sourceEnd - (at + patternLength);
        std::memmove(fString + targetEnd - tail, fString + at + patternLength,
                     static_cast<size_t>(tail) * sizeof(UniChar));
        targetEnd -= tail + replacementLength;
        std::memcpy(fString + targetEnd, replacement.fString, static_cast<size_t>(replacementLength) * sizeof(UniChar));
        sourceEnd = at;
    }
    _SetText(static_cast<int32>(newLength));
    return count;
}

VString& VString::Exchange(UniChar from, UniChar to, int32 start, int32 maxCount)
{
    if (IsNull() || fLength == 0 || start <= 0 || maxCount <= 0 || start > fLength)
        return *this;
    // Searching first avoids asking for a writable buffer when the unit does not occur. at is an
    // index, so it holds even if the buffer moves.
    int32 at = SkipTo(fString, start - 1, fLength - 1, from);
    if (at >= fLength || !_MakeWritable(fLength, true))
        return *this;
    for (int32 count = 0; at < fLength && count < maxCount; ++count) {
        fString[at] = to;
        // Going on behind the replaced unit lets the loop end even when from and to are the same.
        at = SkipTo(fString, at + 1, fLength - 1, from);
    }
    return *this;
}

VString& VString::Exchange(const VString& pattern, const VString& replacement, int32 start, int32 maxCount,
                           bool diacritical, VCollator* collator)
{
    if (maxCount <= 0 || start < 1 || start > fLength + 1)
        return *this;
    if (collator == nullptr)
        collator = CurrentIntlMgr()->GetCollator();
    int32 matched = 0;
    // matched receives the number of units of this text that the match covers. It can differ from
    // the pattern's length, so it is what moves the cursor below. A match of zero units would not
    // advance and is treated as none.
    int32 found = collator->FindString(fString + start - 1, fLength - start + 1, pattern.fString, pattern.fLength,
                                       diacritical, &matched);
    if (found == 0 || matched <= 0)
        return *this;

    // The result is built aside; this string changes only once it is whole,
    // so a failed growth leaves the original text.
    VString result;
    if (!result._ReallocBuffer(fLength, false))
        return *this;
    int32 cursor = 0;  // the first unit not yet copied
    // start and found are both 1-based: start 3 and found 2 give index 3.
    int32 at = start - 1 + found - 1;
    for (int32 count = 0;;) {
        if (!result._AppendUnits(fString + cursor, at - cursor) ||
            !result._AppendUnits(replacement.fString, replacement.fLength))
            return *this;
        cursor = at + matched;
        // At the end of the text no further search is needed; the append after the loop then adds
        // zero units.
        if (++count >= maxCount || cursor >= fLength)
            break;
        found = collator->FindString(fString + cursor, fLength - cursor, pattern.fString, pattern.fLength, diacritical,
                                     &matched);
        if (found == 0 || matched <= 0)
            break;
        at = cursor + found - 1;
    }
    if (!result._AppendUnits(fString + cursor, fLength - cursor))
        return *this;
    // result now holds the old text and takes it away when it goes out of scope.
    Swap(result);
    return *this;
}

// ---------------------------------------------------------------------------
// Similarity

double VString::SimilarToString(const VString& other) const
{
    // The answer is the length of the longest common subsequence divided by the length of this
    // text, so it is not symmetric: "abcd" against "abd" gives 3 / 4 = 0.75, but "abd" against
    // "abcd" gives 1. An empty text on either side gives 0, which also avoids a division by zero.
    if (fLength == 0 || other.fLength == 0)
        return 0.0;
    const size_t entries = static_cast<size_t>(fLength) + 1;
    // Two rows are enough, as a row depends only on the one before it. calloc supplies the zeros
    // that stand for no units of other read yet. Without memory the answer is 0, the same as for
    // texts with nothing in common.
    auto* rows = static_cast<uint64*>(std::calloc(2 * entries, sizeof(uint64)));
    if (rows == nullptr)
        return 0.0;
    uint64* previous = rows;
    uint64* current = rows + entries;
    for (int32 j = 0; j < other.fLength; ++j) {
        current[0] = 0;
        for (int32 i = 0; i < fLength; ++i) {
            // Entry i + 1 is the best common length for the first i + 1 units of this text and the
            // units of other read so far. Equal units extend the best result without either of
            // them; otherwise the better result of leaving one out is carried on.
            current[i + 1] = fString[i] == other.fString[j] ? previous[i] + 1 : std::max(previous[i + 1], current[i]);
        }
        std::swap(previous, current);
    }
    // After the last swap, previous is the row that was just finished.
    const auto common = static_cast<float>(previous[fLength]);
    std::free(rows);
    return static_cast<double>(common / static_cast<float>(fLength));
}

// ---------------------------------------------------------------------------
// Value comparisons

CompareResult VString::CompareTo(const VValueSingle& other, bool diacritical) const
{
    VStr<255> text;
    // The other value takes part through its text, whatever its own kind.
    other.GetString(text);
    return CompareToString(text, diacritical);
}

CompareResult VString::CompareToSameKind(const VValue* other, bool diacritical) const
{
    // The cast is unchecked: other has to be a VString, as in the other SameKind methods.
    return CompareToString(*static_cast<const VString*>(other), diacritical);
}

CompareResult VString::CompareBeginingToSameKind(const VValue* other, bool diacritical) const
{
    const auto* text = static_cast<const VString*>(other);
    // Only this text is cut, to the length of the other: "hello" against "he" compares "he" with
    // "he", while "h" against "he" compares both as they are.
    const int32 order = CurrentIntlMgr()->CompareString(fString, std::min(fLength, text->fLength), text->fString,
                                                        text->fLength, diacritical);
    return CompareSign(order);
}

bool VString::EqualToSameKind(const VValue* other, bool diacritical) const
{
    return EqualToString(*static_cast<const VString*>(other), diacritical);
}

CompareResult VString::CompareToSameKindPtr(const void* data, bool diacritical) const
{
    // data is taken as a packed string without a check, as in the other Ptr methods.
    const Packed packed = Unpack(data);
    return CompareSign(CurrentIntlMgr()->CompareString(fString, fLength, packed.fUnits, packed.fLength, diacritical));
}

CompareResult VString::Swap_CompareToSameKindPtr(const void* data, bool diacritical) const
{
    const Packed packed = Unpack(data);
    // The packed text is the first operand, so the result tells how it stands to this string, the
    // reverse of CompareToSameKindPtr.
    return CompareSign(CurrentIntlMgr()->CompareString(packed.fUnits, packed.fLength, fString, fLength, diacritical));
}

CompareResult VString::CompareBeginingToSameKindPtr(const void* data, bool diacritical) const
{
    const Packed packed = Unpack(data);
    const int32 order = CurrentIntlMgr()->CompareString(fString, std::min(fLength, packed.fLength), packed.fUnits,
                                                        packed.fLength, diacritical);
    return CompareSign(order);
}

CompareResult VString::IsTheBeginingToSameKindPtr(const void* data, bool diacritical) const
{
    const Packed packed = Unpack(data);
    // Here the packed text is cut and this one stays whole: "he" against a packed "hello" compares
    // "he" with "he".
    const int32 order = CurrentIntlMgr()->CompareString(fString, fLength, packed.fUnits,
                                                        std::min(fLength, packed.fLength), diacritical);
    return CompareSign(order);
}

bool VString::EqualToSameKindPtr(const void* data, bool diacritical) const
{
    const Packed packed = Unpack(data);
    return CurrentIntlMgr()->EqualString(fString, fLength, packed.fUnits, packed.fLength, diacritical);
}

CompareResult VString::CompareToSameKind_Like(const VValue* other, bool diacritical) const
{
    return CompareToString_Like(*static_cast<const VString*>(other), diacritical);
}

CompareResult VString::CompareBeginingToSameKind_Like(const VValue* other, bool diacritical) const
{
    const auto* text = static_cast<const VString*>(other);
    const int32 order = CurrentIntlMgr()->CompareString_Like(fString, std::min(fLength, text->fLength), text->fString,
                                                             text->fLength, diacritical);
    return CompareSign(order);
}

bool VString::EqualToSameKind_Like(const VValue* other, bool diacritical) const
{
    return EqualToString_Like(*static_cast<const VString*>(other), diacritical);
}

CompareResult VString::CompareToSameKindPtr_Like(const void* data, bool diacritical) const
{
    const Packed packed = Unpack(data);
    const int32 order =
        CurrentIntlMgr()->CompareString_Like(fString, fLength, packed.fUnits, packed.fLength, diacritical);
    return CompareSign(order);
}

// The packed text takes the place of the text, and this string that of the pattern.
CompareResult VString::Swap_CompareToSameKindPtr_Like(const void* data, bool diacritical) const
{
    const Packed packed = Unpack(data);
    const int32 order =
        CurrentIntlMgr()->CompareString_Like(packed.fUnits, packed.fLength, fString, fLength, diacritical);
    return CompareSign(order);
}

CompareResult VString::CompareBeginingToSameKindPtr_Like(const void* data, bool diacritical) const
{
    const Packed packed = Unpack(data);
    const int32 order = CurrentIntlMgr()->CompareString_Like(fString, std::min(fLength, packed.fLength), packed.fUnits,
                                                             packed.fLength, diacritical);
    return CompareSign(order);
}

CompareResult VString::IsTheBeginingToSameKindPtr_Like(const void* data, bool diacritical) const
{
    const Packed packed = Unpack(data);
    const int32 order = CurrentIntlMgr()->CompareString_Like(fString, fLength, packed.fUnits,
                                                             std::min(fLength, packed.fLength), diacritical);
    return CompareSign(order);
}

bool VString::EqualToSameKindPtr_Like(const void* data, bool diacritical) const
{
    const Packed packed = Unpack(data);
    return CurrentIntlMgr()->EqualString_Like(fString, fLength, packed.fUnits, packed.fLength, diacritical);
}

// In the like form even equality depends on which operand is the pattern, so it needs a swapped
// version; here this string is the pattern.
bool VString::Swap_EqualToSameKindPtr_Like(const void* data, bool diacritical) const
{
    const Packed packed = Unpack(data);
    return CurrentIntlMgr()->EqualString_Like(packed.fUnits, packed.fLength, fString, fLength, diacritical);
}

CompareResult VString::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const
{
    const auto* text = static_cast<const VString*>(other);
    // With the begins-with option this text is cut to the length of the other, which stays whole.
    const int32 length = options.IsBeginsWith() ? std::min(fLength, text->fLength) : fLength;
    // CompareString receives the options as a whole, so the like and diacritical choices are left
    // to the manager. The equality methods read those two flags themselves.
    return CompareSign(OptionsIntlMgr(options)->CompareString(fString, length, text->fString, text->fLength, options));
}

bool VString::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const
{
    const auto* text = static_cast<const VString*>(other);
    VIntlMgr* manager = OptionsIntlMgr(options);
    if (options.IsLike())
        return manager->EqualString_Like(fString, fLength, text->fString, text->fLength, options.IsDiacritical());
    return manager->EqualString(fString, fLength, text->fString, text->fLength, options.IsDiacritical());
}

CompareResult VString::CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const
{
    const Packed packed = Unpack(data);
    int32 length = fLength;
    int32 packedLength = packed.fLength;
    // With the begins-with option both lengths drop to the shorter one: 5 and 3 units are compared
    // as 3 and 3.
    if (options.IsBeginsWith())
        length = packedLength = std::min(length, packedLength);
    return CompareSign(OptionsIntlMgr(options)->CompareString(fString, length, packed.fUnits, packedLength, options));
}

bool VString::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const
{
    const Packed packed = Unpack(data);
    VIntlMgr* manager = OptionsIntlMgr(options);
    if (options.IsLike())
        return manager->EqualString_Like(fString, fLength, packed.fUnits, packed.fLength, options.IsDiacritical());
    return manager->EqualString(fString, fLength, packed.fUnits, packed.fLength, options.IsDiacritical());
}

CompareResult VString::Swap_CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const
{
    const Packed packed = Unpack(data);
    int32 length = fLength;
    int32 packedLength = packed.fLength;
    if (options.IsBeginsWith())
        length = packedLength = std::min(length, packedLength);
    // The operands change places after the cut, so the result describes the packed text relative
    // to this one.
    return CompareSign(OptionsIntlMgr(options)->CompareString(packed.fUnits, packedLength, fString, length, options));
}

}  // namespace vemo

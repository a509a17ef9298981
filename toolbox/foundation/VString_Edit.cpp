// VString: single code units, appending, inserting, removing, replacing,
// truncating and sub-strings. Every write goes through _MakeWritable.

#include <algorithm>
#include <cstring>
#include <functional>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

namespace {

// Uses memmove because the inserting and removing methods shift text within one buffer, where
// source and target overlap. A count of zero or less does nothing, and the pointers then go
// unused.
inline void MoveUnits(UniChar* target, const UniChar* source, int64 count)
{
    if (count > 0)
        std::memmove(target, source, static_cast<size_t>(count) * sizeof(UniChar));
}

inline bool IsHighSurrogate(UniChar c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

}  // namespace

// Positions count from 1, so pos 1 reads fString[0]. A position outside the text gives 0, which
// can't be told from a stored zero unit.
UniChar VString::GetUniChar(int32 pos) const
{
    if (pos < 1 || pos > fLength || IsNull())
        return 0;
    return fString[pos - 1];
}

bool VString::SetUniChar(int32 pos, UniChar c)
{
    if (pos < 1 || pos > fLength || IsNull())
        return false;
    // The length stays the same; the call is about ownership. The block may be shared with another
    // string, which must not see the new unit.
    if (!_MakeWritable(fLength, true))
        return false;
    fString[pos - 1] = c;
    return true;
}

void VString::FromUniChar(UniChar c)
{
    if (c == 0) {
        Clear();
        return;
    }
    if (!_MakeWritable(1, false))
        return;
    fString[0] = c;
    _SetText(1);
    _Changed();
}

bool VString::_AppendUnits(const UniChar* units, int32 count)
{
    if (count < 0) {
        _ReallocBuffer(count, false);  // pushes the growth error
        return false;
    }
    if (count == 0)
        return true;
    const int64 newLength = static_cast<int64>(fLength) + count;
    if (newLength > kMaxInt32) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return false;
    }
    // The units may be this string's own text, which growth moves.
    const bool own =
        std::less_equal<const UniChar*>()(fString, units) && std::less<const UniChar*>()(units, fString + fLength);
    // Taken before _MakeWritable, since the old address may be stale afterwards. Appending "abc"
    // to itself has offset 0 and copies three units from the new buffer, giving "abcabc".
    const std::ptrdiff_t offset = own ? units - fString : 0;
    if (!_MakeWritable(static_cast<int32>(newLength), true))
        return false;
    if (own)
        units = fString + offset;
    MoveUnits(fString + fLength, units, count);
    _SetText(static_cast<int32>(newLength));
    _Changed();
    return true;
}

VString& VString::AppendUniChars(const UniChar* units, int32 count)
{
    _AppendUnits(units, count);
    return *this;
}

VString& VString::AppendUniCString(const UniChar* units)
{
    _AppendUnits(units, UniCStringLength(units));
    return *this;
}

VString& VString::AppendString(const VString& other)
{
    _AppendUnits(other.fString, other.fLength);
    return *this;
}

// Puts c before the unit now at pos, so inserting x at 2 turns "abc" into "axbc". A pos past the
// end appends; a zero unit or a pos below 1 is ignored.
void VString::Insert(UniChar c, int32 pos)
{
    if (c == 0 || pos <= 0)
        return;
    if (pos > fLength) {
        AppendUniChar(c);
        return;
    }
    if (fLength == kMaxInt32) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return;
    }
    if (!_MakeWritable(fLength + 1, true))
        return;
    // The tail from pos, terminator included, moves up by one.
    MoveUnits(fString + pos, fString + pos - 1, static_cast<int64>(fLength) - pos + 2);
    fString[pos - 1] = c;
    ++fLength;
    _Changed();
}

void VString::Insert(const VString& text, int32 pos)
{
    if (pos <= 0)
        return;
    // Inserting a string into itself would read text that the tail move has already shifted, so a
    // copy serves as the source.
    if (&text == this) {
        const VString copy(text);
        Insert(copy, pos);
        return;
    }
    if (pos > fLength) {
        AppendString(text);
        return;
    }
    if (text.fLength == 0)
        return;
    const int64 newLength = static_cast<int64>(fLength) + text.fLength;
    if (newLength > kMaxInt32) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        return;
    }
    // A text sharing our block keeps its own reference: making this string
    // writable copies the block and leaves the text intact.
    if (!_MakeWritable(static_cast<int32>(newLength), true))
        return;
    // Opens the gap before filling it, as the reverse order would overwrite the tail. For "abcd"
    // with "xy" at pos 3, three units (c, d and the terminator) move from index 2 to index 4.
    MoveUnits(fString + pos - 1 + text.fLength, fString + pos - 1, static_cast<int64>(fLength) - pos + 2);
    MoveUnits(fString + pos - 1, text.fString, text.fLength);
    fLength = static_cast<int32>(newLength);
    _Changed();
}

void VString::Remove(int32 pos, int32 count)
{
    if (pos < 1 || pos > fLength || count < 0)
        return;
    if (count == 0)
        return;
    if (!_MakeWritable(fLength, true))
        return;
    const int64 end = static_cast<int64>(pos) - 1 + count;  // index after the range
    if (end >= fLength) {
        _SetText(pos - 1);
    } else {
        // With "abcde", pos 2 and count 2, end is 3 and three units (d, e and the terminator) move
        // down to index 1, leaving "ade".
        MoveUnits(fString + pos - 1, fString + end, fLength - end + 1);
        fLength -= count;
    }
    _Changed();
}

// Has three cases: the range reaches the end, the text is exactly as long as the range, or the
// tail has to shift. A count below 1 or a pos past the end changes nothing, so this can't insert
// or append.
void VString::Replace(const VString& text, int32 pos, int32 count)
{
    if (count <= 0 || pos < 1 || pos > fLength)
        return;
    if (&text == this) {
        const VString copy(text);
        Replace(copy, pos, count);
        return;
    }
    const int64 end = static_cast<int64>(pos) - 1 + count;  // index after the range
    if (end >= fLength) {
        // Cut before pos and append the text.
        const int64 newLength = static_cast<int64>(pos) - 1 + text.fLength;
        if (newLength > kMaxInt32) {
            _ThrowError(VE_STRING_ALLOC_FAILED);
            return;
        }
        if (!_MakeWritable(static_cast<int32>(newLength), true))
            return;
        MoveUnits(fString + pos - 1, text.fString, text.fLength);
        _SetText(static_cast<int32>(newLength));
    } else if (count == text.fLength) {
        if (!_MakeWritable(fLength, true))
            return;
        MoveUnits(fString + pos - 1, text.fString, text.fLength);
    } else {
        const int64 newLength = static_cast<int64>(fLength) + text.fLength - count;
        if (newLength > kMaxInt32) {
            _ThrowError(VE_STRING_ALLOC_FAILED);
            return;
        }
        if (!_MakeWritable(static_cast<int32>(newLength), true))
            return;
        // The tail moves first, because a text longer than the range would overwrite the tail's
        // first units.
        MoveUnits(fString + pos - 1 + text.fLength, fString + end, fLength - end + 1);
        MoveUnits(fString + pos - 1, text.fString, text.fLength);
        fLength = static_cast<int32>(newLength);
    }
    _Changed();
}

void VString::Truncate(int32 n, bool dropLoneHighSurrogate)
{
    n = std::max(n, 0);
    if (n >= fLength)
        return;
    // Cutting between the halves of a surrogate pair would leave the high half at the end, so the
    // cut moves down by one. With n 3 and a pair at indices 2 and 3, two units stay.
    if (dropLoneHighSurrogate && n >= 1 && IsHighSurrogate(fString[n - 1]))
        --n;
    if (_IsInline()) {
        _SetText(n);
        return;
    }
    const int32 oldLength = fLength;
    // A buffer that is not ours to write, or much larger than needed, is
    // replaced by one of the new length (growth then gives the least slack,
    // the length being the new one already).
    if (!_CanWriteInPlace() || fMaxLength > n + n / 8 + 32) {
        fLength = n;
        if (!_ReallocBuffer(n, true)) {
            fLength = oldLength;
            return;
        }
    }
    _SetText(n);
}

void VString::SubString(int32 pos, int32 count)
{
    // Arguments are clamped, not refused: on five units, pos 4 with count 9 keeps the last two,
    // and pos 9 becomes 6 and keeps none. Clamping pos first keeps the upper bound for count from
    // going below zero.
    pos = std::clamp(pos, 1, fLength + 1);
    count = std::clamp<int32>(count, 0, fLength - pos + 1);
    if (pos == 1 && count == fLength)
        return;
    if (!_MakeWritable(fLength, true))
        return;
    MoveUnits(fString, fString + pos - 1, count);
    _SetText(count);
    _Changed();
}

// Unlike SubString, a pos outside the text gives sEmpty; only a count that runs past the end is
// cut.
VString VString::GetSubString(int32 pos, int32 count) const
{
    if (pos < 1 || pos > fLength || count <= 0)
        return sEmpty;
    const int32 units = static_cast<int32>(std::min<int64>(count, static_cast<int64>(fLength) - pos + 1));
    if (pos == 1 && units == fLength)
        return *this;
    return VString(fString + pos - 1, units);
}

void VString::GetSubString(int32 pos, int32 count, VString& out) const
{
    // The result is a finished temporary before the assignment, so out may be this string.
    out = GetSubString(pos, count);
}

// Before and After both leave out the unit at pos: for "abcd" and pos 3 they give "ab" and "d".
VString VString::Before(int32 pos) const
{
    if (pos <= 1)
        return sEmpty;
    if (pos > fLength)
        return *this;
    return VString(fString, pos - 1);
}

VString VString::After(int32 pos) const
{
    if (pos <= 0)
        return *this;
    if (pos >= fLength)
        return sEmpty;
    return VString(fString + pos, fLength - pos);
}

VString operator+(const VString& left, const VString& right)
{
    VString result(left);
    result.AppendString(right);
    return result;
}

}  // namespace vemo

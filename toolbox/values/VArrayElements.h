#pragma once
// Shared pieces of the typed arrays' sources: the typed search and binary
// search over a block of numbers, and the stream form's header and number
// runs. Used by the array classes' sources only.
//
// The reader trusts no count it reads: the array grows with the elements
// that arrive (the room at most doubling at each step), so a count that the
// stream does not back costs no more memory than the stream holds.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "toolbox/files/VStream.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VArrayValue.h"
#include "toolbox/values/VScalarSupport.h"

namespace vemo::arrays {

// The tag that asks WriteToStream for the kind word ("VVAL").
inline constexpr int32 kKindWordTag = 0x5656414C;
// The marker of a present string element, and of an empty slot ("NULL").
inline constexpr int32 kStringMarker = 2;
inline constexpr int32 kNullMarker = 0x4E554C4C;
// Elements added by the first growth step of a reader.
inline constexpr int32 kFirstReadElements = 4096;

// Whether `element` stands in `method`'s relation to `value`. Only the
// ordered comparisons are used, so a NaN passes no test.
template <class T>
bool Passes(T element, T value, CompareMethod method)
{
    switch (method) {
        case CM_EQUAL: return element == value;
        case CM_SMALLER: return element < value;
        case CM_SMALLER_OR_EQUAL: return element <= value;
        case CM_BIGGER: return element > value;
        case CM_BIGGER_OR_EQUAL: return element >= value;
    }
    return false;
}

inline bool IsKnownMethod(CompareMethod method)
{
    return method >= CM_BIGGER_OR_EQUAL && method <= CM_SMALLER_OR_EQUAL;
}

// The typed search: from element `start` (1-based) forward to the count or
// backward to 1; -1 when nothing passes or start is outside 1..count; an
// unknown method answers start untested.
template <class T>
int32 FindIn(const T* data, int32 count, T value, int32 start, uint8 forward, CompareMethod method)
{
    if (count <= 0 || start < 1 || start > count || data == nullptr)
        return -1;
    if (!IsKnownMethod(method))
        return start;
    if (forward != 0) {
        for (int32 n = start; n <= count; ++n) {
            if (Passes(data[n - 1], value, method))
                return n;
        }
    } else {
        for (int32 n = start; n >= 1; --n) {
            if (Passes(data[n - 1], value, method))
                return n;
        }
    }
    return -1;
}

// Binary search in an ascending block; the element number or -1.
template <class T>
int32 QuickFindIn(const T* data, int32 count, T value)
{
    if (count <= 0 || data == nullptr)
        return -1;
    int32 lo = 0;
    int32 hi = count - 1;
    while (lo <= hi) {
        const int32 mid = lo + (hi - lo) / 2;
        if (data[mid] == value)
            return mid + 1;
        if (value < data[mid])
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

// -1, 0 or 1 by the ordered comparisons (0 for a NaN).
template <class T>
CompareResult Order(T a, T b)
{
    if (a < b)
        return CR_SMALLER;
    if (a > b)
        return CR_BIGGER;
    return CR_EQUAL;
}

template <class T>
T LoadSlot(const uint8* data, int32 slot)
{
    T value;
    std::memcpy(&value, data + static_cast<size_t>(slot) * sizeof(T), sizeof(T));
    return value;
}

template <class T>
void SwapSlots(uint8* data, int32 a, int32 b)
{
    T* values = reinterpret_cast<T*>(data);
    const T kept = values[a];
    values[a] = values[b];
    values[b] = kept;
}

// The kind word (only for the "VVAL" tag) and the count.
inline VError WriteHeader(VStream* stream, int32 tag, ValueKind kind, int32 count)
{
    if (tag == kKindWordTag)
        scalar::WriteNumber<int32>(stream, static_cast<int32>(kind));
    return scalar::WriteNumber<int32>(stream, count);
}

// Reads the count. A count that cannot be read answers the stream's error;
// a negative count cannot be held (VE_MEMORY_FULL), nothing more is read.
inline VError ReadCount(VStream* stream, int32& count)
{
    count = 0;
    const VError error = scalar::ReadNumber<int32>(stream, count);
    if (error != VE_OK)
        return error;
    if (count < 0) {
        count = 0;
        return VE_MEMORY_FULL;
    }
    return VE_OK;
}

// Writes a run of numbers in the stream's byte order.
template <class T>
VError PutNumbers(VStream* stream, const T* values, int32 count)
{
    if (count <= 0 || values == nullptr)
        return stream->GetLastError();
    if constexpr (sizeof(T) == 1) {
        return stream->PutData(values, static_cast<size_t>(count));
    } else if constexpr (sizeof(T) == 2) {
        return stream->PutWords(reinterpret_cast<const int16*>(values), count);
    } else if constexpr (sizeof(T) == 4) {
        return stream->PutLongs(reinterpret_cast<const int32*>(values), count);
    } else if constexpr (std::is_floating_point_v<T>) {
        return stream->PutReals(values, count);
    } else {
        return stream->PutLong8s(reinterpret_cast<const int64*>(values), count);
    }
}

// Reads up to `count` numbers; `read` becomes the whole numbers delivered.
template <class T>
VError GetNumbers(VStream* stream, T* values, int32 count, int32& read)
{
    read = count;
    VError error = VE_OK;
    if constexpr (sizeof(T) == 1) {
        size_t got = 0;
        error = stream->GetData(values, static_cast<size_t>(count), &got);
        read = static_cast<int32>(got);
    } else if constexpr (sizeof(T) == 2) {
        error = stream->GetWords(reinterpret_cast<int16*>(values), &read);
    } else if constexpr (sizeof(T) == 4) {
        error = stream->GetLongs(reinterpret_cast<int32*>(values), &read);
    } else if constexpr (std::is_floating_point_v<T>) {
        error = stream->GetReals(values, &read);
    } else {
        error = stream->GetLong8s(reinterpret_cast<int64*>(values), &read);
    }
    if (error == VE_OK && read != count)
        error = VE_STREAM_EOF;
    return error;
}

// The next size of a growing reader: at most twice what arrived.
inline int32 NextReadTarget(int32 done, int32 total)
{
    const int64 doubled = std::max<int64>(static_cast<int64>(done) * 2, kFirstReadElements);
    return static_cast<int32>(std::min<int64>(doubled, total));
}

// The elements of a numeric array after its count: read in place into the
// block, which grows with what arrives. A short stream leaves the elements
// that arrived whole and answers the stream's error.
template <class T>
VError ReadNumbers(VArrayValue& array, VStream* stream, int32 count)
{
    int32 done = 0;
    if (!array.SetCount(std::min(count, kFirstReadElements)))
        return VE_MEMORY_FULL;
    while (done < count) {
        const int32 target = NextReadTarget(done, count);
        if (target > array.GetCount() && !array.SetCount(target)) {
            array.SetCount(done);
            return VE_MEMORY_FULL;
        }
        T* values = static_cast<T*>(array.LockAndGetData());
        int32 read = 0;
        const VError error = GetNumbers<T>(stream, values + done, target - done, read);
        array.UnlockData();
        done += read;
        if (error != VE_OK) {
            array.SetCount(done);
            return error;
        }
    }
    return stream->GetLastError();
}

// The elements of an array of pointer slots after its count: the slots
// grow with the elements that arrive, and readSlot(slot) reads one element
// into its slot (0-based). On a failure only the elements that arrived whole
// stay, and the error is answered.
template <class ReadSlot>
VError ReadSlots(VArrayValue& array, VStream* stream, int32 count, ReadSlot readSlot)
{
    if (count < array.GetCount() && !array.SetCount(count))
        return VE_MEMORY_FULL;
    for (int32 slot = 0; slot < count; ++slot) {
        if (slot >= array.GetCount() && !array.SetCount(NextReadTarget(slot, count))) {
            array.SetCount(slot);
            return VE_MEMORY_FULL;
        }
        const VError error = readSlot(slot);
        if (error != VE_OK) {
            array.SetCount(slot);
            return error;
        }
    }
    return stream->GetLastError();
}

}  // namespace vemo::arrays

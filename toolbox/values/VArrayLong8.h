#pragma once
// The array of signed 64-bit integers, kept side by side in the data block.
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements, each in the stream's byte order.

#include "toolbox/values/VArrayOfNumbers.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayLong8 : public VArrayOfNumbers<VArrayLong8, int64> {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayLong8(int32 count = 0) : VArrayOfNumbers(count) {}

    // Nothing outside 1..count.
    void FromLong8(int64 value, int32 element) override { _Store(value, element); }
    // 0 outside 1..count.
    virtual int64 GetLong8(int32 element) const { return _ElementOrZero(element); }

    // Binary search in an array sorted ascending; the element number or -1.
    int32 QuickFind(int64 value) const { return _QuickFind(value); }

    static const VValueInfo_array<VArrayLong8, VK_ARRAY_LONG8, long long> sInfo;
};

extern template class VArrayOfNumbers<VArrayLong8, int64>;

}  // namespace vemo

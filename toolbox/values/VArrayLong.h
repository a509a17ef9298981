#pragma once
// The array of signed 32-bit integers, kept side by side in the data block.
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements, each in the stream's byte order.

#include "toolbox/values/VArrayOfNumbers.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayLong : public VArrayOfNumbers<VArrayLong, int32> {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayLong(int32 count = 0) : VArrayOfNumbers(count) {}

    // Nothing outside 1..count.
    void FromLong(int32 value, int32 element) override { _Store(value, element); }
    // 0 outside 1..count.
    virtual int32 GetLong(int32 element) const { return _ElementOrZero(element); }

    // Binary search in an array sorted ascending; the element number or -1.
    int32 QuickFind(int32 value) const { return _QuickFind(value); }
    // The largest and smallest element; -2147483648 and 2147483647 for an empty array.
    int32 GetMax() const { return _Max(); }
    int32 GetMin() const { return _Min(); }

    static const VValueInfo_array<VArrayLong, VK_ARRAY_LONG, int> sInfo;
};

extern template class VArrayOfNumbers<VArrayLong, int32>;

}  // namespace vemo

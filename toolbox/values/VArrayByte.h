#pragma once
// The array of signed 8-bit integers, kept side by side in the data block.
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements, each in the stream's byte order.

#include "toolbox/values/VArrayOfNumbers.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayByte : public VArrayOfNumbers<VArrayByte, int8, char> {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayByte(int32 count = 0) : VArrayOfNumbers(count) {}

    // Nothing outside 1..count.
    void FromByte(char value, int32 element) override { _Store(static_cast<int8>(value), element); }
    // 0 outside 1..count.
    virtual char GetByte(int32 element) const { return static_cast<char>(_ElementOrZero(element)); }

    // Binary search in an array sorted ascending; the element number or -1.
    int32 QuickFind(char value) const { return _QuickFind(value); }
    // The largest and smallest element; -128 and 127 for an empty array.
    char GetMax() const { return static_cast<char>(_Max()); }
    char GetMin() const { return static_cast<char>(_Min()); }

    static const VValueInfo_array<VArrayByte, VK_ARRAY_BYTE, char> sInfo;
};

extern template class VArrayOfNumbers<VArrayByte, int8, char>;

}  // namespace vemo

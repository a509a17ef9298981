#pragma once
// The array of signed 16-bit integers, kept side by side in the data block.
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements, each in the stream's byte order.

#include "toolbox/values/VArrayOfNumbers.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayWord : public VArrayOfNumbers<VArrayWord, int16> {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayWord(int32 count = 0) : VArrayOfNumbers(count) {}

    // Nothing outside 1..count.
    void FromWord(int16 value, int32 element) override { _Store(value, element); }
    // 0 outside 1..count.
    virtual int16 GetWord(int32 element) const { return _ElementOrZero(element); }

    // Binary search in an array sorted ascending; the element number or -1.
    int32 QuickFind(int16 value) const { return _QuickFind(value); }
    // The largest and smallest element; -32768 and 32767 for an empty array.
    int16 GetMax() const { return _Max(); }
    int16 GetMin() const { return _Min(); }

    static const VValueInfo_array<VArrayWord, VK_ARRAY_WORD, short> sInfo;
};

extern template class VArrayOfNumbers<VArrayWord, int16>;

}  // namespace vemo

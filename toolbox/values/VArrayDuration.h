#pragma once
// The array of durations in signed 64-bit milliseconds, kept side by side in the data block.
// The elements compare and search as VDuration values.
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements as 64-bit numbers in the stream's byte order.

#include "toolbox/values/VArrayOfNumbers.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayDuration : public VArrayOfNumbers<VArrayDuration, int64, const VDuration&> {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayDuration(int32 count = 0) : VArrayOfNumbers(count) {}

    // Nothing outside 1..count.
    void FromDuration(const VDuration& duration, int32 element) override;
    // 0 ms outside 1..count.
    virtual void GetDuration(VDuration& duration, int32 element) const;

    // Binary search in an array sorted ascending; the element number or -1.
    int32 QuickFind(const VDuration& duration) const { return _QuickFind(duration); }

    static const VValueInfo_array<VArrayDuration, VK_ARRAY_DURATION, long long> sInfo;
};

extern template class VArrayOfNumbers<VArrayDuration, int64, const VDuration&>;

}  // namespace vemo

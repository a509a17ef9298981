#pragma once
// The array of time stamps (the unsigned 64-bit stamps of VTime), ordered
// chronologically, kept side by side in the data block.
// The elements compare and search as VTime values.
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements as 64-bit numbers in the stream's byte order.

#include "toolbox/values/VArrayOfNumbers.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayTime : public VArrayOfNumbers<VArrayTime, uint64, const VTime&> {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayTime(int32 count = 0) : VArrayOfNumbers(count) {}

    // Nothing outside 1..count.
    void FromTime(const VTime& time, int32 element) override;
    // Nothing outside 1..count: the time is left as it is.
    virtual void GetTime(VTime& time, int32 element) const;

    static const VValueInfo_array<VArrayTime, VK_ARRAY_TIME, unsigned long long> sInfo;
};

extern template class VArrayOfNumbers<VArrayTime, uint64, const VTime&>;

}  // namespace vemo

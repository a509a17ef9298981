#pragma once
// The array of doubles, kept side by side in the data block.
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements, each in the stream's byte order.

#include "toolbox/values/VArrayOfNumbers.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayReal : public VArrayOfNumbers<VArrayReal, double> {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayReal(int32 count = 0) : VArrayOfNumbers(count) {}

    // Nothing outside 1..count.
    void FromReal(double value, int32 element) override { _Store(value, element); }
    // 0 outside 1..count.
    virtual double GetReal(int32 element) const { return _ElementOrZero(element); }

    // Binary search in an array sorted ascending; the element number or -1.
    int32 QuickFind(double value) const { return _QuickFind(value); }
    // The sum in element order; the sum over n; the squared deviations from
    // the mean; the population variance (no square root). 0 when empty.
    double GetSum() const;
    double GetAverage() const;
    double GetSquareSum() const;
    double GetStdDev() const;

    static const VValueInfo_array<VArrayReal, VK_ARRAY_REAL, double> sInfo;
};

extern template class VArrayOfNumbers<VArrayReal, double>;

}  // namespace vemo

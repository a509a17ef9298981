#pragma once
// The value info of kind 10: makes strings and handles packed strings (a
// signed 32-bit count n followed by n UTF-16 code units).

#include "toolbox/values/VValueInfo.h"

namespace vemo {

class VString_info : public VValueInfo {
public:
    VString_info() : VValueInfo(VK_STRING, VK_STRING) {}

    VValue* Generate() const override;
    VValue* Generate(VBlob* blob) const override;
    VValue* LoadFromPtr(const void* data, bool reserved) const override;
    // Swaps the count and every code unit in place; `fromNative` tells
    // whether the data is in the machine's byte order before the swap.
    void* ByteSwapPtr(void* data, bool fromNative) const override;

    // Through the current task's intl manager; the flag distinguishes case
    // and diacritics. The second text is the pattern of the LIKE forms.
    CompareResult CompareTwoPtrToData(const void* a, const void* b, bool diacritical) const override;
    CompareResult CompareTwoPtrToDataBegining(const void* a, const void* b, bool diacritical) const override;
    CompareResult CompareTwoPtrToData_Like(const void* a, const void* b, bool diacritical) const override;
    CompareResult CompareTwoPtrToDataBegining_Like(const void* a, const void* b, bool diacritical) const override;
    CompareResult CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                 const VCompareOptions& options) const override;
    // 4 + 2 n.
    size_t GetSizeOfValueDataPtr(const void* data) const override;
    // 64.
    size_t GetAvgSpace() const override;
};

}  // namespace vemo

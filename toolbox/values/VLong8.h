#pragma once
// The value of kind 5: a signed 64-bit number.
// Conversions from wider numbers keep the low bits; reals are truncated
// toward zero, and NaN or a real outside the 64-bit range gives the
// smallest 64-bit integer first.

#include "toolbox/values/VIntegerValue.h"
#include "toolbox/values/VValueInfo_scalar.h"

namespace vemo {

class VLong8 : public VIntegerValue<VLong8, int64, VK_LONG8, long long> {
public:
    using VIntegerValue::VIntegerValue;

    // The text's 64-bit number; a null text gives null and keeps the number.
    void FromString(const VString& text) override;

    static const VValueInfo_scalar<VLong8, VK_LONG8, long long> sInfo;
};

extern template class VIntegerValue<VLong8, int64, VK_LONG8, long long>;

}  // namespace vemo

#pragma once
// The value of kind 4: a signed 32-bit number.
// Conversions from wider numbers keep the low bits; reals are truncated
// toward zero, and NaN or a real outside the 32-bit range gives the
// smallest 32-bit integer first.

#include "toolbox/values/VIntegerValue.h"
#include "toolbox/values/VValueInfo_scalar.h"

namespace vemo {

class VLong : public VIntegerValue<VLong, int32, VK_LONG, int> {
public:
    using VIntegerValue::VIntegerValue;

    // The text's 32-bit number; a null text gives null.
    void FromString(const VString& text) override;

    static const VValueInfo_scalar<VLong, VK_LONG, int> sInfo;
};

extern template class VIntegerValue<VLong, int32, VK_LONG, int>;

}  // namespace vemo

#pragma once
// The value of kind 3: a signed 16-bit number.
// Conversions from wider numbers keep the low bits; reals are truncated
// toward zero, and NaN or a real outside the 32-bit range gives the
// smallest 32-bit integer first.

#include "toolbox/values/VIntegerValue.h"
#include "toolbox/values/VValueInfo_scalar.h"

namespace vemo {

class VWord : public VIntegerValue<VWord, int16, VK_WORD, short> {
public:
    using VIntegerValue::VIntegerValue;

    // The text's 32-bit number, low 16 bits kept; a null text gives null.
    void FromString(const VString& text) override;

    static const VValueInfo_scalar<VWord, VK_WORD, short> sInfo;
};

extern template class VIntegerValue<VWord, int16, VK_WORD, short>;

}  // namespace vemo

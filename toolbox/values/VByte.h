#pragma once
// The value of kind 2: a signed 8-bit number, streamed as a 16-bit word holding
// it sign-extended.
// Conversions from wider numbers keep the low bits; reals are truncated
// toward zero, and NaN or a real outside the 32-bit range gives the
// smallest 32-bit integer first.

#include "toolbox/values/VIntegerValue.h"
#include "toolbox/values/VValueInfo_scalar.h"

namespace vemo {

class VByte : public VIntegerValue<VByte, char, VK_BYTE, char, int16> {
public:
    using VIntegerValue::VIntegerValue;

    // The text's 16-bit number, low 8 bits kept; a null text gives null.
    void FromString(const VString& text) override;

    static const VValueInfo_scalar<VByte, VK_BYTE, char> sInfo;
};

extern template class VIntegerValue<VByte, char, VK_BYTE, char, int16>;

}  // namespace vemo

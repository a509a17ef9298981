#pragma once
// The empty value (kind 0): always null, comparable with nothing.

#include "toolbox/values/VValueInfo.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

class VEmpty_info : public VValueInfo {
public:
    VEmpty_info() : VValueInfo(VK_EMPTY) {}

    VValue* Generate() const override;
    VValue* Generate(VBlob* blob) const override;
    // Reads nothing.
    VValue* LoadFromPtr(const void* data, bool reserved) const override;
    void* ByteSwapPtr(void* data, bool fromNative) const override;
};

class VEmpty : public VValueSingle {
public:
    // Null and dirty.
    VEmpty() { fFlags = kValueFlagNull | kValueFlagDirty; }

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;
    // -1000 for any other value.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical) const override;

    static const VEmpty_info sInfo;
};

}  // namespace vemo

#pragma once
// A value with several elements (typed arrays). Element positions are
// 1-based. The setters chain down to FromReal, which stores nothing here;
// subclasses override what they store.

#include "toolbox/values/VValue.h"

namespace vemo {

class VDuration;
class VTime;
class VValueSingle;

class VValueMultiple : public VValue {
public:
    VValueMultiple() = default;
    ~VValueMultiple() override = default;

    // Multi-element values are not copied through the value interface.
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;

    virtual ValueKind GetValueKind() const;
    virtual int32 GetCount() const = 0;

    virtual void FromBoolean(uint8 value, int32 element);
    virtual void FromByte(char value, int32 element);
    virtual void FromWord(int16 value, int32 element);
    virtual void FromLong(int32 value, int32 element);
    virtual void FromLong8(int64 value, int32 element);
    virtual void FromReal(double value, int32 element);
    virtual void FromString(const VString& text, int32 element);
    virtual void FromDuration(const VDuration& duration, int32 element);
    virtual void FromTime(const VTime& time, int32 element);

    // -1000: a single value and an element are not compared here.
    virtual CompareResult CompareTo(const VValueSingle& other, bool diacritical, int32 element) const;
};

}  // namespace vemo

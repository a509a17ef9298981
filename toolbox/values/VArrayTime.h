#pragma once
// The array of time stamps (the unsigned 64-bit stamps of VTime), ordered chronologically, kept side by side in the data block.
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements as 64-bit numbers in the stream's byte order.

#include "toolbox/values/VArrayValue.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayTime : public VArrayValue {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayTime(int32 count = 0);
    VArrayTime(const VArrayTime& other);
    VArrayTime& operator=(const VArrayTime& other);
    ~VArrayTime() override = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;
    ValueKind GetElemValueKind() const override;

    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

    // Nothing outside 1..count.
    void FromTime(const VTime& time, int32 element) override;
    void FromValue(const VValueSingle& value, int32 element) override;
    void GetValue(VValueSingle& value, int32 element) const override;
    VValueSingle* CloneValue(int32 element) const override;
    // The element as a VTime (zero outside 1..count) against the value.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical, int32 element) const override;
    int32 Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const override;

    // The typed search from element `start`, forward or backward; -1 when
    // nothing passes.
    virtual int32 Find(const VTime& value, int32 start, uint8 forward, CompareMethod method) const;
    // Nothing outside 1..count: the time is left as it is.
    virtual void GetTime(VTime& time, int32 element) const;
    void SwapElements(uint8* data, int32 a, int32 b) override;
    CompareResult CompareElements(uint8* data, int32 a, int32 b) override;

    static const VValueInfo_array<VArrayTime, VK_ARRAY_TIME, unsigned long long> sInfo;

private:
    const uint64* _Values() const { return reinterpret_cast<const uint64*>(_Data()); }
    uint64* _Values() { return reinterpret_cast<uint64*>(_Data()); }
};

}  // namespace vemo

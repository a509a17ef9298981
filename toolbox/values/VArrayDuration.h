#pragma once
// The array of durations in signed 64-bit milliseconds, kept side by side in the data block.
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements as 64-bit numbers in the stream's byte order.

#include "toolbox/values/VArrayValue.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayDuration : public VArrayValue {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayDuration(int32 count = 0);
    VArrayDuration(const VArrayDuration& other);
    VArrayDuration& operator=(const VArrayDuration& other);
    ~VArrayDuration() override = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;
    ValueKind GetElemValueKind() const override;

    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

    // Nothing outside 1..count.
    void FromDuration(const VDuration& duration, int32 element) override;
    void FromValue(const VValueSingle& value, int32 element) override;
    void GetValue(VValueSingle& value, int32 element) const override;
    VValueSingle* CloneValue(int32 element) const override;
    // The element as a VDuration (zero outside 1..count) against the value.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical, int32 element) const override;
    int32 Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const override;

    // The typed search from element `start`, forward or backward; -1 when
    // nothing passes.
    virtual int32 Find(const VDuration& value, int32 start, uint8 forward, CompareMethod method) const;
    // 0 ms outside 1..count.
    virtual void GetDuration(VDuration& duration, int32 element) const;
    void SwapElements(uint8* data, int32 a, int32 b) override;
    CompareResult CompareElements(uint8* data, int32 a, int32 b) override;

    // Binary search in an array sorted ascending; the element number or -1.
    int32 QuickFind(const VDuration& duration) const;

    static const VValueInfo_array<VArrayDuration, VK_ARRAY_DURATION, long long> sInfo;

private:
    const int64* _Values() const { return reinterpret_cast<const int64*>(_Data()); }
    int64* _Values() { return reinterpret_cast<int64*>(_Data()); }
};

}  // namespace vemo

#pragma once
// The array of signed 16-bit integers, kept side by side in the data block.
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the elements, each in the stream's byte order.

#include "toolbox/values/VArrayValue.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayWord : public VArrayValue {
public:
    // `count` zero elements (none for a negative count; 0 allocates nothing).
    explicit VArrayWord(int32 count = 0);
    VArrayWord(const VArrayWord& other);
    VArrayWord& operator=(const VArrayWord& other);
    ~VArrayWord() override = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;
    ValueKind GetElemValueKind() const override;

    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

    // Nothing outside 1..count.
    void FromWord(int16 value, int32 element) override;
    void FromValue(const VValueSingle& value, int32 element) override;
    void GetValue(VValueSingle& value, int32 element) const override;
    VValueSingle* CloneValue(int32 element) const override;
    // The element against the value's number: -1, 0 or 1.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical, int32 element) const override;
    int32 Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const override;
    void Sort(int32 first, int32 last, uint8 descending) override;

    // The typed search from element `start`, forward or backward; -1 when
    // nothing passes.
    virtual int32 Find(int16 value, int32 start, uint8 forward, CompareMethod method) const;
    // 0 outside 1..count.
    virtual int16 GetWord(int32 element) const;
    void SwapElements(uint8* data, int32 a, int32 b) override;
    CompareResult CompareElements(uint8* data, int32 a, int32 b) override;

    // Binary search in an array sorted ascending; the element number or -1.
    int32 QuickFind(int16 value) const;
    // The largest and smallest element; -32768 and 32767 for an empty array.
    int16 GetMax() const;
    int16 GetMin() const;

    static const VValueInfo_array<VArrayWord, VK_ARRAY_WORD, short> sInfo;

private:
    const int16* _Values() const { return reinterpret_cast<const int16*>(_Data()); }
    int16* _Values() { return reinterpret_cast<int16*>(_Data()); }
};

}  // namespace vemo

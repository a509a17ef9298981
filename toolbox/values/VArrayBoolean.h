#pragma once
// The array of booleans, packed one bit per element: element n is bit
// (n - 1) mod 8, least significant bit first, of byte (n - 1) / 8. The block
// holds (count + 8) / 8 bytes, so there is always a spare bit beyond the
// count; once a block exists, an empty array keeps one byte.
//
// Stream form: the kind word (only for the "VVAL" tag), the int32 count,
// then the bit block as it is, (count + 8) / 8 bytes, when count > 0.
//
// In the element comparison a true element orders before a false one.

#include "toolbox/values/VArrayValue.h"
#include "toolbox/values/VArrayValueInfo.h"

namespace vemo {

class VArrayBoolean : public VArrayValue {
public:
    // `count` false elements (none for a negative count; 0 allocates nothing).
    explicit VArrayBoolean(int32 count = 0);
    VArrayBoolean(const VArrayBoolean& other);
    VArrayBoolean& operator=(const VArrayBoolean& other);
    ~VArrayBoolean() override = default;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;
    ValueKind GetElemValueKind() const override;

    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;

    // Non-zero sets the bit; nothing outside 1..count.
    void FromBoolean(uint8 value, int32 element) override;
    void FromValue(const VValueSingle& value, int32 element) override;
    void GetValue(VValueSingle& value, int32 element) const override;
    VValueSingle* CloneValue(int32 element) const override;
    // 0 when equal; else 1 when the value is true, -1 when it is false.
    CompareResult CompareTo(const VValueSingle& other, bool diacritical, int32 element) const override;
    int32 Find(const VValueSingle& value, int32 start, uint8 forward, CompareMethod method) const override;

    bool SetCount(int32 n) override;
    void Delete(int32 position, int32 n) override;
    // A whole-array sort rewrites the bits from the count of true elements;
    // a part of the array is sorted by the element comparison.
    void Sort(int32 first, int32 last, uint8 descending) override;
    // Booleans are not scrambled.
    void Unsort() override;
    // Bits are moved one by one.
    void MoveElements(int32 from, int32 to, int32 n) override;
    void InitElements(int32 first, int32 n) override;

    // The first element whose bit equals the value (0 or 1), from `start`
    // forward or backward; the method is not used. -1 when none.
    virtual int32 Find(uint8 value, int32 start, uint8 forward, CompareMethod method) const;
    // False outside 1..count.
    virtual uint8 GetBoolean(int32 element) const;
    void SwapElements(uint8* data, int32 a, int32 b) override;
    CompareResult CompareElements(uint8* data, int32 a, int32 b) override;

    static const VValueInfo_array<VArrayBoolean, VK_ARRAY_BOOLEAN, unsigned char> sInfo;

private:
    bool _Bit(int32 slot) const;
    void _SetBit(int32 slot, bool on);
};

}  // namespace vemo

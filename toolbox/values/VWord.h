#pragma once
// The value of kind 3: a signed 16-bit number.
// Conversions from wider numbers keep the low bits; reals are truncated
// toward zero, and NaN or a real outside the 32-bit range gives the
// smallest 32-bit integer first.

#include "toolbox/values/VValueInfo_scalar.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

class VWord : public VValueSingle {
public:
    // 0, not null.
    VWord() = default;
    explicit VWord(int16 value) : fValue(value) {}
    // With `init` 0 and `data` not read, otherwise the number at `data`.
    VWord(short* data, bool init) : fValue(init ? int16(0) : static_cast<int16>(*data)) {}

    int16 Get() const { return fValue; }

    const VValueInfo* GetValueInfo() const override;
    // 0, not null.
    void Clear() override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;

    CompareResult CompareToSameKind(const VValue* other, bool diacritical) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical) const override;
    CompareResult CompareToSameKindPtr(const void* data, bool diacritical) const override;
    bool EqualToSameKindPtr(const void* data, bool diacritical) const override;
    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    bool FromValueSameKind(const VValue* other) override;

    // Packed form: the number in the machine's byte order.
    const void* LoadFromPtr(const void* data, bool flag) override;
    void* WriteToPtr(void* data, bool flag, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override;
    // Stream form: the number in the stream's byte order; the null flag is
    // neither written nor read.
    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;
    size_t GetStreamSpace() const override;

    uint8 GetBoolean() const override;
    char GetByte() const override;
    int16 GetWord() const override;
    int32 GetLong() const override;
    int64 GetLong8() const override;
    double GetReal() const override;
    void GetString(VString& out) const override;
    void GetValue(VValueSingle& out) const override;

    void FromBoolean(uint8 value) override;
    void FromByte(char value) override;
    void FromWord(int16 value) override;
    void FromLong(int32 value) override;
    void FromLong8(int64 value) override;
    void FromReal(double value) override;
    void FromString(const VString& text) override;
    void FromValue(const VValueSingle& value) override;

    // A JSON number; null gives JSON null.
    VError GetJSONValue(VJSONValue& json, uint32 options) const override;
    // The number rounded down when it fits, else 0; null exactly for JSON null.
    VError FromJSONValue(const VJSONValue& json) override;

    CompareResult CompareTo(const VValueSingle& other, bool diacritical) const override;

    static const VValueInfo_scalar<VWord, VK_WORD, short> sInfo;

private:
    void _Set(int16 value);

    int16 fValue = 0;
};

}  // namespace vemo

#pragma once
// The value of kind 1: a byte, 0 for false and anything else for true. The
// byte given to FromBoolean or FromByte is kept as it is; the packed form, the
// text forms and the JSON value turn any non-zero byte into true (1), while
// the getters, the comparisons and the stream form carry the byte itself.

#include "toolbox/values/VValueInfo_scalar.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

class VBoolean : public VValueSingle {
public:
    // False, not null.
    VBoolean() = default;
    // The byte as it is.
    explicit VBoolean(uint8 value) : fValue(value) {}
    // With `init` false and `data` not read, otherwise 1 for a non-zero byte
    // at `data`.
    VBoolean(uint8* data, bool init) : fValue(init ? 0 : (*data != 0 ? 1 : 0)) {}

    uint8 Get() const { return fValue; }

    const VValueInfo* GetValueInfo() const override;
    // False, not null.
    void Clear() override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;

    // By byte: equal bytes give 0, else 1 when this byte is non-zero. The
    // option forms order the bytes without sign.
    CompareResult CompareToSameKind(const VValue* other, bool diacritical) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical) const override;
    CompareResult CompareToSameKindPtr(const void* data, bool diacritical) const override;
    bool EqualToSameKindPtr(const void* data, bool diacritical) const override;
    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    bool FromValueSameKind(const VValue* other) override;

    // Packed form: one byte, 0 or 1.
    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override;
    // Stream form: a 16-bit word holding the byte; reading keeps 1 for any
    // non-zero word. The null flag is neither written nor read.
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
    // NaN is true.
    void FromReal(double value) override;
    void FromString(const VString& text) override;
    void FromValue(const VValueSingle& value) override;

    // "true" or "false".
    VError GetJSONString(VString& text, uint32 options) const override;
    // The XML text when it is one, else false; not null in both cases.
    VError FromJSONString(const VString& text, uint32 options) override;
    // A JSON boolean; null gives JSON null.
    VError GetJSONValue(VJSONValue& json, uint32 options) const override;
    // The JSON value's truth; null exactly for JSON null.
    VError FromJSONValue(const VJSONValue& json) override;
    // "true" or "false".
    void GetXMLString(VString& out, uint32 options) const override;
    // "1", "0", or "true" and "false" in any ASCII case; any other text
    // answers false and changes nothing.
    bool FromXMLString(const VString& text) override;

    CompareResult CompareTo(const VValueSingle& other, bool diacritical) const override;

    static const VValueInfo_scalar<VBoolean, VK_BOOLEAN, unsigned char> sInfo;

private:
    void _Set(uint8 value);

    uint8 fValue = 0;
};

}  // namespace vemo

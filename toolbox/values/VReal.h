#pragma once
// The value of kind 6: an IEEE 754 double. Reals compare equal when they are
// closer than 1e-6 (or than a comparison's epsilon); their texts use '.' as
// decimal point whatever the locale, and integral values are written as
// integers.

#include "toolbox/values/VValueInfo_scalar.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

class VReal : public VValueSingle {
public:
    // The info of kind 6; ordering with options puts NaN before every number
    // and honours the options' exactness and epsilon.
    class VValueInfo_real : public VValueInfo_scalar<VReal, VK_REAL, double> {
    public:
        CompareResult CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                     const VCompareOptions& options) const override;
    };

    // 0, not null.
    VReal() = default;
    explicit VReal(double value) : fValue(value) {}
    // With `init` 0 and `data` not read, otherwise the number at `data`.
    VReal(double* data, bool init) : fValue(init ? 0.0 : *data) {}

    double Get() const { return fValue; }

    const VValueInfo* GetValueInfo() const override;
    // 0, not null.
    void Clear() override;
    VValue* Clone() const override;
    bool CanBeEvaluated() const override;

    // The plain forms use the tolerance 1e-6, the option forms the options'
    // epsilon; NaN orders before.
    CompareResult CompareToSameKind(const VValue* other, bool diacritical) const override;
    bool EqualToSameKind(const VValue* other, bool diacritical) const override;
    CompareResult CompareToSameKindPtr(const void* data, bool diacritical) const override;
    bool EqualToSameKindPtr(const void* data, bool diacritical) const override;
    CompareResult CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    bool EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const override;
    CompareResult CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    bool EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const override;
    bool FromValueSameKind(const VValue* other) override;

    // Packed form: the 8 bytes in the machine's byte order; stream form: the
    // same in the stream's byte order. Neither carries the null flag.
    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override;
    VError ReadFromStream(VStream* stream, int32 param = 0) override;
    VError WriteToStream(VStream* stream, int32 param = 0) const override;
    size_t GetStreamSpace() const override;

    // Integers are the real truncated toward zero; NaN and reals outside the
    // integer's range give the smallest integer of 32 (64) bits, of which
    // the byte and the word keep the low bits.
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
    // A null text makes the value null and keeps the number.
    void FromString(const VString& text) override;
    void FromValue(const VValueSingle& value) override;

    // RealToJSONString.
    VError GetJSONString(VString& text, uint32 options) const override;
    // The XML text when it is one, else 0; not null in both cases.
    VError FromJSONString(const VString& text, uint32 options) override;
    // A JSON number; null gives JSON null.
    VError GetJSONValue(VJSONValue& json, uint32 options) const override;
    // JSON null makes the value null and keeps the number; anything else
    // gives its number.
    VError FromJSONValue(const VJSONValue& json) override;
    // RealToXMLString.
    void GetXMLString(VString& out, uint32 options) const override;
    // A number written with '.' or ',' as decimal point, nothing before or
    // after it (the empty text is 0); any other text answers false and
    // changes nothing.
    bool FromXMLString(const VString& text) override;

    CompareResult CompareTo(const VValueSingle& other, bool diacritical) const override;

    // Integral values within ±(2^53 - 1) as integers ("3", "0" for -0.0),
    // others with 14 significant digits ("0.1", "1E+20"). The XML text of NaN
    // and the infinities is "NaN", "INF" and "-INF"; their JSON text "null".
    static void RealToXMLString(double value, VString& out);
    static void RealToJSONString(double value, VString& out);

    static const VValueInfo_real sInfo;

private:
    void _Set(double value);

    double fValue = 0.0;
};

// The value of a packed decimal float record: a signed 32-bit exponent e, a
// sign byte (0xFF negative, 0 zero, anything else positive), a signed 32-bit
// digit count n (1 to 1000) and ceil(n / 2) bytes of two decimal digits each
// (0 to 99), all without padding in the machine's byte order; the number is
// 0.d1d2...dn times 10 to the power e, rounded to the nearest double. A record
// with a digit count or a digit byte outside those ranges gives 0.
double MAPM_FloatToReal(const void* record);

}  // namespace vemo

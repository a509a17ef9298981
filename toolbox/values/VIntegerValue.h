#pragma once
// The shared body of the integer values (VByte, VWord, VLong, VLong8): one
// signed number of type T, packed as T in the machine's byte order.
// Derived is the named value class, whose static `sInfo` answers
// GetValueInfo and whose instances Clone makes; K and Packed give the type of
// that info. Wire is the number of the stream form and of the exchanges with
// other values (the Get/From accessor of its width): T itself, or a wider
// number for a kind that streams wider than it packs. Conversions from reals
// and comparisons with other kinds go through at least 32 bits. The text the
// value is read from stays with each kind (FromString).

#include "toolbox/values/VValueInfo_scalar.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

template <class Derived, class T, ValueKind K, class Packed, class Wire = T>
class VIntegerValue : public VValueSingle {
public:
    // 0, not null.
    VIntegerValue() = default;
    explicit VIntegerValue(T value) : fValue(value) {}
    // With `init` 0 and `data` not read, otherwise the number at `data`.
    VIntegerValue(Packed* data, bool init) : fValue(init ? T(0) : static_cast<T>(*data)) {}

    T Get() const { return fValue; }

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
    const void* LoadFromPtr(const void* data, bool reserved) override;
    void* WriteToPtr(void* data, bool reserved, size_t maxBytes) const override;
    size_t GetSpace(uint64& extra, size_t maxBytes) const override;
    // Stream form: the number as a Wire in the stream's byte order; the null
    // flag is neither written nor read.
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
    void FromValue(const VValueSingle& value) override;

    // A JSON number; null gives JSON null.
    VError GetJSONValue(VJSONValue& json, uint32 options) const override;
    // The number rounded down when it fits, else 0; null exactly for JSON null.
    VError FromJSONValue(const VJSONValue& json) override;

    CompareResult CompareTo(const VValueSingle& other, bool diacritical) const override;

protected:
    T fValue = 0;

private:
    void _Set(T value);
};

}  // namespace vemo

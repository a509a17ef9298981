/*
 * Supplies one body for the four signed integer kinds, instantiated at the end. Setters narrow
 * their argument to T and go through _Set, while the paths that copy another value or JSON write
 * fValue themselves, because they also take over the null state. Two wider types sit between T and
 * the outside: Wire for streams and exchanges with other values, WideOf<T> for reals and mixed
 * comparisons. The packed form is a bare T, so neither it nor the stream form carries the null
 * flag.
 */
#include "toolbox/values/VIntegerValue.h"

#include <type_traits>

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VByte.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VLong8.h"
#include "toolbox/values/VScalarSupport.h"
#include "toolbox/values/VWord.h"

namespace vemo {

namespace {

// The number reals are truncated to and other kinds are compared in: 32 bits,
// or 64 for a 64-bit value.
template <class T>
using WideOf = std::conditional_t<(sizeof(T) > sizeof(int32)), int64, int32>;

// Another value's number through the accessor of N's width.
template <class N>
N GetNumber(const VValueSingle& value)
{
    // The choice is made at compile time, and a width other than 16, 32 or 64 bits stops the
    // build. VByte gets by because its Wire is int16.
    if constexpr (std::is_same_v<N, int16>) {
        return value.GetWord();
    } else if constexpr (std::is_same_v<N, int32>) {
        return value.GetLong();
    } else {
        static_assert(std::is_same_v<N, int64>);
        return value.GetLong8();
    }
}

// Hands a number to a value (or a text) through the setter of N's width.
template <class N>
void PutNumber(VValueSingle& out, N number)
{
    if constexpr (std::is_same_v<N, int16>) {
        out.FromWord(number);
    } else if constexpr (std::is_same_v<N, int32>) {
        out.FromLong(number);
    } else {
        static_assert(std::is_same_v<N, int64>);
        out.FromLong8(number);
    }
}

}  // namespace

// Stores a number and makes the value non-null. Code that must keep a source's null state calls
// _MarkWritten itself instead.
template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::_Set(T value)
{
    fValue = value;
    _MarkWritten(false);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
const VValueInfo* VIntegerValue<Derived, T, K, Packed, Wire>::GetValueInfo() const
{
    // Stops the build when a kind declares sInfo with a kind or packed type other than the ones it
    // gave this template.
    static_assert(std::is_same_v<decltype(Derived::sInfo), const VValueInfo_scalar<Derived, K, Packed>>);
    return &Derived::sInfo;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::Clear()
{
    _Set(0);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
VValue* VIntegerValue<Derived, T, K, Packed, Wire>::Clone() const
{
    // The constructor makes a non-null value, so the null state is carried over separately. A null
    // value's number is copied too.
    auto* copy = new Derived(fValue);
    copy->SetNull(IsNull());
    return copy;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
bool VIntegerValue<Derived, T, K, Packed, Wire>::CanBeEvaluated() const
{
    return true;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
CompareResult VIntegerValue<Derived, T, K, Packed, Wire>::CompareToSameKind(const VValue* other,
                                                                            bool /*diacritical*/) const
{
    // The cast is unchecked: `other` must be of this same kind. Only the numbers are compared, not
    // the null flags.
    return scalar::CompareNumbers(fValue, static_cast<const VIntegerValue*>(other)->fValue);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
bool VIntegerValue<Derived, T, K, Packed, Wire>::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return fValue == static_cast<const VIntegerValue*>(other)->fValue;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
CompareResult VIntegerValue<Derived, T, K, Packed, Wire>::CompareToSameKindPtr(const void* data,
                                                                               bool /*diacritical*/) const
{
    return scalar::CompareNumbers(fValue, scalar::LoadRaw<T>(data));
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
bool VIntegerValue<Derived, T, K, Packed, Wire>::EqualToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return fValue == scalar::LoadRaw<T>(data);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
CompareResult VIntegerValue<Derived, T, K, Packed, Wire>::CompareToSameKindWithOptions(
    const VValue* other, const VCompareOptions& /*options*/) const
{
    // The options play no part for numbers, and CompareToSameKind ignores its flag, so the false
    // passed here has no effect.
    return CompareToSameKind(other, false);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
bool VIntegerValue<Derived, T, K, Packed, Wire>::EqualToSameKindWithOptions(const VValue* other,
                                                                            const VCompareOptions& /*options*/) const
{
    return EqualToSameKind(other, false);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
CompareResult VIntegerValue<Derived, T, K, Packed, Wire>::CompareToSameKindPtrWithOptions(
    const void* data, const VCompareOptions& /*options*/) const
{
    return CompareToSameKindPtr(data, false);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
bool VIntegerValue<Derived, T, K, Packed, Wire>::EqualToSameKindPtrWithOptions(const void* data,
                                                                               const VCompareOptions& /*options*/) const
{
    return EqualToSameKindPtr(data, false);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
bool VIntegerValue<Derived, T, K, Packed, Wire>::FromValueSameKind(const VValue* other)
{
    // As in the comparisons, the caller guarantees the kind. Number and null state are both taken
    // over, so a null source gives a null value.
    const auto* source = static_cast<const VIntegerValue*>(other);
    fValue = source->fValue;
    _MarkWritten(source->IsNull());
    return true;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
const void* VIntegerValue<Derived, T, K, Packed, Wire>::LoadFromPtr(const void* data, bool /*reserved*/)
{
    // Loading makes the value non-null. The answer points just past the number, so packed values
    // lying one after another can be read in turn.
    _Set(scalar::LoadRaw<T>(data));
    return static_cast<const char*>(data) + sizeof fValue;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void* VIntegerValue<Derived, T, K, Packed, Wire>::WriteToPtr(void* data, bool /*reserved*/, size_t /*maxBytes*/) const
{
    // `maxBytes` is not consulted: the caller must provide at least sizeof(T) bytes, the size
    // GetSpace reports.
    return scalar::StoreRaw(data, fValue);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
size_t VIntegerValue<Derived, T, K, Packed, Wire>::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return sizeof fValue;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
VError VIntegerValue<Derived, T, K, Packed, Wire>::ReadFromStream(VStream* stream, int32 /*param*/)
{
    Wire word = 0;
    const VError error = scalar::ReadNumber(stream, word);
    // The number is stored even when the read reports an error, and the flags stay as they were.
    // For VByte the 16-bit word is cut to its low 8 bits: 300 becomes 44.
    fValue = static_cast<T>(word);
    return error;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
VError VIntegerValue<Derived, T, K, Packed, Wire>::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return scalar::WriteNumber(stream, static_cast<Wire>(fValue));
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
size_t VIntegerValue<Derived, T, K, Packed, Wire>::GetStreamSpace() const
{
    return sizeof(Wire);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
uint8 VIntegerValue<Derived, T, K, Packed, Wire>::GetBoolean() const
{
    return fValue != 0 ? 1 : 0;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
char VIntegerValue<Derived, T, K, Packed, Wire>::GetByte() const
{
    // Narrowing keeps the low bits, here and in the wider getters below: a VLong of 300 gives 44
    // as a byte, and 70000 gives 4464 as a word.
    return static_cast<char>(fValue);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
int16 VIntegerValue<Derived, T, K, Packed, Wire>::GetWord() const
{
    return static_cast<int16>(fValue);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
int32 VIntegerValue<Derived, T, K, Packed, Wire>::GetLong() const
{
    return static_cast<int32>(fValue);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
int64 VIntegerValue<Derived, T, K, Packed, Wire>::GetLong8() const
{
    return static_cast<int64>(fValue);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
double VIntegerValue<Derived, T, K, Packed, Wire>::GetReal() const
{
    return static_cast<double>(fValue);
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::GetString(VString& out) const
{
    // The text takes the number through its own integer setter, so the formatting belongs to
    // VString.
    PutNumber(out, static_cast<Wire>(fValue));
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::GetValue(VValueSingle& out) const
{
    PutNumber(out, static_cast<Wire>(fValue));
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::FromBoolean(uint8 value)
{
    _Set(static_cast<T>(value));
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::FromByte(char value)
{
    _Set(static_cast<T>(value));
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::FromWord(int16 value)
{
    _Set(static_cast<T>(value));
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::FromLong(int32 value)
{
    _Set(static_cast<T>(value));
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::FromLong8(int64 value)
{
    _Set(static_cast<T>(value));
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::FromReal(double value)
{
    // Truncation goes to 32 or 64 bits first and only then to T. A VByte given 300.7 passes
    // through 300 and keeps 44. A real outside 32 bits becomes the smallest 32-bit integer, whose
    // low bits are 0, so VByte and VWord end up with 0.
    _Set(static_cast<T>(scalar::TruncateReal<WideOf<T>>(value)));
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
void VIntegerValue<Derived, T, K, Packed, Wire>::FromValue(const VValueSingle& value)
{
    // Reads at Wire width and keeps the low bits. The number is fetched even from a null value,
    // which then leaves this one null as well.
    fValue = static_cast<T>(GetNumber<Wire>(value));
    _MarkWritten(value.IsNull());
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
VError VIntegerValue<Derived, T, K, Packed, Wire>::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    // JSON numbers are doubles, so 64-bit numbers are exact up to 2^53 and rounded to the nearest
    // double beyond.
    if (IsNull())
        json.SetNull();
    else
        json.SetNumber(static_cast<double>(fValue));
    return VE_OK;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
VError VIntegerValue<Derived, T, K, Packed, Wire>::FromJSONValue(const VJSONValue& json)
{
    // Rounds down where FromReal truncates: -1.5 gives -2 here and -1 there. A number that does
    // not fit T gives 0 rather than its low bits.
    fValue = scalar::FloorRealOrZero<T>(json.GetNumber());
    _MarkWritten(json.GetType() == JSON_null);
    return VE_OK;
}

template <class Derived, class T, ValueKind K, class Packed, class Wire>
CompareResult VIntegerValue<Derived, T, K, Packed, Wire>::CompareTo(const VValueSingle& other,
                                                                    bool /*diacritical*/) const
{
    using Wide = WideOf<T>;
    // Comparing in at least 32 bits keeps a small kind from cutting the other number: a VByte of
    // 44 against a VLong of 300 compares 44 with 300, not with 300's low byte.
    return scalar::CompareNumbers(static_cast<Wide>(fValue), GetNumber<Wide>(other));
}

// The bodies above are visible only here, so each integer kind needs its line, matching the base
// class it derives from. The kinds' headers are included above because GetValueInfo and Clone need
// the complete Derived. Only VByte names a Wire of its own.
template class VIntegerValue<VByte, char, VK_BYTE, char, int16>;
template class VIntegerValue<VWord, int16, VK_WORD, short>;
template class VIntegerValue<VLong, int32, VK_LONG, int>;
template class VIntegerValue<VLong8, int64, VK_LONG8, long long>;

}  // namespace vemo

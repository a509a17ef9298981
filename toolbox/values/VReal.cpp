/*
 * Implements a value made of one double and a null flag: conversion to and from other scalar
 * kinds, comparison within a tolerance, raw and stream storage, and XML and JSON text. Plain
 * numeric setters go through _Set, which stores the number and marks the value as not null;
 * setters that may receive a null call _MarkWritten themselves. XML and JSON output both try
 * IntegralText first, then treat NaN and the infinities by format, and FromJSONString parses
 * through FromXMLString. A separate function at the end turns a packed decimal record into a
 * double.
 */
#include "toolbox/values/VReal.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VScalarSupport.h"
#include "platform/NumericLocale.h"

namespace vemo {

const VReal::VValueInfo_real VReal::sInfo;

namespace {

// Used where the caller passes no options. The equality tests are strict: 1.0 equals 1.0000005 but
// not 1.000002.
constexpr double kTolerance = 1e-6;
constexpr int64 kLargestExactInteger = (int64(1) << 53) - 1;

// Text of an integral value within ±(2^53 - 1); false for any other value.
bool IntegralText(double value, VString& out)
{
    // The round trip through int64 filters out fractions, NaN and the infinities, since none of
    // them equals a converted integer. Negative zero passes and is written as 0. From 2^53 on,
    // neighbouring integers can share one double, so 9007199254740991 is the last value accepted.
    const int64 t = scalar::TruncateReal<int64>(value);
    if (static_cast<double>(t) != value || t < -kLargestExactInteger || t > kLargestExactInteger)
        return false;
    out.FromLong8(t);
    return true;
}

}  // namespace

CompareResult VReal::VValueInfo_real::CompareTwoPtrToDataWithOptions(const void* a, const void* b,
                                                                     const VCompareOptions& options) const
{
    const double x = _Load(a);
    const double y = _Load(b);
    // NaN must be settled before the arithmetic below, where every test on it would be false. It
    // sorts below all numbers and equals itself, which gives it a fixed place in an ordering.
    if (std::isnan(x))
        return std::isnan(y) ? CR_EQUAL : CR_SMALLER;
    if (std::isnan(y))
        return CR_BIGGER;
    // The diacritical option here asks for exact equality; otherwise values closer than the
    // epsilon count as equal.
    if (options.IsDiacritical() ? x == y : options.GetEpsilon() > std::fabs(x - y))
        return CR_EQUAL;
    return x > y ? CR_BIGGER : CR_SMALLER;
}

void VReal::_Set(double value)
{
    fValue = value;
    _MarkWritten(false);
}

const VValueInfo* VReal::GetValueInfo() const
{
    return &sInfo;
}

void VReal::Clear()
{
    // Clearing leaves a zero that is not null.
    _Set(0.0);
}

VValue* VReal::Clone() const
{
    auto* copy = new VReal(fValue);
    // The constructor takes only the number, so the null state is carried over separately.
    copy->SetNull(IsNull());
    return copy;
}

bool VReal::CanBeEvaluated() const
{
    return true;
}

CompareResult VReal::CompareToSameKind(const VValue* other, bool /*diacritical*/) const
{
    // The cast is unchecked: the caller must pass a VReal.
    return scalar::CompareReals(fValue, static_cast<const VReal*>(other)->fValue, kTolerance);
}

bool VReal::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return std::fabs(fValue - static_cast<const VReal*>(other)->fValue) < kTolerance;
}

CompareResult VReal::CompareToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return scalar::CompareReals(fValue, scalar::LoadRaw<double>(data), kTolerance);
}

bool VReal::EqualToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return std::fabs(fValue - scalar::LoadRaw<double>(data)) < kTolerance;
}

CompareResult VReal::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const
{
    return scalar::CompareReals(fValue, static_cast<const VReal*>(other)->fValue, options.GetEpsilon());
}

bool VReal::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const
{
    return std::fabs(fValue - static_cast<const VReal*>(other)->fValue) < options.GetEpsilon();
}

CompareResult VReal::CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const
{
    return scalar::CompareReals(fValue, scalar::LoadRaw<double>(data), options.GetEpsilon());
}

bool VReal::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& options) const
{
    return std::fabs(fValue - scalar::LoadRaw<double>(data)) < options.GetEpsilon();
}

bool VReal::FromValueSameKind(const VValue* other)
{
    const auto* source = static_cast<const VReal*>(other);
    // The number is copied even from a null source, so both objects hold the same state
    // afterwards.
    fValue = source->fValue;
    _MarkWritten(source->IsNull());
    return true;
}

const void* VReal::LoadFromPtr(const void* data, bool /*reserved*/)
{
    // The raw form is the bare double without a null flag, so a loaded value is never null. The
    // result points just past it, ready for the next value.
    _Set(scalar::LoadRaw<double>(data));
    return static_cast<const char*>(data) + sizeof fValue;
}

void* VReal::WriteToPtr(void* data, bool /*reserved*/, size_t /*maxBytes*/) const
{
    return scalar::StoreRaw(data, fValue);
}

size_t VReal::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return sizeof fValue;
}

VError VReal::ReadFromStream(VStream* stream, int32 /*param*/)
{
    return scalar::ReadNumber(stream, fValue);
}

VError VReal::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return scalar::WriteNumber(stream, fValue);
}

size_t VReal::GetStreamSpace() const
{
    return sizeof fValue;
}

uint8 VReal::GetBoolean() const
{
    // No tolerance applies here: 1e-9 gives 1 although the comparisons call it equal to zero.
    return fValue != 0.0 ? 1 : 0;
}

char VReal::GetByte() const
{
    // Truncates to 32 bits first and then keeps the low byte, so 300.7 becomes 300 and then 44.
    return static_cast<char>(scalar::TruncateReal<int32>(fValue));
}

int16 VReal::GetWord() const
{
    return static_cast<int16>(scalar::TruncateReal<int32>(fValue));
}

int32 VReal::GetLong() const
{
    return scalar::TruncateReal<int32>(fValue);
}

int64 VReal::GetLong8() const
{
    return scalar::TruncateReal<int64>(fValue);
}

double VReal::GetReal() const
{
    return fValue;
}

void VReal::GetString(VString& out) const
{
    out.FromReal(fValue);
}

void VReal::GetValue(VValueSingle& out) const
{
    out.FromReal(fValue);
}

void VReal::FromBoolean(uint8 value)
{
    _Set(value);
}

void VReal::FromByte(char value)
{
    _Set(value);
}

void VReal::FromWord(int16 value)
{
    _Set(value);
}

void VReal::FromLong(int32 value)
{
    _Set(value);
}

void VReal::FromLong8(int64 value)
{
    // Integers beyond 2^53 may be rounded: 9007199254740993 is stored as 9007199254740992.
    _Set(static_cast<double>(value));
}

void VReal::FromReal(double value)
{
    _Set(value);
}

void VReal::FromString(const VString& text)
{
    // A null text leaves the old number in place and only sets the null state.
    if (!text.IsNull())
        fValue = text.GetReal();
    _MarkWritten(text.IsNull());
}

void VReal::FromValue(const VValueSingle& value)
{
    fValue = value.GetReal();
    _MarkWritten(value.IsNull());
}

VError VReal::GetJSONString(VString& text, uint32 /*options*/) const
{
    RealToJSONString(fValue, text);
    return VE_OK;
}

VError VReal::FromJSONString(const VString& text, uint32 /*options*/)
{
    // A failed parse leaves the value untouched, so it is set to zero here. The caller gets VE_OK
    // either way.
    if (!FromXMLString(text))
        _Set(0.0);
    return VE_OK;
}

VError VReal::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    if (IsNull())
        json.SetNull();
    else
        json.SetNumber(fValue);
    return VE_OK;
}

VError VReal::FromJSONValue(const VJSONValue& json)
{
    if (json.GetType() == JSON_null) {
        // The previous number stays behind the null state.
        _MarkWritten(true);
        return VE_OK;
    }
    _Set(json.GetNumber());
    return VE_OK;
}

void VReal::GetXMLString(VString& out, uint32 /*options*/) const
{
    RealToXMLString(fValue, out);
}

bool VReal::FromXMLString(const VString& text)
{
    // At most 254 bytes of UTF-8 are read.
    char buffer[255];
    // One byte is held back for the terminator written next.
    const size_t length = text.ToBlock(buffer, sizeof buffer - 1, VTC_UTF_8, false, false);
    buffer[length] = 0;
    for (size_t i = 0; i < length; ++i) {
        // A comma counts as a decimal separator, never as grouping: "3,14" reads as 3.14 and
        // "1,234" as 1.234.
        if (buffer[i] == ',')
            buffer[i] = '.';
    }
    size_t used = 0;
    const double value = platform::ReadCReal(buffer, length, &used);
    // The whole text must be consumed, so a number with trailing characters is refused and the
    // value keeps its former state.
    if (used != length)
        return false;
    _Set(value);
    return true;
}

CompareResult VReal::CompareTo(const VValueSingle& other, bool /*diacritical*/) const
{
    return scalar::CompareReals(fValue, other.GetReal(), kTolerance);
}

void VReal::RealToXMLString(double value, VString& out)
{
    if (IntegralText(value, out))
        return;
    if (std::isnan(value))
        out.FromCString("NaN");
    else if (std::isinf(value))
        out.FromCString(value > 0 ? "INF" : "-INF");
    else
        out.FromReal(value);
}

void VReal::RealToJSONString(double value, VString& out)
{
    if (IntegralText(value, out))
        return;
    // JSON has no notation for NaN or the infinities.
    if (std::isnan(value) || std::isinf(value))
        out.FromCString("null");
    else
        out.FromReal(value);
}

double MAPM_FloatToReal(const void* record)
{
    // Record layout: a 32-bit exponent at byte 0, the sign at byte 4, a 32-bit digit count at byte
    // 5, and from byte 9 the decimal digits, two per byte. The caller must supply (count + 1) / 2
    // digit bytes, as the record's size is not passed in.
    const auto* bytes = static_cast<const unsigned char*>(record);
    const int32 exponent = scalar::LoadRaw<int32>(bytes);
    const unsigned char sign = bytes[4];
    const int32 count = scalar::LoadRaw<int32>(bytes + 5);
    if (sign == 0)
        return 0.0;
    // Bounds the loop and the text; a count outside the range yields zero.
    if (count < 1 || count > 1000)
        return 0.0;
    const unsigned char* digits = bytes + 9;
    std::string text;
    text.reserve(static_cast<size_t>(count) + 16);
    if (sign == 0xFF)
        text += '-';
    for (int32 i = 0; i < count; ++i) {
        const unsigned char pair = digits[i / 2];
        if (pair > 99)
            return 0.0;
        // The tens digit of a byte comes first; with an odd count the last byte's units digit is
        // ignored.
        text += static_cast<char>('0' + (i % 2 == 0 ? pair / 10 : pair % 10));
        if (i == 0 && count > 1)
            text += '.';
    }
    // 0.d1d2... × 10^e is d1.d2... × 10^(e - 1).
    const int64 power = static_cast<int64>(exponent) - 1;
    // Negative powers bring their own minus sign from to_string. With exponent 3, count 4 and
    // digit bytes 12 and 34, the text is 1.234E+2, which is 123.4. The power is 64-bit because
    // subtracting one from the smallest int32 would overflow.
    text += power < 0 ? "E" : "E+";
    text += std::to_string(power);
    return platform::ReadCReal(text.data(), text.size());
}

}  // namespace vemo

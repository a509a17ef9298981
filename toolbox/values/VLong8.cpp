#include "toolbox/values/VLong8.h"

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VScalarSupport.h"

namespace vemo {

const VValueInfo_scalar<VLong8, VK_LONG8, long long> VLong8::sInfo;

void VLong8::_Set(int64 value)
{
    fValue = value;
    _MarkWritten(false);
}

const VValueInfo* VLong8::GetValueInfo() const
{
    return &sInfo;
}

void VLong8::Clear()
{
    _Set(0);
}

VValue* VLong8::Clone() const
{
    auto* copy = new VLong8(fValue);
    copy->SetNull(IsNull());
    return copy;
}

bool VLong8::CanBeEvaluated() const
{
    return true;
}

CompareResult VLong8::CompareToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(fValue, static_cast<const VLong8*>(other)->fValue);
}

bool VLong8::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return fValue == static_cast<const VLong8*>(other)->fValue;
}

CompareResult VLong8::CompareToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(fValue, scalar::LoadRaw<int64>(data));
}

bool VLong8::EqualToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return fValue == scalar::LoadRaw<int64>(data);
}

CompareResult VLong8::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return CompareToSameKind(other, false);
}

bool VLong8::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return EqualToSameKind(other, false);
}

CompareResult VLong8::CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return CompareToSameKindPtr(data, false);
}

bool VLong8::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return EqualToSameKindPtr(data, false);
}

bool VLong8::FromValueSameKind(const VValue* other)
{
    const auto* source = static_cast<const VLong8*>(other);
    fValue = source->fValue;
    _MarkWritten(source->IsNull());
    return true;
}

const void* VLong8::LoadFromPtr(const void* data, bool /*flag*/)
{
    _Set(scalar::LoadRaw<int64>(data));
    return static_cast<const char*>(data) + sizeof fValue;
}

void* VLong8::WriteToPtr(void* data, bool /*flag*/, size_t /*maxBytes*/) const
{
    return scalar::StoreRaw(data, fValue);
}

size_t VLong8::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return sizeof fValue;
}

VError VLong8::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int64 word = 0;
    const VError error = scalar::ReadNumber(stream, word);
    fValue = static_cast<int64>(word);
    return error;
}

VError VLong8::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return scalar::WriteNumber(stream, static_cast<int64>(fValue));
}

size_t VLong8::GetStreamSpace() const
{
    return sizeof(int64);
}

uint8 VLong8::GetBoolean() const
{
    return fValue != 0 ? 1 : 0;
}

char VLong8::GetByte() const
{
    return static_cast<char>(fValue);
}

int16 VLong8::GetWord() const
{
    return static_cast<int16>(fValue);
}

int32 VLong8::GetLong() const
{
    return static_cast<int32>(fValue);
}

int64 VLong8::GetLong8() const
{
    return static_cast<int64>(fValue);
}

double VLong8::GetReal() const
{
    return static_cast<double>(fValue);
}

void VLong8::GetString(VString& out) const
{
    out.FromLong8(fValue);
}

void VLong8::GetValue(VValueSingle& out) const
{
    out.FromLong8(fValue);
}

void VLong8::FromBoolean(uint8 value)
{
    _Set(static_cast<int64>(value));
}

void VLong8::FromByte(char value)
{
    _Set(static_cast<int64>(value));
}

void VLong8::FromWord(int16 value)
{
    _Set(static_cast<int64>(value));
}

void VLong8::FromLong(int32 value)
{
    _Set(static_cast<int64>(value));
}

void VLong8::FromLong8(int64 value)
{
    _Set(static_cast<int64>(value));
}

void VLong8::FromReal(double value)
{
    _Set(static_cast<int64>(scalar::TruncateReal<int64>(value)));
}

void VLong8::FromString(const VString& text)
{
    // A null text makes the value null and keeps the number.
    if (!text.IsNull())
        fValue = text.GetLong8();
    _MarkWritten(text.IsNull());
}

void VLong8::FromValue(const VValueSingle& value)
{
    fValue = value.GetLong8();
    _MarkWritten(value.IsNull());
}

VError VLong8::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    if (IsNull())
        json.SetNull();
    else
        json.SetNumber(static_cast<double>(fValue));
    return VE_OK;
}

VError VLong8::FromJSONValue(const VJSONValue& json)
{
    fValue = scalar::FloorRealOrZero<int64>(json.GetNumber());
    _MarkWritten(json.GetType() == JSON_null);
    return VE_OK;
}

CompareResult VLong8::CompareTo(const VValueSingle& other, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(static_cast<int64>(fValue), other.GetLong8());
}

}  // namespace vemo

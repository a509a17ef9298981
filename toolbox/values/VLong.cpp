#include "toolbox/values/VLong.h"

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VScalarSupport.h"

namespace vemo {

const VValueInfo_scalar<VLong, VK_LONG, int> VLong::sInfo;

void VLong::_Set(int32 value)
{
    fValue = value;
    _MarkWritten(false);
}

const VValueInfo* VLong::GetValueInfo() const
{
    return &sInfo;
}

void VLong::Clear()
{
    _Set(0);
}

VValue* VLong::Clone() const
{
    auto* copy = new VLong(fValue);
    copy->SetNull(IsNull());
    return copy;
}

bool VLong::CanBeEvaluated() const
{
    return true;
}

CompareResult VLong::CompareToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(fValue, static_cast<const VLong*>(other)->fValue);
}

bool VLong::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return fValue == static_cast<const VLong*>(other)->fValue;
}

CompareResult VLong::CompareToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(fValue, scalar::LoadRaw<int32>(data));
}

bool VLong::EqualToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return fValue == scalar::LoadRaw<int32>(data);
}

CompareResult VLong::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return CompareToSameKind(other, false);
}

bool VLong::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return EqualToSameKind(other, false);
}

CompareResult VLong::CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return CompareToSameKindPtr(data, false);
}

bool VLong::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return EqualToSameKindPtr(data, false);
}

bool VLong::FromValueSameKind(const VValue* other)
{
    const auto* source = static_cast<const VLong*>(other);
    fValue = source->fValue;
    _MarkWritten(source->IsNull());
    return true;
}

const void* VLong::LoadFromPtr(const void* data, bool /*flag*/)
{
    _Set(scalar::LoadRaw<int32>(data));
    return static_cast<const char*>(data) + sizeof fValue;
}

void* VLong::WriteToPtr(void* data, bool /*flag*/, size_t /*maxBytes*/) const
{
    return scalar::StoreRaw(data, fValue);
}

size_t VLong::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return sizeof fValue;
}

VError VLong::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int32 word = 0;
    const VError error = scalar::ReadNumber(stream, word);
    fValue = static_cast<int32>(word);
    return error;
}

VError VLong::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return scalar::WriteNumber(stream, static_cast<int32>(fValue));
}

size_t VLong::GetStreamSpace() const
{
    return sizeof(int32);
}

uint8 VLong::GetBoolean() const
{
    return fValue != 0 ? 1 : 0;
}

char VLong::GetByte() const
{
    return static_cast<char>(fValue);
}

int16 VLong::GetWord() const
{
    return static_cast<int16>(fValue);
}

int32 VLong::GetLong() const
{
    return static_cast<int32>(fValue);
}

int64 VLong::GetLong8() const
{
    return static_cast<int64>(fValue);
}

double VLong::GetReal() const
{
    return static_cast<double>(fValue);
}

void VLong::GetString(VString& out) const
{
    out.FromLong(fValue);
}

void VLong::GetValue(VValueSingle& out) const
{
    out.FromLong(fValue);
}

void VLong::FromBoolean(uint8 value)
{
    _Set(static_cast<int32>(value));
}

void VLong::FromByte(char value)
{
    _Set(static_cast<int32>(value));
}

void VLong::FromWord(int16 value)
{
    _Set(static_cast<int32>(value));
}

void VLong::FromLong(int32 value)
{
    _Set(static_cast<int32>(value));
}

void VLong::FromLong8(int64 value)
{
    _Set(static_cast<int32>(value));
}

void VLong::FromReal(double value)
{
    _Set(static_cast<int32>(scalar::TruncateReal<int32>(value)));
}

void VLong::FromString(const VString& text)
{
    fValue = text.GetLong();
    _MarkWritten(text.IsNull());
}

void VLong::FromValue(const VValueSingle& value)
{
    fValue = value.GetLong();
    _MarkWritten(value.IsNull());
}

VError VLong::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    if (IsNull())
        json.SetNull();
    else
        json.SetNumber(static_cast<double>(fValue));
    return VE_OK;
}

VError VLong::FromJSONValue(const VJSONValue& json)
{
    fValue = scalar::FloorRealOrZero<int32>(json.GetNumber());
    _MarkWritten(json.GetType() == JSON_null);
    return VE_OK;
}

CompareResult VLong::CompareTo(const VValueSingle& other, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(static_cast<int32>(fValue), other.GetLong());
}

}  // namespace vemo

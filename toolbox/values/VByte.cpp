#include "toolbox/values/VByte.h"

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VScalarSupport.h"

namespace vemo {

const VValueInfo_scalar<VByte, VK_BYTE, char> VByte::sInfo;

void VByte::_Set(char value)
{
    fValue = value;
    _MarkWritten(false);
}

const VValueInfo* VByte::GetValueInfo() const
{
    return &sInfo;
}

void VByte::Clear()
{
    _Set(0);
}

VValue* VByte::Clone() const
{
    auto* copy = new VByte(fValue);
    copy->SetNull(IsNull());
    return copy;
}

bool VByte::CanBeEvaluated() const
{
    return true;
}

CompareResult VByte::CompareToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(fValue, static_cast<const VByte*>(other)->fValue);
}

bool VByte::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return fValue == static_cast<const VByte*>(other)->fValue;
}

CompareResult VByte::CompareToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(fValue, scalar::LoadRaw<char>(data));
}

bool VByte::EqualToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return fValue == scalar::LoadRaw<char>(data);
}

CompareResult VByte::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return CompareToSameKind(other, false);
}

bool VByte::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return EqualToSameKind(other, false);
}

CompareResult VByte::CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return CompareToSameKindPtr(data, false);
}

bool VByte::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return EqualToSameKindPtr(data, false);
}

bool VByte::FromValueSameKind(const VValue* other)
{
    const auto* source = static_cast<const VByte*>(other);
    fValue = source->fValue;
    _MarkWritten(source->IsNull());
    return true;
}

const void* VByte::LoadFromPtr(const void* data, bool /*flag*/)
{
    _Set(scalar::LoadRaw<char>(data));
    return static_cast<const char*>(data) + sizeof fValue;
}

void* VByte::WriteToPtr(void* data, bool /*flag*/, size_t /*maxBytes*/) const
{
    return scalar::StoreRaw(data, fValue);
}

size_t VByte::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return sizeof fValue;
}

VError VByte::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int16 word = 0;
    const VError error = scalar::ReadNumber(stream, word);
    fValue = static_cast<char>(word);
    return error;
}

VError VByte::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return scalar::WriteNumber(stream, static_cast<int16>(fValue));
}

size_t VByte::GetStreamSpace() const
{
    return sizeof(int16);
}

uint8 VByte::GetBoolean() const
{
    return fValue != 0 ? 1 : 0;
}

char VByte::GetByte() const
{
    return fValue;
}

int16 VByte::GetWord() const
{
    return static_cast<int16>(fValue);
}

int32 VByte::GetLong() const
{
    return static_cast<int32>(fValue);
}

int64 VByte::GetLong8() const
{
    return static_cast<int64>(fValue);
}

double VByte::GetReal() const
{
    return static_cast<double>(fValue);
}

void VByte::GetString(VString& out) const
{
    out.FromWord(static_cast<int16>(fValue));
}

void VByte::GetValue(VValueSingle& out) const
{
    out.FromWord(static_cast<int16>(fValue));
}

void VByte::FromBoolean(uint8 value)
{
    _Set(static_cast<char>(value));
}

void VByte::FromByte(char value)
{
    _Set(static_cast<char>(value));
}

void VByte::FromWord(int16 value)
{
    _Set(static_cast<char>(value));
}

void VByte::FromLong(int32 value)
{
    _Set(static_cast<char>(value));
}

void VByte::FromLong8(int64 value)
{
    _Set(static_cast<char>(value));
}

void VByte::FromReal(double value)
{
    _Set(static_cast<char>(scalar::TruncateReal<int32>(value)));
}

void VByte::FromString(const VString& text)
{
    // The text's 16-bit number, low 8 bits kept.
    fValue = static_cast<char>(text.GetWord());
    _MarkWritten(text.IsNull());
}

void VByte::FromValue(const VValueSingle& value)
{
    fValue = static_cast<char>(value.GetWord());
    _MarkWritten(value.IsNull());
}

VError VByte::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    if (IsNull())
        json.SetNull();
    else
        json.SetNumber(static_cast<double>(fValue));
    return VE_OK;
}

VError VByte::FromJSONValue(const VJSONValue& json)
{
    fValue = scalar::FloorRealOrZero<char>(json.GetNumber());
    _MarkWritten(json.GetType() == JSON_null);
    return VE_OK;
}

CompareResult VByte::CompareTo(const VValueSingle& other, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(static_cast<int32>(fValue), other.GetLong());
}

}  // namespace vemo

#include "toolbox/values/VWord.h"

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VScalarSupport.h"

namespace vemo {

const VValueInfo_scalar<VWord, VK_WORD, short> VWord::sInfo;

void VWord::_Set(int16 value)
{
    fValue = value;
    _MarkWritten(false);
}

const VValueInfo* VWord::GetValueInfo() const
{
    return &sInfo;
}

void VWord::Clear()
{
    _Set(0);
}

VValue* VWord::Clone() const
{
    auto* copy = new VWord(fValue);
    copy->SetNull(IsNull());
    return copy;
}

bool VWord::CanBeEvaluated() const
{
    return true;
}

CompareResult VWord::CompareToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(fValue, static_cast<const VWord*>(other)->fValue);
}

bool VWord::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return fValue == static_cast<const VWord*>(other)->fValue;
}

CompareResult VWord::CompareToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(fValue, scalar::LoadRaw<int16>(data));
}

bool VWord::EqualToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return fValue == scalar::LoadRaw<int16>(data);
}

CompareResult VWord::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return CompareToSameKind(other, false);
}

bool VWord::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return EqualToSameKind(other, false);
}

CompareResult VWord::CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return CompareToSameKindPtr(data, false);
}

bool VWord::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return EqualToSameKindPtr(data, false);
}

bool VWord::FromValueSameKind(const VValue* other)
{
    const auto* source = static_cast<const VWord*>(other);
    fValue = source->fValue;
    _MarkWritten(source->IsNull());
    return true;
}

const void* VWord::LoadFromPtr(const void* data, bool /*flag*/)
{
    _Set(scalar::LoadRaw<int16>(data));
    return static_cast<const char*>(data) + sizeof fValue;
}

void* VWord::WriteToPtr(void* data, bool /*flag*/, size_t /*maxBytes*/) const
{
    return scalar::StoreRaw(data, fValue);
}

size_t VWord::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return sizeof fValue;
}

VError VWord::ReadFromStream(VStream* stream, int32 /*param*/)
{
    int16 word = 0;
    const VError error = scalar::ReadNumber(stream, word);
    fValue = static_cast<int16>(word);
    return error;
}

VError VWord::WriteToStream(VStream* stream, int32 /*param*/) const
{
    return scalar::WriteNumber(stream, static_cast<int16>(fValue));
}

size_t VWord::GetStreamSpace() const
{
    return sizeof(int16);
}

uint8 VWord::GetBoolean() const
{
    return fValue != 0 ? 1 : 0;
}

char VWord::GetByte() const
{
    return static_cast<char>(fValue);
}

int16 VWord::GetWord() const
{
    return static_cast<int16>(fValue);
}

int32 VWord::GetLong() const
{
    return static_cast<int32>(fValue);
}

int64 VWord::GetLong8() const
{
    return static_cast<int64>(fValue);
}

double VWord::GetReal() const
{
    return static_cast<double>(fValue);
}

void VWord::GetString(VString& out) const
{
    out.FromWord(fValue);
}

void VWord::GetValue(VValueSingle& out) const
{
    out.FromWord(fValue);
}

void VWord::FromBoolean(uint8 value)
{
    _Set(static_cast<int16>(value));
}

void VWord::FromByte(char value)
{
    _Set(static_cast<int16>(value));
}

void VWord::FromWord(int16 value)
{
    _Set(static_cast<int16>(value));
}

void VWord::FromLong(int32 value)
{
    _Set(static_cast<int16>(value));
}

void VWord::FromLong8(int64 value)
{
    _Set(static_cast<int16>(value));
}

void VWord::FromReal(double value)
{
    _Set(static_cast<int16>(scalar::TruncateReal<int32>(value)));
}

void VWord::FromString(const VString& text)
{
    // The text's 32-bit number, low 16 bits kept: 70000 gives 4464.
    fValue = static_cast<int16>(text.GetLong());
    _MarkWritten(text.IsNull());
}

void VWord::FromValue(const VValueSingle& value)
{
    fValue = value.GetWord();
    _MarkWritten(value.IsNull());
}

VError VWord::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    if (IsNull())
        json.SetNull();
    else
        json.SetNumber(static_cast<double>(fValue));
    return VE_OK;
}

VError VWord::FromJSONValue(const VJSONValue& json)
{
    fValue = scalar::FloorRealOrZero<int16>(json.GetNumber());
    _MarkWritten(json.GetType() == JSON_null);
    return VE_OK;
}

CompareResult VWord::CompareTo(const VValueSingle& other, bool /*diacritical*/) const
{
    return scalar::CompareNumbers(static_cast<int32>(fValue), other.GetLong());
}

}  // namespace vemo

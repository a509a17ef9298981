/*
 * Keeps a truth value as one byte next to the inherited null flag. Numeric setters and text
 * parsing end in _Set, which stores the byte and marks the value not null; conversions from
 * another value store the byte themselves and then take over the source's null state. Comparisons
 * look at the byte alone, so null has to be checked by the caller where it matters.
 */
#include "toolbox/values/VBoolean.h"

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VScalarSupport.h"

namespace vemo {

const VValueInfo_scalar<VBoolean, VK_BOOLEAN, unsigned char> VBoolean::sInfo;

namespace {

// Equal bytes give 0; otherwise the side holding a non-zero byte is greater.
CompareResult CompareTruths(uint8 mine, uint8 theirs)
{
    if (mine == theirs)
        return CR_EQUAL;
    // The bytes differ here, so a zero on this side means the other is non-zero: 0 against 1 gives
    // CR_SMALLER.
    return mine != 0 ? CR_BIGGER : CR_SMALLER;
}

// ASCII-only, case-insensitive comparison with a lower-case word.
bool IsWord(const VString& text, const char* word)
{
    const UniChar* units = text.GetCPointer();
    int32 i = 0;
    for (; word[i] != 0; ++i) {
        // The length is tested before the unit is read, so a text shorter than the word fails
        // without reading past its end.
        if (i >= text.GetLength())
            return false;
        UniChar c = units[i];
        // Only the text is folded to lower case; the word must already be lower case or it can
        // never match.
        if (c >= u'A' && c <= u'Z')
            c = static_cast<UniChar>(c - u'A' + u'a');
        if (c != static_cast<UniChar>(word[i]))
            return false;
    }
    // The whole text has to be used up: "true1" matches all of "true" but is still refused.
    return i == text.GetLength();
}

}  // namespace

void VBoolean::_Set(uint8 value)
{
    // The byte is stored unchanged, so callers that want 0 or 1 must normalise it first.
    fValue = value;
    _MarkWritten(false);
}

const VValueInfo* VBoolean::GetValueInfo() const
{
    return &sInfo;
}

void VBoolean::Clear()
{
    _Set(0);
}

VValue* VBoolean::Clone() const
{
    auto* copy = new VBoolean(fValue);
    // The constructor taking a byte gives a value that is not null, so the null state is carried
    // over separately.
    copy->SetNull(IsNull());
    return copy;
}

bool VBoolean::CanBeEvaluated() const
{
    return true;
}

CompareResult VBoolean::CompareToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return CompareTruths(fValue, static_cast<const VBoolean*>(other)->fValue);
}

bool VBoolean::EqualToSameKind(const VValue* other, bool /*diacritical*/) const
{
    return fValue == static_cast<const VBoolean*>(other)->fValue;
}

CompareResult VBoolean::CompareToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return CompareTruths(fValue, scalar::LoadRaw<uint8>(data));
}

bool VBoolean::EqualToSameKindPtr(const void* data, bool /*diacritical*/) const
{
    return fValue == scalar::LoadRaw<uint8>(data);
}

CompareResult VBoolean::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return scalar::CompareNumbers(fValue, static_cast<const VBoolean*>(other)->fValue);
}

bool VBoolean::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& /*options*/) const
{
    return EqualToSameKind(other, false);
}

CompareResult VBoolean::CompareToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return scalar::CompareNumbers(fValue, scalar::LoadRaw<uint8>(data));
}

bool VBoolean::EqualToSameKindPtrWithOptions(const void* data, const VCompareOptions& /*options*/) const
{
    return EqualToSameKindPtr(data, false);
}

bool VBoolean::FromValueSameKind(const VValue* other)
{
    // The cast is unchecked: the caller must pass a VBoolean, as in the other same-kind methods.
    const auto* source = static_cast<const VBoolean*>(other);
    fValue = source->fValue;
    _MarkWritten(source->IsNull());
    return true;
}

const void* VBoolean::LoadFromPtr(const void* data, bool /*reserved*/)
{
    // Any non-zero byte becomes 1, and the result points just past the single byte read.
    _Set(scalar::LoadRaw<uint8>(data) != 0 ? 1 : 0);
    return static_cast<const char*>(data) + 1;
}

void* VBoolean::WriteToPtr(void* data, bool /*reserved*/, size_t /*maxBytes*/) const
{
    return scalar::StoreRaw<uint8>(data, fValue != 0 ? 1 : 0);
}

size_t VBoolean::GetSpace(uint64& /*extra*/, size_t /*maxBytes*/) const
{
    return 1;
}

VError VBoolean::ReadFromStream(VStream* stream, int32 /*param*/)
{
    uint16 word = 0;
    const VError error = scalar::ReadNumber(stream, word);
    // The value is replaced whatever the read reported; the null flag keeps its earlier state.
    fValue = word != 0 ? 1 : 0;
    return error;
}

VError VBoolean::WriteToStream(VStream* stream, int32 /*param*/) const
{
    // The byte goes out unnormalised: 2 is written as 2, and ReadFromStream turns it into 1.
    return scalar::WriteNumber(stream, static_cast<uint16>(fValue));
}

size_t VBoolean::GetStreamSpace() const
{
    return 2;
}

uint8 VBoolean::GetBoolean() const
{
    return fValue;
}

char VBoolean::GetByte() const
{
    return static_cast<char>(fValue);
}

int16 VBoolean::GetWord() const
{
    return fValue;
}

int32 VBoolean::GetLong() const
{
    return fValue;
}

int64 VBoolean::GetLong8() const
{
    return fValue;
}

double VBoolean::GetReal() const
{
    return fValue;
}

void VBoolean::GetString(VString& out) const
{
    out.FromBoolean(fValue);
}

void VBoolean::GetValue(VValueSingle& out) const
{
    out.FromBoolean(fValue);
}

void VBoolean::FromBoolean(uint8 value)
{
    _Set(value);
}

void VBoolean::FromByte(char value)
{
    // The bits are kept: -1 is stored as 255, which GetWord then returns as 255.
    _Set(static_cast<uint8>(value));
}

void VBoolean::FromWord(int16 value)
{
    // The test comes before narrowing; cutting 256 to a byte would give 0 and turn a true value
    // false.
    _Set(value != 0 ? 1 : 0);
}

void VBoolean::FromLong(int32 value)
{
    _Set(value != 0 ? 1 : 0);
}

void VBoolean::FromLong8(int64 value)
{
    _Set(value != 0 ? 1 : 0);
}

void VBoolean::FromReal(double value)
{
    // Fractions count as true, so 0.25 gives 1, while both 0.0 and -0.0 give 0.
    _Set(value != 0.0 ? 1 : 0);
}

void VBoolean::FromString(const VString& text)
{
    fValue = text.GetBoolean();
    _MarkWritten(text.IsNull());
}

void VBoolean::FromValue(const VValueSingle& value)
{
    fValue = value.GetBoolean();
    _MarkWritten(value.IsNull());
}

VError VBoolean::GetJSONString(VString& text, uint32 /*options*/) const
{
    text.FromCString(fValue != 0 ? "true" : "false");
    return VE_OK;
}

VError VBoolean::FromJSONString(const VString& text, uint32 /*options*/)
{
    // A recognised word has already been stored by FromXMLString; only a refused text needs the
    // fallback. Bad text is therefore not reported as an error.
    if (!FromXMLString(text))
        _Set(0);
    return VE_OK;
}

VError VBoolean::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    if (IsNull())
        json.SetNull();
    else
        json.SetBool(fValue != 0);
    return VE_OK;
}

VError VBoolean::FromJSONValue(const VJSONValue& json)
{
    fValue = json.GetBool() ? 1 : 0;
    _MarkWritten(json.GetType() == JSON_null);
    return VE_OK;
}

void VBoolean::GetXMLString(VString& out, uint32 /*options*/) const
{
    out.FromCString(fValue != 0 ? "true" : "false");
}

bool VBoolean::FromXMLString(const VString& text)
{
    // Both null flag and byte stay untouched unless one of the four words matches, which lets the
    // caller choose its own fallback.
    if (IsWord(text, "1") || IsWord(text, "true"))
        _Set(1);
    else if (IsWord(text, "0") || IsWord(text, "false"))
        _Set(0);
    else
        return false;
    return true;
}

CompareResult VBoolean::CompareTo(const VValueSingle& other, bool /*diacritical*/) const
{
    // The other value is first reduced to its truth byte, so its kind does not matter here.
    return CompareTruths(fValue, other.GetBoolean());
}

}  // namespace vemo

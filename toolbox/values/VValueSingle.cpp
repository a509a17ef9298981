/*
 * Holds the fallbacks of single values: most getters answer zero or clear their target, and most
 * setters do nothing. The text forms for JSON, XML and debugging go through the virtual GetString
 * and FromString, so a kind that overrides these two gets them as well. ConvertTo and
 * ConvertVValueToJSONScalar create new values that the caller owns, the first filled through
 * GetValue, the second by a rule chosen from the kind.
 */
#include "toolbox/values/VValueSingle.h"

#include <algorithm>
#include <cstring>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/values/VDuration.h"
#include "toolbox/values/VReal.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VUUID.h"
#include "toolbox/values/VValueInfo.h"

namespace vemo {

CharSet VValueSingle::DebugDump(char* buffer, int& size) const
{
    VStr<255> text;
    GetString(text);
    // Whole UTF-16 units only: a size of 7 allows 3 units, and size becomes 6. A negative size
    // counts as 0.
    const int32 units = std::min<int32>(text.GetLength(), std::max(size, 0) / 2);
    if (units > 0 && buffer != nullptr)
        std::memcpy(buffer, text.GetCPointer(), static_cast<size_t>(units) * sizeof(UniChar));
    // Without a buffer nothing is copied, so the size reported is 0, not the size needed.
    size = buffer == nullptr ? 0 : units * static_cast<int>(sizeof(UniChar));
    return VTC_UTF_16;
}

const VValueSingle* VValueSingle::IsVValueSingle() const
{
    return this;
}

VValueSingle* VValueSingle::IsVValueSingle()
{
    return this;
}

VError VValueSingle::FromJSONString(const VString& text, uint32 /*options*/)
{
    // The text is taken as it stands, without JSON unquoting here, and the answer is VE_OK
    // whatever FromString makes of it.
    FromString(text);
    return VE_OK;
}

VError VValueSingle::GetJSONString(VString& text, uint32 /*options*/) const
{
    GetString(text);
    return VE_OK;
}

VError VValueSingle::FromJSONValue(const VJSONValue& /*json*/)
{
    Clear();
    return VE_UNIMPLEMENTED;
}

VError VValueSingle::GetJSONValue(VJSONValue& json, uint32 /*options*/) const
{
    json.SetNull();
    return VE_UNIMPLEMENTED;
}

bool VValueSingle::CanBeStreamed() const
{
    return true;
}

uint8 VValueSingle::GetBoolean() const
{
    return 0;
}

char VValueSingle::GetByte() const
{
    return 0;
}

int16 VValueSingle::GetWord() const
{
    return 0;
}

int32 VValueSingle::GetLong() const
{
    return 0;
}

int64 VValueSingle::GetLong8() const
{
    return 0;
}

int64 VValueSingle::GetLong8OrMilliSeconds() const
{
    // Goes through the virtual GetLong8, so a kind needs its own override only where the two
    // numbers differ.
    return GetLong8();
}

double VValueSingle::GetReal() const
{
    return 0.0;
}

void VValueSingle::GetString(VString& out) const
{
    out.Clear();
}

void VValueSingle::GetVUUID(VUUID& out) const
{
    out.Clear();
}

void VValueSingle::GetTime(VTime& out) const
{
    out.Clear();
}

void VValueSingle::GetDuration(VDuration& out) const
{
    out.Clear();
}

void VValueSingle::GetValue(VValueSingle& out) const
{
    out.Clear();
}

void VValueSingle::FromBoolean(uint8 /*value*/) {}

void VValueSingle::FromByte(char /*value*/) {}

void VValueSingle::FromWord(int16 /*value*/) {}

void VValueSingle::FromLong(int32 /*value*/) {}

void VValueSingle::FromLong8(int64 /*value*/) {}

void VValueSingle::FromReal(double /*value*/) {}

void VValueSingle::FromString(const VString& /*text*/) {}

void VValueSingle::FromVUUID(const VUUID& /*uuid*/) {}

void VValueSingle::FromTime(const VTime& /*time*/) {}

void VValueSingle::FromDuration(const VDuration& /*duration*/) {}

void VValueSingle::FromValue(const VValueSingle& /*value*/) {}

void VValueSingle::FromRESTValue(const VValueSingle& value)
{
    // Dispatches to the kind's own FromValue, which does nothing in this class.
    FromValue(value);
}

void VValueSingle::GetXMLString(VString& out, uint32 /*options*/) const
{
    GetString(out);
}

bool VValueSingle::FromXMLString(const VString& text)
{
    FromString(text);
    return true;
}

bool VValueSingle::EqualTo(const VValueSingle& other, bool diacritical) const
{
    // Any result other than CR_EQUAL, including one that says the values cannot be compared,
    // counts as not equal.
    return CompareTo(other, diacritical) == CR_EQUAL;
}

VValue* VValueSingle::ConvertTo(ValueKind kind) const
{
    VValue* value = NewValueFromValueKind(kind);
    if (value == nullptr)
        return nullptr;
    VValueSingle* single = value->IsVValueSingle();
    if (single == nullptr) {
        // The new value has no owner yet, so it must be deleted before giving up.
        delete value;
        return nullptr;
    }
    GetValue(*single);
    // Set after the content, so that the source's null flag has the last word over whatever
    // GetValue left in the target.
    single->SetNull(IsNull());
    return value;
}

VValueSingle* VValueSingle::ConvertVValueToJSONScalar(const VValueSingle& value, bool milliseconds)
{
    // The choice rests on the kind of the value info, which must be present: it is used without a
    // null test.
    switch (value.GetValueInfo()->GetKind()) {
        // Integers: JSON numbers are reals. Kinds 7 and 16 belong to no
        // class of the toolbox but keep their place in the rule.
        case VK_BYTE:
        case VK_WORD:
        case VK_LONG:
        case VK_LONG8:
        case 7:
        case 16: {
            VReal* real = new VReal;
            real->FromReal(value.GetReal());
            // The null flag is carried over separately, because GetReal returns only a number.
            real->SetNull(value.IsNull());
            return real;
        }
        // Kinds with a text form of their own.
        case VK_UUID:
        case 14:
        case 17:
        case 19:
        case 20: {
            VString* text = new VString;
            text->FromValue(value);
            return text;
        }
        // Durations: the milliseconds, or the seconds with their fraction.
        case VK_DURATION: {
            VReal* real = new VReal;
            // A null duration leaves early as a null real, before its content is read.
            if (value.IsNull()) {
                real->SetNull(true);
                return real;
            }
            // The cast relies on values of kind VK_DURATION being VDuration objects. 1500 ms gives
            // 1500 when milliseconds is set, otherwise 1.5.
            const int64 ms = static_cast<const VDuration&>(value).ConvertToMilliseconds();
            if (milliseconds)
                real->FromLong8(ms);
            else
                real->FromReal(static_cast<double>(ms) / 1000.0);
            return real;
        }
        // The cast down is unchecked and relies on the clone of a single value being a single
        // value too.
        default: return static_cast<VValueSingle*>(value.Clone());
    }
}

JSONType VValueSingle::ValueKindToJsonType(ValueKind kind)
{
    switch (kind) {
        // The kind alone does not tell the content, so JSON_true stands for false values as well.
        case VK_BOOLEAN: return JSON_true;
        case VK_REAL: return JSON_number;
        case VK_TIME: return static_cast<JSONType>(8);  // date
        case VK_STRING: return JSON_string;
        default: return JSON_null;
    }
}

}  // namespace vemo

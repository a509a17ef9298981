#pragma once
// A value with a single content: text, a scalar, a time, a blob, a UUID.
// Conversions between kinds go through the values' own Get and From
// operations; a kind that cannot convert leaves the target cleared.

#include "toolbox/values/VValue.h"

namespace vemo {

class VDuration;
class VTime;
class VUUID;
enum JSONType : int32;

class VValueSingle : public VValue {
public:
    VValueSingle() = default;
    VValueSingle(const VValueSingle&) = default;
    VValueSingle& operator=(const VValueSingle&) = default;
    ~VValueSingle() override = default;

    // The value's text (GetString) as UTF-16 in the machine's byte order,
    // without terminator; `size` becomes the bytes written.
    CharSet DebugDump(char* buffer, int& size) const override;
    const VValueSingle* IsVValueSingle() const override;
    VValueSingle* IsVValueSingle() override;
    // FromString and GetString of the text; answer 0.
    VError FromJSONString(const VString& text, uint32 options) override;
    VError GetJSONString(VString& text, uint32 options) const override;
    // Clear() and VE_UNIMPLEMENTED; JSON null and VE_UNIMPLEMENTED. Neither pushes an error.
    VError FromJSONValue(const VJSONValue& json) override;
    VError GetJSONValue(VJSONValue& json, uint32 options) const override;
    bool CanBeStreamed() const override;

    virtual uint8 GetBoolean() const;
    virtual char GetByte() const;
    virtual int16 GetWord() const;
    virtual int32 GetLong() const;
    virtual int64 GetLong8() const;
    virtual int64 GetLong8OrMilliSeconds() const;
    virtual double GetReal() const;
    // Clear the target.
    virtual void GetString(VString& out) const;
    virtual void GetVUUID(VUUID& out) const;
    // The zero date (Clear of the target) / a zero duration.
    virtual void GetTime(VTime& out) const;
    virtual void GetDuration(VDuration& out) const;
    virtual void GetValue(VValueSingle& out) const;

    // Do nothing.
    virtual void FromBoolean(uint8 value);
    virtual void FromByte(char value);
    virtual void FromWord(int16 value);
    virtual void FromLong(int32 value);
    virtual void FromLong8(int64 value);
    virtual void FromReal(double value);
    virtual void FromString(const VString& text);
    virtual void FromVUUID(const VUUID& uuid);
    virtual void FromTime(const VTime& time);
    virtual void FromDuration(const VDuration& duration);
    virtual void FromValue(const VValueSingle& value);
    virtual void FromRESTValue(const VValueSingle& value);

    virtual void GetXMLString(VString& out, uint32 options) const;
    virtual bool FromXMLString(const VString& text);

    virtual CompareResult CompareTo(const VValueSingle& other, bool diacritical) const = 0;
    virtual bool EqualTo(const VValueSingle& other, bool diacritical) const;

    // A new value of `kind` holding this value's content and null flag; null
    // when the kind is unknown or not a single value.
    VValue* ConvertTo(ValueKind kind) const;

    // A new value suited to a JSON scalar, owned by the caller: integers
    // become reals, UUIDs text, every other kind a clone.
    static VValueSingle* ConvertVValueToJSONScalar(const VValueSingle& value, bool milliseconds);
    // The JSON type of the values of a kind; null for kinds without one.
    static JSONType ValueKindToJsonType(ValueKind kind);
};

}  // namespace vemo

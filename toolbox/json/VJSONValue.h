#pragma once
// A JSON value: the type tag and the number, boolean, UTF-8 text, object
// (properties in their order of appearance) or array it holds.
//
// Copies are cheap: text is shared between copies, and objects and arrays
// (VJSONObject, VJSONArray) are reference-counted and shared, so a change made
// through one copy is seen through every other.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VJSONArray;
class VJSONObject;
class VString;
class VTime;

enum JSONType : int32 {
    JSON_null = 0,
    JSON_false = 1,
    JSON_true = 2,
    JSON_string = 3,
    JSON_number = 4,
    JSON_object = 5,
    JSON_array = 6,
    JSON_undefined = 7,
    // A calendar date: year × 65536 + month × 256 + day, in UTC.
    JSON_date = 8,
};

class VJSONValue {
public:
    // Undefined.
    VJSONValue() noexcept = default;
    // false, true, null or undefined; an object or an array type makes a new
    // empty object or array; a string type an empty string, a number 0.
    explicit VJSONValue(JSONType type);
    explicit VJSONValue(double number) noexcept : fType(JSON_number), fNumber(number) {}
    // The text; a null VString gives null.
    explicit VJSONValue(const VString& text);
    // Holds the object with a reference of its own; null gives null.
    explicit VJSONValue(VJSONObject* object) noexcept;
    // The time's UTC date; a null time gives null.
    explicit VJSONValue(const VTime& time);
    VJSONValue(const VJSONValue& other) noexcept;
    // Leaves the source undefined.
    VJSONValue(VJSONValue&& other) noexcept;
    VJSONValue& operator=(const VJSONValue& other) noexcept;
    VJSONValue& operator=(VJSONValue&& other) noexcept;
    ~VJSONValue();

    JSONType GetType() const noexcept { return fType; }
    bool IsBool() const noexcept { return fType == JSON_false || fType == JSON_true; }
    bool IsNumber() const noexcept { return fType == JSON_number; }
    bool IsString() const noexcept { return fType == JSON_string; }
    bool IsObject() const noexcept { return fType == JSON_object; }
    bool IsArray() const noexcept { return fType == JSON_array; }
    bool IsNull() const noexcept { return fType == JSON_null; }
    bool IsUndefined() const noexcept { return fType == JSON_undefined; }
    bool IsDate() const noexcept { return fType == JSON_date; }

    // The object or array held, or null; borrowed.
    VJSONObject* GetObject() const noexcept { return fType == JSON_object ? fObject : nullptr; }
    VJSONArray* GetArray() const noexcept { return fType == JSON_array ? fArray : nullptr; }

    // true gives 1, a number its value, a string the number it spells
    // ("0x" or "0X" then hexadecimal digits, or a decimal number), anything
    // else 0.
    double GetNumber() const noexcept;
    // True for true, objects, arrays, non-empty strings and non-zero numbers
    // (NaN included).
    bool GetBool() const noexcept;
    // The value as text: a string's own text, "true"/"false", a number's JSON
    // text, "[object Object]" for objects, the elements' texts joined with
    // commas for arrays, a date's "YYYY-MM-DD" (the null time's text
    // "0000-00-00T00:00:00Z" for a date that is no calendar day, but
    // "0000-00-00" for the zero date); null and undefined give empty text.
    // Answers 0.
    VError GetString(std::string& out) const;
    // The same text as a VString; null and undefined clear it.
    VError GetString(VString& out) const;

    // Each setter releases what the value held.
    void SetNull() noexcept;
    void SetUndefined() noexcept;
    void SetNumber(double number) noexcept;
    void SetBool(bool value) noexcept;
    // A null VString makes the value null.
    void SetString(const VString& text);
    // Hold the object or array with a reference of their own; null gives null.
    void SetObject(VJSONObject* object) noexcept;
    void SetArray(VJSONArray* array) noexcept;
    // The time's UTC year, month and day (the time of day is dropped); a
    // null time makes the value null.
    void SetTime(const VTime& time);
    // A date of those fields, unchecked.
    void SetDate(int16 year, int16 month, int16 day) noexcept;
    // A date's fields (the year from the upper 16 bits, month and day from
    // the two low bytes) and true; anything else gives 0, 0, 0 and false.
    bool GetDate(int16& year, int16& month, int16& day) const noexcept;
    // A date as a time at 00:00 UTC; a date that is no calendar day, and
    // anything that is no date, makes the time null.
    void GetTime(VTime& time) const;

    // The named property of an object (the last one of that name when the text
    // repeats a name); undefined when there is none or this is no object.
    VJSONValue GetProperty(std::string_view name) const;

    // Parses one JSON text (RFC 8259: no comments, no trailing commas, nothing
    // but white space after the value, nesting at most 512 deep) into this
    // value. On failure the value is undefined and the answer is not 0.
    VError ParseFromString(std::string_view text);

private:
    friend class VJSONParser;

    void _Release() noexcept;
    void _CopyFrom(const VJSONValue& other) noexcept;
    void _MoveFrom(VJSONValue& other) noexcept;
    // `visiting` lists the arrays whose text is being built, so that an array
    // that holds itself gives empty text instead of endless recursion.
    VError _GetString(std::string& out, std::vector<const VJSONArray*>& visiting) const;

    JSONType fType = JSON_undefined;
    double fNumber = 0;
    int32 fDate = 0;  // for JSON_date
    std::shared_ptr<const std::string> fText;  // UTF-8, shared between copies
    union {
        VJSONObject* fObject = nullptr;  // one reference, for JSON_object
        VJSONArray* fArray;              // one reference, for JSON_array
    };
};

}  // namespace vemo

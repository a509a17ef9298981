#pragma once
// A JSON value: the type tag and the number, boolean, UTF-8 text, object
// (properties in their order of appearance) or array it holds.
//
// Values are immutable once parsed and cheap to copy: objects and arrays are
// shared between copies.

#include <memory>
#include <string>
#include <string_view>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

enum JSONType : int32 {
    JSON_null = 0,
    JSON_false = 1,
    JSON_true = 2,
    JSON_string = 3,
    JSON_number = 4,
    JSON_object = 5,
    JSON_array = 6,
    JSON_undefined = 7,
};

class VJSONValue {
public:
    // Undefined.
    VJSONValue() noexcept = default;

    JSONType GetType() const noexcept { return fType; }
    bool IsBool() const noexcept { return fType == JSON_false || fType == JSON_true; }
    bool IsNumber() const noexcept { return fType == JSON_number; }
    bool IsString() const noexcept { return fType == JSON_string; }
    bool IsObject() const noexcept { return fType == JSON_object; }

    // true gives 1, a number its value, a string the number it spells
    // ("0x" or "0X" then hexadecimal digits, or a decimal number), anything
    // else 0.
    double GetNumber() const noexcept;
    // True for true, objects, arrays, non-empty strings and non-zero numbers
    // (NaN included).
    bool GetBool() const noexcept;
    // The value as text: a string's own text, "true"/"false", a number's JSON
    // text, "[object Object]" for objects, the elements' texts joined with
    // commas for arrays; null and undefined give empty text. Answers 0.
    VError GetString(std::string& out) const;

    // The named property of an object (the last one of that name when the text
    // repeats a name); undefined when there is none or this is no object.
    VJSONValue GetProperty(std::string_view name) const;

    // Parses one JSON text (RFC 8259: no comments, no trailing commas, nothing
    // but white space after the value, nesting at most 512 deep) into this
    // value. On failure the value is undefined and the answer is not 0.
    VError ParseFromString(std::string_view text);

private:
    friend class VJSONParser;
    struct Node;  // text and containers, shared between copies

    JSONType fType = JSON_undefined;
    double fNumber = 0;
    std::shared_ptr<const Node> fNode;
};

}  // namespace vemo

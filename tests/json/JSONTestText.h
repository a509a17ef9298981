#pragma once
// Compact JSON text of a value, for comparing shapes in tests: property order
// kept, strings quoted without escapes, numbers as the value's own text.

#include <string>

#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo::test {

// The value's own text form (VJSONValue::GetString) in UTF-8.
inline std::string TextOf(const VJSONValue& value)
{
    VString text;
    value.GetString(text);
    return to_string(text);
}

inline std::string JSONText(const VJSONValue& value)
{
    std::string text;
    if (const VJSONObject* object = value.GetObject()) {
        text = "{";
        for (VJSONPropertyConstOrderedIterator it(object, 3); it.IsValid(); ++it) {
            if (text.size() > 1)
                text += ",";
            text += "\"" + to_string(it.GetName()) + "\":" + JSONText(it.GetValue());
        }
        return text + "}";
    }
    if (const VJSONArray* array = value.GetArray()) {
        text = "[";
        for (size_t i = 0; i < array->GetCount(); ++i) {
            if (i > 0)
                text += ",";
            text += JSONText(array->GetAt(i));
        }
        return text + "]";
    }
    if (value.IsNull())
        return "null";
    if (value.IsUndefined())
        return "undefined";
    text = TextOf(value);
    return value.IsString() ? "\"" + text + "\"" : text;
}

inline std::string JSONText(VJSONArray& array)
{
    VJSONValue value;
    value.SetArray(&array);
    return JSONText(value);
}

// The own property names in insertion order, joined with ",".
inline std::string PropertyNames(const VJSONObject& object)
{
    std::string names;
    for (VJSONPropertyConstOrderedIterator it(&object, 3); it.IsValid(); ++it)
        names += (names.empty() ? "" : ",") + to_string(it.GetName());
    return names;
}

}  // namespace vemo::test

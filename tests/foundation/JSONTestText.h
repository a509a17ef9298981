#pragma once
// Compact JSON text of a value, for comparing shapes in tests: property order
// kept, strings quoted without escapes, numbers as the value's own text.

#include <string>

#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo::test {

inline std::string JSONText(const VJSONValue& value)
{
    std::string text;
    if (const VJSONObject* object = value.GetObject()) {
        text = "{";
        for (size_t i = 0; i < object->GetPropertyCount(); ++i) {
            if (i > 0)
                text += ",";
            text += "\"" + object->GetPropertyNameAt(i) + "\":" + JSONText(object->GetPropertyValueAt(i));
        }
        return text + "}";
    }
    if (const VJSONArray* array = value.GetArray()) {
        text = "[";
        for (size_t i = 0; i < array->GetCount(); ++i) {
            if (i > 0)
                text += ",";
            text += JSONText(array->GetValueAt(i));
        }
        return text + "]";
    }
    value.GetString(text);
    return value.IsString() ? "\"" + text + "\"" : text;
}

inline std::string JSONText(VJSONArray& array)
{
    VJSONValue value;
    value.SetArray(&array);
    return JSONText(value);
}

}  // namespace vemo::test

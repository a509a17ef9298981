/*
 * Replaces {name} placeholders in a string with the matching properties of a JSON object. One
 * left-to-right pass copies literal text and substitutions into a separate result, which
 * overwrites the input only if a placeholder was replaced or removed. Inserted values are not
 * themselves scanned for placeholders.
 */
#include "toolbox/foundation/VStringTemplate.h"

#include <string>

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

void FormatWithJSONObject(VString& text, const VJSONObject* object, bool removeMissing)
{
    if (object == nullptr || object->IsEmpty() || text.GetLength() < 2)
        return;
    const UniChar* units = text.GetCPointer();
    const auto length = static_cast<size_t>(text.GetLength());
    const std::u16string_view source(units, length);

    VString result;
    bool changed = false;
    size_t pos = 0;
    VString value;
    while (pos < length) {
        const size_t open = source.find(u'{', pos);
        if (open == std::u16string_view::npos)
            break;
        result.AppendUniChars(units + pos, static_cast<int32>(open - pos));
        pos = open;
        // Doubled braces are copied through as they are, not collapsed to one.
        if (open + 1 < length && source[open + 1] == u'{') {
            result.AppendUniChars(units + open, 2);
            pos = open + 2;
            continue;
        }
        const size_t close = source.find(u'}', open + 1);
        if (close == std::u16string_view::npos)
            break;
        if (close + 1 < length && source[close + 1] == u'}') {
            result.AppendUniChars(units + open, static_cast<int32>(close + 2 - open));
            pos = close + 2;
            continue;
        }
        const std::u16string_view name = source.substr(open + 1, close - open - 1);
        // Emitting just the brace lets the scan find a later placeholder: in "{a {b}" the first
        // name is "a {b", so the search resumes after the first brace and reaches {b}.
        if (name.empty() || name.find(u' ') != std::u16string_view::npos) {
            result.AppendUniChar(u'{');
            pos = open + 1;
            continue;
        }
        const VJSONValue* property =
            object->FindProperty(to_string(VString(name.data(), static_cast<int32>(name.size()))));
        // Null and undefined properties count as missing.
        if (property != nullptr && !property->IsNull() && !property->IsUndefined()) {
            property->GetString(value);
            result.AppendString(value);
            pos = close + 1;
            changed = true;
        } else if (removeMissing) {
            pos = close + 1;
            changed = true;
        } else {
            result.AppendUniChar(u'{');
            pos = open + 1;
        }
    }
    if (!changed)
        return;
    // After an early break, pos still marks the first uncopied unit, so an unclosed brace survives
    // in this tail.
    result.AppendUniChars(units + pos, static_cast<int32>(length - pos));
    text.FromString(result);
}

}  // namespace vemo

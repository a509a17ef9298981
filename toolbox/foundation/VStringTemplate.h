#pragma once
// Filling the named placeholders of a text template: a name in single braces,
// "{path}", is replaced by the text of the JSON property of that name.

namespace vemo {

class VJSONObject;
class VString;

// Scans the text once from its start: "{{" is kept as it is and skipped; a
// placeholder directly followed by a second '}' is kept; an empty name or one
// holding a space is no placeholder. A placeholder whose property exists (and
// is neither null nor undefined) is replaced by the property's text, which is
// never scanned again; one without a property is removed when removeMissing
// is set, else kept. Nothing happens for a null or empty object or a text of
// fewer than 2 units.
void FormatWithJSONObject(VString& text, const VJSONObject* object, bool removeMissing);

}  // namespace vemo

#pragma once
// Tools of the class model over plain values.

#include <map>

#include "toolbox/foundation/VRefPtr.h"

namespace vemo {

class IJSONFunctionContext;
class VDBLanguageContext;
class VJSONClass;
class VJSONObject;
class VJSONValue;

// Whether the object (the value's object) is an instance of the process
// store's "Function"; false for null, a non-object or without store.
bool IsObjectAFormula(const VJSONObject* object);
bool IsObjectAFormula(const VJSONValue& value);

using JSONSingletonMap = std::map<VJSONClass*, VRefPtr<VJSONObject>>;

// The class's instance kept in the map; without one, a new instance of the
// class (with the context given, or a temporary one whose this is the class
// object) is kept in the map, even when it is null, and returned.
VRefPtr<VJSONObject> GetSingletonFromMap(JSONSingletonMap& map, VJSONClass* jsonClass,
                                         VDBLanguageContext* languageContext, IJSONFunctionContext* context = nullptr);

}  // namespace vemo

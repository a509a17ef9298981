#pragma once
// Tools of the class model over plain values.

#include <map>
#include <vector>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONClass.h"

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

// A native class of the toolbox ("Blob", "Vector"): registered in the
// process class store on first use, no superclass given (so "Object"), no
// constructor, class flags 0. The store holds the class object; a later
// process store (another process object, or a test's own store) gets the
// class registered again on its first use there.
class JSONNativeClass {
public:
    JSONNativeClass(const char* name, std::vector<VJSONClass::FunctionDescriptor> descriptors,
                    JSONInstantiator instantiator);
    JSONNativeClass(const JSONNativeClass&) = delete;
    JSONNativeClass& operator=(const JSONNativeClass&) = delete;

    // The class object in the process store, registered there when the
    // store holds no class of that name made here; null without store.
    VRefPtr<VJSONObject> Get();

private:
    VCriticalSection fLock;  // taken before the store's
    VString fName;
    std::vector<VJSONClass::FunctionDescriptor> fDescriptors;
    JSONInstantiator fInstantiator;
    int32 fIdentifier = 0;  // of the class registered last, 0 before
};

}  // namespace vemo

/*
 * Answers questions about classes through the process class store, and creates instances and
 * native classes on demand, keeping what it made for the next call. The formula test compares an
 * object with the store's root function class. Singletons are cached per class in a map owned by
 * the caller, whereas a native class is remembered by its identifier and looked up by name in the
 * current store.
 */
#include "toolbox/json/JSONClassTools.h"

#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONFunctionContext.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

bool IsObjectAFormula(const VJSONObject* object)
{
    VJSONClassStore* store = VJSONClassStore::GetProcessClassStore();
    // The root class is tested too, since a store can exist without one.
    if (object == nullptr || store == nullptr || store->GetRootFunctionClass() == nullptr)
        return false;
    return object->IsInstanceOf(store->GetRootFunctionClass());
}

bool IsObjectAFormula(const VJSONValue& value)
{
    return IsObjectAFormula(value.GetObject());
}

VRefPtr<VJSONObject> GetSingletonFromMap(JSONSingletonMap& map, VJSONClass* jsonClass,
                                         VDBLanguageContext* languageContext, IJSONFunctionContext* context)
{
    if (jsonClass == nullptr)
        return {};
    if (const auto found = map.find(jsonClass); found != map.end())
        return found->second;
    VRefPtr<VJSONObject> instance;
    if (context != nullptr) {
        instance = jsonClass->CreateInstance(jsonClass->GetClassObject(), context);
    } else {
        // Lives on the stack, so it is valid just for this CreateInstance call.
        VJSONFunctionContext own(jsonClass->GetClassObject(), nullptr, nullptr, nullptr, languageContext);
        instance = jsonClass->CreateInstance(jsonClass->GetClassObject(), &own);
    }
    // A null instance is stored as well, so a failed creation is not tried again with this map.
    map.emplace(jsonClass, instance);
    return instance;
}

JSONNativeClass::JSONNativeClass(const char* name, std::vector<VJSONClass::FunctionDescriptor> descriptors,
                                 JSONInstantiator instantiator)
    : fName(name), fDescriptors(std::move(descriptors)), fInstantiator(instantiator)
{
}

VRefPtr<VJSONObject> JSONNativeClass::Get()
{
    VJSONClassStore* store = VJSONClassStore::GetProcessClassStore();
    if (store == nullptr)
        return {};
    // Held across lookup and registration, so two threads making the first call cannot both
    // register the class.
    fLock.Lock();
    // Class identifiers are never given twice, so a store made later at the
    // same address cannot pass for the one the class was registered in.
    VRefPtr<VJSONObject> classObject = store->GetClassObject(fName, false);
    const VJSONClass* found = VJSONClass::FromClassObject(classObject.Get());
    // The name alone is not enough: a class of that name with another identifier is registered
    // anew. With fIdentifier still 0 or a fresh store, the lookup fails here and AddClass runs.
    if (found == nullptr || found->GetIdentifier() != fIdentifier) {
        classObject = store->AddClass(fName, fDescriptors, nullptr, nullptr, fInstantiator, 0);
        // If no class was made, fIdentifier keeps its old value and a later call tries again.
        if (const VJSONClass* made = VJSONClass::FromClassObject(classObject.Get()))
            fIdentifier = made->GetIdentifier();
    }
    fLock.Unlock();
    return classObject;
}

}  // namespace vemo

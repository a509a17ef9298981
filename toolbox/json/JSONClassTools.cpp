#include "toolbox/json/JSONClassTools.h"

#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONFunctionContext.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

bool IsObjectAFormula(const VJSONObject* object)
{
    VJSONClassStore* store = VJSONClassStore::GetProcessClassStore();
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
        VJSONFunctionContext own(jsonClass->GetClassObject(), nullptr, nullptr, nullptr, languageContext);
        instance = jsonClass->CreateInstance(jsonClass->GetClassObject(), &own);
    }
    map.emplace(jsonClass, instance);
    return instance;
}

}  // namespace vemo

#pragma once
// Calls a member function of an object as a script does: the function
// object is found through the object's class, and called with the object
// as its this.

#include <vector>

#include "toolbox/json/IJSONObject.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo::test {

// Not handled (1) when the object has no such function.
inline EJSONStatus CallMember(VJSONObject* object, const char* name, std::vector<VJSONValue> parameters,
                              VJSONValue& result)
{
    const VJSONValue function = object->GetProperty(VString(name));
    if (function.GetObject() == nullptr)
        return eJSONStatusNotHandled;
    return function.GetObject()->CallAsFunction(object, nullptr, &parameters, result, nullptr, nullptr);
}

}  // namespace vemo::test

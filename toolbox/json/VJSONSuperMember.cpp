/*
 * Turns a call on a super member into a call of the inherited function, on the running method's
 * own this object. The lookup is made at each call and nothing is cached, so the member itself
 * holds only a name.
 */
#include "toolbox/json/VJSONSuperMember.h"

#include "toolbox/json/IJSONFunctionContext.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONFunctionContext.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

VJSONObject* VJSONSuperMember::CreateObject(const VString& name)
{
    auto* implementation = new VJSONSuperMember(name);
    auto* object = new VJSONObject(nullptr, implementation, false);
    implementation->Release();
    return object;
}

EJSONStatus VJSONSuperMember::IJSON_CallAsFunction(const VJSONObject*, IJSONFunctionContext* context)
{
    VJSONObject* thisObject = context->GetScopeThisObject();
    const VJSONClass* scope = context->GetScopeClass();
    if (scope == nullptr) {
        _ThrowError(VE_JSON_SUPER_OUTSIDE_METHOD);
        return eJSONStatusFailed;
    }
    // The walk starts above the running method's class, not above the class of this. With C
    // extending B extending A, a method of B running on a C object searches from A; starting from
    // C would find B's method again and recurse.
    for (const VJSONClass* current = scope->GetSuperclass(); current != nullptr; current = current->GetSuperclass()) {
        const VJSONObject* prototype = current->GetPrototype();
        // A superclass without a prototype ends the search, and the call fails as member not
        // found.
        if (prototype == nullptr)
            break;
        const VJSONValue found = prototype->GetProperty(fName, nullptr);
        if (found.IsUndefined())
            continue;
        // found holds its own reference to the function until the call returns, so the function
        // outlives a change to the prototype.
        VJSONObject* function = found.GetObject();
        if (function == nullptr || function->GetImplementation() == nullptr) {
            _ThrowError(VE_JSON_NOT_A_FUNCTION);
            return eJSONStatusFailed;
        }
        VJSONFunctionContext call(thisObject, nullptr, context);
        return function->GetImplementation()->IJSON_CallAsFunction(function, &call);
    }
    _ThrowError(VE_JSON_MEMBER_NOT_FOUND);
    return eJSONStatusFailed;
}

EJSONStatus VJSONSuperMember::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&, VDBLanguageContext*)
{
    _ThrowError(VE_JSON_READ_ONLY_OBJECT);
    return eJSONStatusFailed;
}

EJSONStatus VJSONSuperMember::IJSON_RemoveProperty(VJSONObject*, const VString&)
{
    _ThrowError(VE_JSON_READ_ONLY_OBJECT);
    return eJSONStatusFailed;
}

EJSONStatus VJSONSuperMember::IJSON_Clone(const VJSONObject*, VJSONCloner&, VJSONValue& out, VError& error) const
{
    VJSONObject* copy = CreateObject(fName);
    out.SetObject(copy);
    copy->Release();
    error = VE_OK;
    return eJSONStatusDone;
}

EJSONStatus VJSONSuperMember::IJSON_GetDescription(const VJSONObject*, VString& out) const
{
    out.FromCString("<<Super member: ");
    out.AppendString(fName);
    out.AppendCString(">>");
    return eJSONStatusDone;
}

}  // namespace vemo

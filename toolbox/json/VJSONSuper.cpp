/*
 * Builds the object behind super without looking anything up: each property read makes a fresh
 * VJSONSuperMember object that carries only the requested name. Whether that name exists is
 * decided later, when the member is called. Writes and removals fail with the read-only error.
 */
#include "toolbox/json/VJSONSuper.h"

#include "toolbox/json/IJSONFunctionContext.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONFunctionContext.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONSuperMember.h"

namespace vemo {

VJSONObject* VJSONSuper::CreateObject()
{
    auto* implementation = new VJSONSuper();
    auto* object = new VJSONObject(nullptr, implementation, false);
    // The object is now what keeps the implementation alive, so the creation reference is dropped
    // here.
    implementation->Release();
    return object;
}

EJSONStatus VJSONSuper::IJSON_GetProperty(const VJSONObject*, const VString& name, VJSONValue& out,
                                          VDBLanguageContext*) const
{
    VJSONObject* member = VJSONSuperMember::CreateObject(name);
    out.SetObject(member);
    member->Release();
    return eJSONStatusDone;
}

EJSONStatus VJSONSuper::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&, VDBLanguageContext*)
{
    _ThrowError(VE_JSON_READ_ONLY_OBJECT);
    return eJSONStatusFailed;
}

EJSONStatus VJSONSuper::IJSON_RemoveProperty(VJSONObject*, const VString&)
{
    _ThrowError(VE_JSON_READ_ONLY_OBJECT);
    return eJSONStatusFailed;
}

EJSONStatus VJSONSuper::IJSON_Clone(const VJSONObject*, VJSONCloner&, VJSONValue& out, VError& error) const
{
    // There is no state to carry over, so a clone is simply another new object and the cloner is
    // not consulted.
    VJSONObject* copy = CreateObject();
    out.SetObject(copy);
    copy->Release();
    error = VE_OK;
    return eJSONStatusDone;
}

EJSONStatus VJSONSuper::IJSON_GetDescription(const VJSONObject*, VString& out) const
{
    out.FromCString("<<Super>>");
    return eJSONStatusDone;
}

}  // namespace vemo

/*
 * Wraps a native function pointer as the implementation of a shared function object. Create builds
 * the full name, makes the object and sets its marks; after that the property callbacks answer for
 * the object and refuse changes. A call arrives at IJSON_CallAsFunction, which runs the pointer.
 * do_apply and do_call are native functions themselves: they take the function to run from the
 * this object of their context, build a second context with the new this and parameters, and carry
 * the result back.
 */
#include "toolbox/json/VJSONMemberFunction.h"

#include "toolbox/json/IJSONFunctionContext.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONFunctionContext.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONUser.h"

namespace vemo {

namespace {

const VString kDescription("_description");
const VString kFinalName("final");
const VString kHiddenName("__hidden");

VJSONObject* RootFunctionClass()
{
    // Without a class store the answer is null, and the object is then constructed with no
    // function class.
    VJSONClassStore* store = VJSONClassStore::GetProcessClassStore();
    return store != nullptr ? store->GetRootFunctionClass() : nullptr;
}

// The this of a call made through "apply" or "call".
void ThisFrom(const VJSONValue& value, VJSONObject*& object, VJSONArray*& array)
{
    object = value.GetObject();
    array = value.GetArray();
}

}  // namespace

VJSONMemberFunction::VJSONMemberFunction(JSONNativeFunction function, const VString& name, VJSONClass* ownerClass)
    : fFunction(function), fName(name), fOwnerClass(ownerClass)
{
}

VJSONObject* VJSONMemberFunction::Create(JSONNativeFunction function, const VString& name, VJSONClass* ownerClass,
                                         uint32 flags)
{
    // An owner class named "Array" and the name "push" give "Array.push"; the implementation keeps
    // this full name, not the short one.
    VString fullName(ownerClass->GetName());
    fullName.AppendUniChar(u'.');
    fullName.AppendString(name);
    auto* implementation = new VJSONMemberFunction(function, fullName, ownerClass);
    auto* object = new VJSONObject(RootFunctionClass(), implementation, true);
    implementation->Release();  // the object holds it
    if ((flags & (kFinal | kHidden)) != 0) {
        // The object is already shared, so a store passes its owner check only while the current
        // task uses its locker. SetOwnProperty writes straight to the table; SetProperty would be
        // refused by this implementation.
        VJSONUser user(object, false);
        if ((flags & kFinal) != 0)
            object->SetOwnProperty(kFinalName, VJSONValue::sTrue);
        if ((flags & kHidden) != 0)
            object->SetOwnProperty(kHiddenName, VJSONValue::sTrue);
    }
    return object;
}

EJSONStatus VJSONMemberFunction::IJSON_CallAsFunction(const VJSONObject* object, IJSONFunctionContext* context)
{
    // Not handled is how a missing pointer is reported; do_apply and do_call turn that status into
    // a "member not found" error.
    return fFunction != nullptr ? fFunction(object, context) : eJSONStatusNotHandled;
}

VJSONClass* VJSONMemberFunction::IJSON_GetFunctionClassOwner(const VJSONObject*) const
{
    return fOwnerClass;
}

EJSONStatus VJSONMemberFunction::IJSON_GetProperty(const VJSONObject*, const VString& name, VJSONValue& out,
                                                   VDBLanguageContext*) const
{
    // Other names go back to the object, which looks in its own table and then in its class, so
    // the "final" and "__hidden" marks can still be read.
    if (!name.EqualToStringRaw(kDescription))
        return eJSONStatusNotHandled;
    out.SetString(fName);
    return eJSONStatusDone;
}

EJSONStatus VJSONMemberFunction::IJSON_SetProperty(VJSONObject*, const VString&, const VJSONValue&, VDBLanguageContext*)
{
    _ThrowError(VE_JSON_READ_ONLY_PROPERTY);
    return eJSONStatusFailed;
}

EJSONStatus VJSONMemberFunction::IJSON_RemoveProperty(VJSONObject*, const VString&)
{
    _ThrowError(VE_JSON_READ_ONLY_PROPERTY);
    return eJSONStatusFailed;
}

bool VJSONMemberFunction::IJSON_Clear(VJSONObject*)
{
    return false;
}

bool VJSONMemberFunction::IJSON_IsEmpty(const VJSONObject*) const
{
    // Keeps VJSONObject::IsEmpty false even when the property table holds nothing.
    return false;
}

EJSONStatus VJSONMemberFunction::IJSON_Stringify(const VJSONObject* object, VJSONWriter&, VString& out,
                                                 VError& error) const
{
    IJSON_GetDescription(object, out);
    error = VE_OK;
    return eJSONStatusDone;
}

EJSONStatus VJSONMemberFunction::IJSON_CloneImpl(const VJSONObject*, VJSONCloner&, IJSONObject*& outImpl,
                                                 bool& outShared, VError& error) const
{
    // The name is already the full one, so the constructor is used and not Create, which would put
    // a class name in front again. The shared flag makes VJSONObject::Clone give the copy a locker
    // of its own.
    outImpl = new VJSONMemberFunction(fFunction, fName, nullptr);
    outShared = true;
    error = VE_OK;
    return eJSONStatusDone;
}

EJSONStatus VJSONMemberFunction::IJSON_GetPropertyNames(std::vector<VString>&) const
{
    return eJSONStatusNotHandled;
}

EJSONStatus VJSONMemberFunction::IJSON_GetDescription(const VJSONObject*, VString& out) const
{
    out.FromCString("<<Native Function: ");
    out.AppendString(fName);
    out.AppendCString(" >>");
    return eJSONStatusDone;
}

EJSONStatus VJSONMemberFunction::do_apply(const VJSONObject*, IJSONFunctionContext* context)
{
    // In f.apply(x, list) the function f is the this object of this call, while x and list are its
    // parameters 1 and 2.
    VJSONObject* function = context->GetThisObject();
    if (function == nullptr || function->GetImplementation() == nullptr) {
        _ThrowError(VE_JSON_MEMBER_NOT_FOUND);
        context->SetResult(VJSONValue(), 5);
        return eJSONStatusFailed;
    }
    const VJSONValue thisArgument = context->GetParam(1);
    const VJSONValue list = context->GetParam(2);
    std::vector<VJSONValue> parameters;
    // A second argument that is not an array leaves the parameters empty, and the call still goes
    // ahead.
    if (const VJSONArray* array = list.GetArray())
        array->GetValues(parameters);
    VJSONObject* thisObject = nullptr;
    VJSONArray* thisArray = nullptr;
    ThisFrom(thisArgument, thisObject, thisArray);
    VJSONFunctionContext call(thisObject, thisArray, &parameters, context->GetBaseContext(),
                              context->GetLanguageContext());
    const EJSONStatus status = function->GetImplementation()->IJSON_CallAsFunction(function, &call);
    VJSONValue result;
    call.GetResult(result);
    context->SetResult(result, call.GetResultLegacyValueKind());
    if (status == eJSONStatusNotHandled)
        _ThrowError(VE_JSON_MEMBER_NOT_FOUND);
    return status;
}

EJSONStatus VJSONMemberFunction::do_call(const VJSONObject*, IJSONFunctionContext* context)
{
    VJSONObject* function = context->GetThisObject();
    if (function == nullptr || function->GetImplementation() == nullptr) {
        _ThrowError(VE_JSON_MEMBER_NOT_FOUND);
        return eJSONStatusFailed;
    }
    std::vector<VJSONValue>* given = nullptr;
    if (const VError error = context->GetParametersAsJSONValues(&given); error != VE_OK)
        return static_cast<EJSONStatus>(error);
    EJSONStatus status;
    // The first value is the new this and the rest are the parameters: three given values make a
    // call with two. They are copied, so the caller's vector keeps its contents.
    if (given != nullptr && !given->empty()) {
        VJSONObject* thisObject = nullptr;
        VJSONArray* thisArray = nullptr;
        ThisFrom((*given)[0], thisObject, thisArray);
        std::vector<VJSONValue> parameters(given->begin() + 1, given->end());
        VJSONFunctionContext call(thisObject, thisArray, &parameters, context->GetBaseContext(),
                                  context->GetLanguageContext());
        status = function->GetImplementation()->IJSON_CallAsFunction(function, &call);
        VJSONValue result;
        call.GetResult(result);
        context->SetResult(result, call.GetResultLegacyValueKind());
    } else {
        // With nothing given there is neither a this object nor a this array, and the new context
        // is built over the caller's.
        VJSONFunctionContext call(nullptr, nullptr, context);
        status = function->GetImplementation()->IJSON_CallAsFunction(function, &call);
    }
    if (status == eJSONStatusNotHandled)
        _ThrowError(VE_JSON_MEMBER_NOT_FOUND);
    return status;
}

}  // namespace vemo

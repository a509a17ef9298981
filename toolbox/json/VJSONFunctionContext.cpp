/*
 * Reads a native function's parameters with type checks and carries its result. The typed readers
 * fetch one value through GetParam, and a wrong type goes to _Reject, which marks the parameters
 * invalid and throws. The reader still returns something, so the failure shows in the flag and the
 * error, not in the value. VJSONFunctionContext ends a request at its own vector and result, or
 * passes it up through its parents until one without a parent answers.
 */
#include "toolbox/json/VJSONFunctionContext.h"

#include <cmath>

#include "toolbox/json/IJSONObject.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONBlob.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

// ---------------------------------------------------------------------------
// IJSONFunctionContext

int32 IJSONFunctionContext::GetParameterList(void**, int*, void**, bool*)
{
    // The base answer is 1, with none of the arguments written.
    return 1;
}

IJSONFunctionContext::BlobParam IJSONFunctionContext::GetBlobParam(int32 index, bool optional) const
{
    const VJSONValue value = GetParam(index);
    // The bytes stay valid while the parameter holds the blob object.
    if (const VJSONBlob* blob = VJSONBlob::CastJSONObject(value.GetObject()))
        return BlobParam{true, blob->GetBytes(), blob->GetSize()};
    // An optional parameter that is no blob gives the empty result and leaves the parameters
    // valid.
    if (!optional)
        _Reject(VE_JSON_PARAM_NOT_OBJECT);
    return BlobParam{};
}

void IJSONFunctionContext::_Reject(VError error) const
{
    // Cleared even for VE_OK, which marks the parameters invalid without an error;
    // GetNumberOptParam does this for an undefined value.
    fParametersValid = false;
    if (error != VE_OK)
        _ThrowError(error);
}

double IJSONFunctionContext::GetNumberParam(int32 index) const
{
    const VJSONValue value = GetParam(index);
    if (!value.IsNumber())
        _Reject(VE_JSON_PARAM_NOT_NUMBER);
    return value.GetNumber();
}

int32 IJSONFunctionContext::GetLongParam(int32 index) const
{
    const VJSONValue value = GetParam(index);
    if (!value.IsNumber())
        _Reject(VE_JSON_PARAM_NOT_NUMBER);
    // Truncation comes before the range test: 3.9 gives 3, -3.9 gives -3, and 2147483647.5 becomes
    // 2147483647, which still fits. 3e9 is a number, so it gives 0 without being rejected.
    const double number = std::trunc(value.GetNumber());
    // Out of range and NaN read as 0 rather than an undefined conversion.
    if (!(number >= -2147483648.0 && number <= 2147483647.0))
        return 0;
    return static_cast<int32>(number);
}

bool IJSONFunctionContext::GetNumberOptParam(int32 index, double* out) const
{
    const VJSONValue value = GetParam(index);
    if (value.IsNumber()) {
        if (out != nullptr)
            *out = value.GetNumber();
        return true;
    }
    // On false, out keeps what the caller had put there.
    _Reject(value.IsUndefined() ? VE_OK : VE_JSON_PARAM_NOT_NUMBER);
    return false;
}

bool IJSONFunctionContext::GetBoolParam(int32 index) const
{
    const VJSONValue value = GetParam(index);
    if (!value.IsBool())
        _Reject(VE_JSON_PARAM_NOT_BOOL);
    return value.GetBool();
}

VString IJSONFunctionContext::GetStringParam(int32 index) const
{
    const VJSONValue value = GetParam(index);
    VString text;
    if (!value.IsString()) {
        _Reject(VE_JSON_PARAM_NOT_STRING);
        return text;
    }
    value.GetString(text);
    return text;
}

VRefPtr<VJSONObject> IJSONFunctionContext::GetObjectParam(int32 index) const
{
    const VJSONValue value = GetParam(index);
    if (!value.IsObject()) {
        _Reject(VE_JSON_PARAM_NOT_OBJECT);
        return {};
    }
    return VRefPtr<VJSONObject>(value.RetainObject());
}

VRefPtr<VJSONArray> IJSONFunctionContext::GetArrayParam(int32 index) const
{
    const VJSONValue value = GetParam(index);
    if (!value.IsArray()) {
        _Reject(VE_JSON_PARAM_NOT_OBJECT);
        return {};
    }
    return VRefPtr<VJSONArray>(value.RetainArray());
}

VJSONClass* IJSONFunctionContext::GetScopeClass() const
{
    const VJSONObject* function = GetScopeFunctionObject();
    // A VJSONFunctionContext without parent has no scope function, so it has no scope class
    // either.
    if (function == nullptr || function->GetImplementation() == nullptr)
        return nullptr;
    return function->GetImplementation()->IJSON_GetFunctionClassOwner(function);
}

// ---------------------------------------------------------------------------
// VJSONFunctionContext

VJSONFunctionContext::VJSONFunctionContext(VJSONObject* thisObject, VJSONArray* thisArray, IJSONFunctionContext* parent)
    : fThisObject(thisObject), fThisArray(thisArray), fBaseContext(parent->GetBaseContext()),
      fLanguageContext(parent->GetLanguageContext()), fParent(parent)
{
}

VJSONFunctionContext::VJSONFunctionContext(VJSONObject* thisObject, VJSONArray* thisArray,
                                           std::vector<VJSONValue>* parameters, void* baseContext,
                                           VDBLanguageContext* languageContext)
    : fThisObject(thisObject), fThisArray(thisArray), fParameters(parameters), fBaseContext(baseContext),
      fLanguageContext(languageContext)
{
}

void VJSONFunctionContext::SetResult(const VJSONValue& value, uint8 legacyValueKind)
{
    if (fParent != nullptr) {
        // The caller's kind is dropped and fResultKind here keeps its initial 5, so
        // GetResultLegacyValueKind of this context answers 5 whatever the parent holds.
        fParent->SetResult(value, 5);
        return;
    }
    fResult = value;
    fResultKind = legacyValueKind;
}

void VJSONFunctionContext::GetResult(VJSONValue& out) const
{
    if (fParent != nullptr)
        fParent->GetResult(out);
    else
        out = fResult;
}

// The vector itself is handed out, not a copy: changes to it are seen by GetParam. The pointer is
// null when the context was made without a vector.
VError VJSONFunctionContext::GetParametersAsJSONValues(std::vector<VJSONValue>** out) const
{
    if (fParent != nullptr)
        return fParent->GetParametersAsJSONValues(out);
    *out = fParameters;
    return VE_OK;
}

int32 VJSONFunctionContext::GetParameterList(void** list, int* count, void** extra, bool* flag)
{
    if (fParent != nullptr)
        return fParent->GetParameterList(list, count, extra, flag);
    return 1;
}

int32 VJSONFunctionContext::GetParamCount() const
{
    if (fParent != nullptr)
        return fParent->GetParamCount();
    return fParameters != nullptr ? static_cast<int32>(fParameters->size()) : 0;
}

VJSONValue VJSONFunctionContext::GetParam(int32 index) const
{
    if (fParent != nullptr)
        return fParent->GetParam(index);
    // Indexes start at 1: with two parameters, 1 and 2 read slots 0 and 1, while 0 and 3 give a
    // default value. GetParamCount answers 0 for a null vector, so this test also guards the
    // dereference below.
    if (index < 1 || index > GetParamCount())
        return VJSONValue();
    return VJSONValue((*fParameters)[static_cast<size_t>(index - 1)]);
}

VJSONObject* VJSONFunctionContext::GetScopeThisObject() const
{
    // Without a parent this is null even when fThisObject is set; the scope's object is not the
    // call's own.
    return fParent != nullptr ? fParent->GetScopeThisObject() : nullptr;
}

VJSONObject* VJSONFunctionContext::GetScopeFunctionObject() const
{
    return fParent != nullptr ? fParent->GetScopeFunctionObject() : nullptr;
}

}  // namespace vemo

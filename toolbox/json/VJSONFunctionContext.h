#pragma once
// The toolbox's own function context, made on the stack by the class model
// when it calls a function itself (apply, call, constructors, property
// initialisers). A context with a parent hands its parameters, its result
// and its scope to the parent.

#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/json/IJSONFunctionContext.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

class VJSONFunctionContext : public VObject, public IJSONFunctionContext {
public:
    // The parent must not be null: its base and language contexts are taken.
    VJSONFunctionContext(VJSONObject* thisObject, VJSONArray* thisArray, IJSONFunctionContext* parent);
    // Without parent; the parameter vector belongs to the caller.
    VJSONFunctionContext(VJSONObject* thisObject, VJSONArray* thisArray, std::vector<VJSONValue>* parameters,
                         void* baseContext, VDBLanguageContext* languageContext);
    ~VJSONFunctionContext() override = default;
    VJSONFunctionContext(const VJSONFunctionContext&) = delete;
    VJSONFunctionContext& operator=(const VJSONFunctionContext&) = delete;

    VJSONObject* GetThisObject() const override { return fThisObject; }
    VJSONArray* GetThisArray() const override { return fThisArray; }
    // With a parent: the parent's SetResult with the kind 5.
    void SetResult(const VJSONValue& value, uint8 legacyValueKind) override;
    void GetResult(VJSONValue& out) const override;
    uint8 GetResultLegacyValueKind() const override { return fResultKind; }
    bool GetResultIsExpected() const override { return fResultExpected; }
    VError GetParametersAsJSONValues(std::vector<VJSONValue>** out) const override;
    int32 GetParameterList(void** list, int* count, void** extra, bool* flag) override;
    void* GetBaseContext() const override { return fBaseContext; }
    VDBLanguageContext* GetLanguageContext() const override { return fLanguageContext; }
    int32 GetParamCount() const override;
    VJSONValue GetParam(int32 index) const override;
    VJSONObject* GetScopeThisObject() const override;
    VJSONObject* GetScopeFunctionObject() const override;

    void SetResultIsExpected(bool expected) noexcept { fResultExpected = expected; }

private:
    VJSONObject* fThisObject;  // not retained
    VJSONArray* fThisArray;    // not retained
    std::vector<VJSONValue>* fParameters = nullptr;
    VJSONValue fResult;
    uint8 fResultKind = 5;
    bool fResultExpected = true;
    void* fBaseContext = nullptr;
    VDBLanguageContext* fLanguageContext = nullptr;
    IJSONFunctionContext* fParent = nullptr;
};

}  // namespace vemo

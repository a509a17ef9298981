#pragma once
// A native function as a function object: the native implementation of a
// shared VJSONObject of the root class "Function", which can be called,
// applied ("apply") and called with a this argument ("call"), and which
// describes itself as "<<Native Function: Class.name >>". Function objects
// are read-only (OSRT -10702).

#include "toolbox/foundation/VObject.h"
#include "toolbox/json/VJSONClass.h"

namespace vemo {

class VJSONMemberFunction : public VObject, public IJSONObject {
public:
    static constexpr uint32 kFinal = 0x1;
    static constexpr uint32 kHidden = 0x2;

    // The function object named "<owner class>.<name>", with one reference;
    // the owner class must not be null. 0x1 marks it "final", 0x2 "__hidden".
    static VJSONObject* Create(JSONNativeFunction function, const VString& name, VJSONClass* ownerClass, uint32 flags);
    // The bare implementation, named as given.
    VJSONMemberFunction(JSONNativeFunction function, const VString& name, VJSONClass* ownerClass);

    static EJSONStatus do_apply(const VJSONObject* object, IJSONFunctionContext* context);
    static EJSONStatus do_call(const VJSONObject* object, IJSONFunctionContext* context);

    const VString& GetName() const noexcept { return fName; }

    EJSONStatus IJSON_GetProperty(const VJSONObject* object, const VString& name, VJSONValue& out,
                                  VDBLanguageContext* context) const override;
    EJSONStatus IJSON_SetProperty(VJSONObject* object, const VString& name, const VJSONValue& value,
                                  VDBLanguageContext* context) override;
    bool IJSON_Clear(VJSONObject* object) override;
    bool IJSON_IsEmpty(const VJSONObject* object) const override;
    EJSONStatus IJSON_RemoveProperty(VJSONObject* object, const VString& name) override;
    EJSONStatus IJSON_Stringify(const VJSONObject* object, VJSONWriter& writer, VString& out,
                                VError& error) const override;
    EJSONStatus IJSON_CloneImpl(const VJSONObject* object, VJSONCloner& cloner, IJSONObject*& outImpl, bool& outShared,
                                VError& error) const override;
    EJSONStatus IJSON_GetPropertyNames(std::vector<VString>& names) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* object, VString& out) const override;
    EJSONStatus IJSON_CallAsFunction(const VJSONObject* object, IJSONFunctionContext* context) override;
    VJSONClass* IJSON_GetFunctionClassOwner(const VJSONObject* object) const override;

private:
    ~VJSONMemberFunction() override = default;

    JSONNativeFunction fFunction;
    VString fName;
    VJSONClass* fOwnerClass;  // not held; null in a clone
};

}  // namespace vemo

#pragma once
// A callable object that finds its named member in the superclasses of the
// running method's class and calls it on the running method's this object.

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/IJSONObject.h"

namespace vemo {

class VJSONSuperMember : public VObject, public IJSONObject {
public:
    // A new unshared super-member object with one reference.
    static VJSONObject* CreateObject(const VString& name);
    explicit VJSONSuperMember(const VString& name) : fName(name) {}

    EJSONStatus IJSON_CallAsFunction(const VJSONObject* object, IJSONFunctionContext* context) override;
    EJSONStatus IJSON_SetProperty(VJSONObject* object, const VString& name, const VJSONValue& value,
                                  VDBLanguageContext* context) override;
    EJSONStatus IJSON_RemoveProperty(VJSONObject* object, const VString& name) override;
    EJSONStatus IJSON_Clone(const VJSONObject* object, VJSONCloner& cloner, VJSONValue& out,
                            VError& error) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* object, VString& out) const override;

private:
    ~VJSONSuperMember() override = default;

    VString fName;
};

}  // namespace vemo

#pragma once
// The object handed out for the keyword super inside a method: every
// property read on it gives a callable super member (VJSONSuperMember) of
// that name. It cannot be changed (OSRT -10705).

#include "toolbox/foundation/VObject.h"
#include "toolbox/json/IJSONObject.h"

namespace vemo {

class VJSONSuper : public VObject, public IJSONObject {
public:
    // A new unshared super object with one reference.
    static VJSONObject* CreateObject();

    EJSONStatus IJSON_GetProperty(const VJSONObject* object, const VString& name, VJSONValue& out,
                                  VDBLanguageContext* context) const override;
    EJSONStatus IJSON_SetProperty(VJSONObject* object, const VString& name, const VJSONValue& value,
                                  VDBLanguageContext* context) override;
    EJSONStatus IJSON_RemoveProperty(VJSONObject* object, const VString& name) override;
    EJSONStatus IJSON_Clone(const VJSONObject* object, VJSONCloner& cloner, VJSONValue& out,
                            VError& error) const override;
    EJSONStatus IJSON_GetDescription(const VJSONObject* object, VString& out) const override;

private:
    ~VJSONSuper() override = default;
};

}  // namespace vemo

#pragma once
// A mark that some work of the process is going on: while a token exists the
// process object counts as active (VProcess::HasSomeActivityTokens). Making
// one registers it with the process object; its end unregisters it.

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VActivityToken : public VObject, public IRefCountable {
public:
    explicit VActivityToken(const VString& name);
    VActivityToken(const VActivityToken&) = delete;
    VActivityToken& operator=(const VActivityToken&) = delete;

    const VString& GetName() const { return fName; }

protected:
    ~VActivityToken() override;

private:
    VString fName;
};

}  // namespace vemo

#pragma once
// Holds the use of a shared container's storage locker for its life:
//
//     VJSONUser user(object, false);  // waits while another task uses it
//     object->SetProperty(name, value);
//
// Without a locker (an unshared container, a scalar) the user is in use at
// once. With `tryOnly` the use is taken only if it is free now.

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VStorageLocker.h"

namespace vemo {

class VJSONArray;
class VJSONObject;
class VJSONValue;

class VJSONUser : public VObject {
public:
    VJSONUser(VRefPtr<VStorageLocker>&& locker, bool tryOnly);
    VJSONUser(const VJSONObject* object, bool tryOnly);
    VJSONUser(const VJSONArray* array, bool tryOnly);
    VJSONUser(const VJSONValue& value, bool tryOnly);
    ~VJSONUser() override;
    VJSONUser(const VJSONUser&) = delete;
    VJSONUser& operator=(const VJSONUser&) = delete;

    // Whether the use was obtained.
    bool IsInUse() const noexcept { return fInUse; }

private:
    void _Take(bool tryOnly);

    VRefPtr<VStorageLocker> fLocker;
    bool fInUse = false;
};

}  // namespace vemo

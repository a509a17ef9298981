/*
 * Finds the storage locker of a container and holds its use from construction to destruction. The
 * constructors differ only in where the locker comes from; each ends in _Take, which decides
 * between waiting and trying.
 */
#include "toolbox/json/VJSONUser.h"

#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

VJSONUser::VJSONUser(VRefPtr<VStorageLocker>&& locker, bool tryOnly) : fLocker(std::move(locker))
{
    _Take(tryOnly);
}

VJSONUser::VJSONUser(const VJSONObject* object, bool tryOnly)
{
    if (object != nullptr)
        fLocker = object->GetStorageLocker();
    _Take(tryOnly);
}

VJSONUser::VJSONUser(const VJSONArray* array, bool tryOnly)
{
    if (array != nullptr)
        fLocker = array->GetStorageLocker();
    _Take(tryOnly);
}

VJSONUser::VJSONUser(const VJSONValue& value, bool tryOnly)
{
    if (const VJSONObject* object = value.GetObject())
        fLocker = object->GetStorageLocker();
    else if (const VJSONArray* array = value.GetArray())
        fLocker = array->GetStorageLocker();
    _Take(tryOnly);
}

void VJSONUser::_Take(bool tryOnly)
{
    if (!fLocker)
        fInUse = true;
    else
        fInUse = tryOnly ? fLocker->TryToUse() : fLocker->Use();
}

VJSONUser::~VJSONUser()
{
    // fInUse is also true when there is no locker, so both are tested; EndUse must answer only a
    // use that was obtained.
    if (fInUse && fLocker)
        fLocker->EndUse();
}

}  // namespace vemo

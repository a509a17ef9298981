/*
 * Deep-copies JSON objects and arrays while keeping their sharing: a map from source to copy
 * answers for a container met again, and a pending list stands in for recursion over members.
 * CloneValue leads to _Clone, which lets the source build its new container inside the map entry.
 * Members handed back through CopyMembers are queued, and the outermost such call works the list
 * until it is empty or a copy fails.
 */
#include "toolbox/json/VJSONCloner.h"

#include <new>
#include <utility>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONUser.h"
#include "toolbox/json/VStorageLocker.h"

namespace vemo {

VJSONCloner::~VJSONCloner()
{
    // The recorded copies go first, so the locker outlasts the map's hold on containers that may
    // stand under it.
    fCopies.clear();
    if (fLocker != nullptr)
        fLocker->Release();
}

VError VJSONCloner::CloneValue(VJSONValue& value)
{
    if (const VJSONObject* object = value.GetObject()) {
        // The copy is built aside because value may hold the only reference to the source. After a
        // failure value receives whatever was built, which is undefined if the record could not be
        // made.
        VJSONValue copy;
        const VError error = CloneObject(object, copy);
        value = std::move(copy);
        return error;
    }
    if (const VJSONArray* array = value.GetArray()) {
        VJSONValue copy;
        const VError error = CloneArray(array, copy);
        value = std::move(copy);
        return error;
    }
    return VE_OK;  // scalars stay; text buffers are shared
}

template <class T>
VError VJSONCloner::_Clone(const T* source, VJSONValue& out)
{
    if (source == nullptr) {
        out.SetUndefined();
        return VE_OK;
    }
    if (const VJSONValue* copy = FindCopy(source)) {
        out = *copy;
        return VE_OK;
    }
    VJSONValue* entry = nullptr;
    try {
        // Map nodes do not move, so this pointer stays good while Clone adds entries for nested
        // containers. An entry left undefined by an earlier failure is found and used again.
        entry = &fCopies.emplace(source, VJSONValue()).first->second;
    } catch (const std::bad_alloc&) {
        out.SetUndefined();
        _ThrowError(VE_MEMORY_FULL);
        return VE_MEMORY_FULL;
    }
    // The entry receives the new container before its members are copied,
    // so a loop back to the source finds the copy being built.
    const VError error = source->Clone(*entry, *this);
    out = *entry;
    return error;
}

VError VJSONCloner::CloneObject(const VJSONObject* source, VJSONValue& out)
{
    return _Clone(source, out);
}

VError VJSONCloner::CloneArray(const VJSONArray* source, VJSONValue& out)
{
    return _Clone(source, out);
}

VError VJSONCloner::CopyMembers(const VJSONObject* source, VJSONObject* copy)
{
    return _CopyMembers(VJSONValue(const_cast<VJSONObject*>(source)), VJSONValue(copy));
}

VError VJSONCloner::CopyMembers(const VJSONArray* source, VJSONArray* copy)
{
    return _CopyMembers(VJSONValue(const_cast<VJSONArray*>(source)), VJSONValue(copy));
}

VError VJSONCloner::_CopyMembers(VJSONValue source, VJSONValue copy)
{
    try {
        fPending.push_back(PendingCopy{std::move(source), std::move(copy)});
    } catch (const std::bad_alloc&) {
        _ThrowError(VE_MEMORY_FULL);
        return VE_MEMORY_FULL;
    }
    if (fCopying)
        return VE_OK;
    // The members of a container hand their own containers' members back
    // here, to be copied after them: the pending list, not the stack, grows
    // with the depth.
    fCopying = true;
    VError error = VE_OK;
    while (!fPending.empty() && error == VE_OK) {
        // Moved out and popped first, since the copy below can push onto the same vector. If a and
        // then b were queued, b and what it queues are done before a.
        const PendingCopy next = std::move(fPending.back());
        fPending.pop_back();
        if (const VJSONObject* object = next.fSource.GetObject()) {
            VJSONUser user(next.fCopy.GetObject(), false);  // the copy may be shared (mode 2)
            error = object->CloneProperties(*this, next.fCopy.GetObject());
        } else if (const VJSONArray* array = next.fSource.GetArray()) {
            error = array->_CloneElements(*this, next.fCopy.GetArray());
        }
    }
    fPending.clear();
    fCopying = false;
    return error;
}

const VJSONValue* VJSONCloner::FindCopy(const void* source) const
{
    const auto found = fCopies.find(source);
    // An undefined entry is a copy not begun or failed, and counts as none.
    return found != fCopies.end() && !found->second.IsUndefined() ? &found->second : nullptr;
}

void VJSONCloner::AddCopy(const void* source, const VJSONValue& copy)
{
    auto [position, added] = fCopies.emplace(source, copy);
    // An existing copy wins; only the empty entry that _Clone makes in advance is filled.
    if (!added && position->second.IsUndefined())
        position->second = copy;
}

VStorageLocker* VJSONCloner::GetStorageLockerAndAssignIfNecessary()
{
    if (fLocker == nullptr)
        fLocker = new VStorageLocker();
    if (fLocker->IsProvisional())
        fLocker->Adopt();
    return fLocker;
}

void VJSONCloner::SetStorageLocker(VStorageLocker* locker)
{
    if (locker == fLocker)
        return;
    if (locker != nullptr)
        locker->Retain();
    if (VStorageLocker* old = std::exchange(fLocker, locker))
        old->Release();
}

}  // namespace vemo

/*
 * Hands the use of a locker to one task at a time and decides whether one container may be stored
 * in another. A use is an owner task and a nesting count, both kept under the critical section;
 * tasks refused in Use enter a waiting set that EndUse wakes. Assign passes a store, refuses it
 * with an error, or joins both sides by changing one container's locker. Each successful Use or
 * TryToUse needs its own EndUse.
 */
#include "toolbox/json/VStorageLocker.h"

#include <utility>

#include "toolbox/json/IJSONObject.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONGraph.h"
#include "toolbox/json/VJSONLocks.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

std::atomic<int32> VStorageLocker::sNextID{1};

VStorageLocker::VStorageLocker() : fID(sNextID.fetch_add(1, std::memory_order_relaxed)) {}

bool VStorageLocker::_TakeIfFree(int32 task)
{
    // Owner 0 means free. If task 5 takes the use twice the count is 2, and task 6 is refused
    // until task 5 has ended both.
    if (fOwner != 0 && fOwner != task)
        return false;
    ++fUseCount;
    fOwner = task;
    return true;
}

bool VStorageLocker::Use()
{
    VTask* task = VTask::GetCurrent();
    const int32 id = VTask::GetCurrentID();
    for (;;) {
        fSection.Lock();
        if (_TakeIfFree(id)) {
            fSection.Unlock();
            return true;
        }
        if (task == nullptr) {
            // Not a toolbox task: nothing can wake it, so it cannot wait.
            fSection.Unlock();
            return false;
        }
        // Entered before the section is released, so an EndUse that runs right after the unlock
        // already finds this task to wake.
        fWaiting.insert(task);
        fSection.Unlock();
        // Comes back when woken by EndUse, after a second without message,
        // or when the task is dying.
        VTask::WaitAndExecuteMessages();
        // Waking grants nothing: the loop competes for the use again. The task leaves the set
        // before the dying test, so no pointer to a task that gives up stays behind.
        fSection.Lock();
        fWaiting.erase(task);
        fSection.Unlock();
        if (task->GetState() >= TS_DYING)
            return false;
    }
}

bool VStorageLocker::TryToUse()
{
    if (!fSection.TryToLock())
        return false;
    const bool taken = _TakeIfFree(VTask::GetCurrentID());
    fSection.Unlock();
    return taken;
}

void VStorageLocker::EndUse()
{
    fSection.Lock();
    if (fOwner != 0 && fOwner == VTask::GetCurrentID()) {
        if (--fUseCount <= 0) {
            fUseCount = 0;
            fOwner = 0;
            // All waiting tasks are woken; the first to get the section takes the use, the others
            // enter the set again.
            for (VTask* waiting : fWaiting)
                waiting->SetMessageQueueEvent();
        }
    }
    fSection.Unlock();
}

bool VStorageLocker::IsUsedByCurrentTask()
{
    fSection.Lock();
    const bool owned = fUseCount > 0 && fOwner == VTask::GetCurrentID();
    fSection.Unlock();
    return owned;
}

int32 VStorageLocker::GetOwnerTask()
{
    fSection.Lock();
    const int32 owner = fOwner;
    fSection.Unlock();
    return owner;
}

int32 VStorageLocker::GetUseCount()
{
    fSection.Lock();
    const int32 count = fUseCount;
    fSection.Unlock();
    return count;
}

namespace {

void SetLocker(const VStorageLocker::Container& container, VStorageLocker* locker)
{
    if (VJSONObject* const* object = std::get_if<VJSONObject*>(&container))
        (*object)->_SetStorageLocker(locker);
    else
        std::get<VJSONArray*>(container)->_SetStorageLocker(locker);
}

}  // namespace

bool VStorageLocker::Assign(const Container& container, VStorageLocker* containerLocker, const Container& value,
                            VStorageLocker* valueLocker)
{
    if (containerLocker == nullptr)
        return true;  // an unshared container has no rule
    const bool valueIsObject = std::holds_alternative<VJSONObject*>(value);
    // Tested ahead of the root case, so even a root container refuses an array without locker, or
    // an object whose implementation does not answer true with the flag false.
    if (valueLocker == nullptr) {
        if (valueIsObject) {
            const VJSONObject* object = std::get<VJSONObject*>(value);
            bool flag = false;
            if (object->GetImplementation() != nullptr && object->GetImplementation()->IJSON_IsSharable(object, flag) &&
                !flag)
                return true;
        }
        _ThrowError(VE_JSON_UNSHARED_INTO_SHARED);
        return false;
    }
    if (containerLocker->IsRoot())
        return true;
    if (valueLocker->IsProvisional()) {
        // Another task may hold the use of the value's present locker; changing the locker then
        // would leave that use guarding nothing for this value.
        const int32 owner = valueLocker->GetOwnerTask();
        if (owner != 0 && owner != VTask::GetCurrentID()) {
            _ThrowError(VE_JSON_LOCKER_IN_USE);
            return false;
        }
        // The value gives way even when both are provisional: with container locker 3 and value
        // locker 7, 3 is adopted and the value moves to it.
        containerLocker->Adopt();
        if (valueLocker != containerLocker)
            SetLocker(value, containerLocker);
        return true;
    }
    // The value's locker is already adopted here, so the container is the side that gives way.
    if (containerLocker->IsProvisional()) {
        SetLocker(container, valueLocker);
        return true;
    }
    if (containerLocker == valueLocker)
        return true;
    _ThrowError(valueIsObject ? VE_JSON_OBJECT_OF_OTHER_LOCKER : VE_JSON_ARRAY_OF_OTHER_LOCKER);
    return false;
}

bool VStorageLocker::Assign(const Container& container, VStorageLocker* containerLocker, const VJSONValue& value)
{
    if (VJSONObject* object = value.GetObject())
        return Assign(container, containerLocker, Container(object), object->_GetStorageLocker());
    if (VJSONArray* array = value.GetArray())
        return Assign(container, containerLocker, Container(array), array->_GetStorageLocker());
    return true;
}

int32 VStorageLocker::SharedIDOf(VStorageLocker* slot)
{
    if (slot == nullptr)
        return 0;
    VJSONReadLock lock(slot);
    const int32 id = slot->GetID();
    // A provisional locker with ID 7 gives -7, and 7 once adopted, unless it is root.
    return slot->IsRoot() || slot->IsProvisional() ? -id : id;
}

VRefPtr<VStorageLocker> VStorageLocker::RetainFromSlot(VStorageLocker* slot)
{
    VRefPtr<VStorageLocker> locker;
    if (slot == nullptr)
        return locker;
    StGraphLocker lock(true);
    locker.Set(slot);
    return locker;
}

void VStorageLocker::ReplaceInSlot(VStorageLocker*& slot, VStorageLocker* locker, VJSONGraph* graph)
{
    if (locker == slot)
        return;
    if (locker != nullptr) {
        // The new locker is retained before the old one is released, and the slot already holds it
        // when that release runs.
        locker->Retain();
        if (graph != nullptr)
            graph->MakeShared();
    }
    if (VStorageLocker* old = std::exchange(slot, locker))
        old->Release();
}

}  // namespace vemo

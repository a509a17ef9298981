#pragma once
// The link between a message target and its task. It outlives its target as
// long as messages hold it; a message whose context has no target, no task
// or is disabled is not delivered.

#include <atomic>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class IMessageable;
class VTask;

class VMessagingContext : public VObject, public IRefCountable {
public:
    VMessagingContext(IMessageable* target, int32 taskID) : fTarget(target), fTaskID(taskID) {}

    IMessageable* GetTarget() const { return fTarget.load(std::memory_order_acquire); }
    // The task's ID while there is a target, else 0.
    int32 GetMessagingTask() const { return GetTarget() != nullptr ? fTaskID.load(std::memory_order_acquire) : 0; }
    void SetMessagingTask(int32 taskID) { fTaskID.store(taskID, std::memory_order_release); }
    bool IsEnabled() const { return fEnabled.load(std::memory_order_acquire); }
    void SetEnabled(bool enabled) { fEnabled.store(enabled, std::memory_order_release); }
    void ClearTarget() { fTarget.store(nullptr, std::memory_order_release); }

    // Enabled, with a target and a task that is registered and not dead:
    // that task, retained; else null.
    VTask* RetainValidTask() const;

private:
    std::atomic<IMessageable*> fTarget;
    std::atomic<int32> fTaskID;
    std::atomic<bool> fEnabled{true};
};

}  // namespace vemo

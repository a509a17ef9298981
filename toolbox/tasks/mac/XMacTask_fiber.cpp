/*
 * Runs a task on a fiber. Run makes the fiber, whose body is _Entry, and lets it start; _Entry
 * runs the task, marks it dead and wakes its owner's fiber. Sleep and Freeze wait on fWakeCounter,
 * which WakeUp raises.
 */
#include "toolbox/tasks/mac/XMacTask_fiber.h"

#include <atomic>

#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/tasks/mac/XMacFiber.h"

namespace vemo {

bool XMacTask_fiber::Run()
{
    XMacFiber* fiber = XMacFiber::Create(fTask->GetStackSize(), [this] { _Entry(); });
    if (fiber == nullptr)
        return false;
    VTask* current = VTask::GetCurrent();
    XMacTask* currentPlatform = current != nullptr ? current->GetPlatformTask() : nullptr;
    // A fiber started from another fiber takes over that one's owner: if main task M starts A and
    // A starts B, both belong to M.
    if (currentPlatform != nullptr && currentPlatform->GetFiberOwner() != nullptr)
        fFiberOwner = currentPlatform->GetFiberOwner();
    else
        fFiberOwner = current;
    // Set before the switch, since the new fiber may run, and even end, before YieldTo returns.
    fFiber = fiber;
    if (currentPlatform != nullptr && currentPlatform->GetFiber() != nullptr)
        currentPlatform->GetFiber()->YieldTo(fiber);
    else
        fiber->WakeUp();  // a caller that is no fiber lets it run beside it
    return true;
}

void XMacTask_fiber::_Entry()
{
    char top = 0;
    _RecordCurrentThread(&top);
    VTaskMgr::Get()->GetPlatformManager().SetCurrentTask(fTask);
    // Copied before the task runs, so that nothing after _Run reads this object, which may be
    // released once the task is dead.
    VTask* owner = fFiberOwner;
    VTask* task = fTask;
    _Run();
    VTaskMgr::Get()->GetPlatformManager().SetCurrentTask(nullptr);
    task->_SetStateDead();
    if (owner != nullptr && owner->GetPlatformTask() != nullptr && owner->GetPlatformTask()->GetFiber() != nullptr)
        owner->GetPlatformTask()->GetFiber()->WakeUp();
}

void XMacTask_fiber::Sleep(int32 milliseconds)
{
    // A WakeUp moves the counter away from this value, say from 4 to 5, which is what the wait
    // looks for.
    const int seen = std::atomic_ref<int>(fWakeCounter).load(std::memory_order_acquire);
    VTaskMgr::Get()->CurrentFiberWaitFlagWithTimeout(&fWakeCounter, seen, milliseconds);
}

void XMacTask_fiber::WakeUp()
{
    std::atomic_ref<int>(fWakeCounter).fetch_add(1, std::memory_order_acq_rel);
    VTaskMgr::YieldNow();
}

void XMacTask_fiber::Freeze()
{
    const int seen = std::atomic_ref<int>(fWakeCounter).load(std::memory_order_acquire);
    VTaskMgr::Get()->CurrentFiberWaitFlag(&fWakeCounter, seen);
}

}  // namespace vemo

/*
 * Makes the platform object for a task by its style and answers questions about the calling
 * thread. CreateMain adopts that thread, while Create makes a thread task or a fiber task. The
 * stack query and YieldToFiber both start from the current task, which is kept in a thread-local
 * slot.
 */
#include "toolbox/tasks/mac/XMacTaskMgr.h"

#include <string>

#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/tasks/mac/XMacFiber.h"
#include "toolbox/tasks/mac/XMacTask_fiber.h"
#include "toolbox/tasks/mac/XMacTask_preemptive.h"

namespace vemo {

XMacTaskMgr::XMacTaskMgr() = default;

XMacTaskMgr::~XMacTaskMgr() = default;

XMacTask* XMacTaskMgr::CreateMain(VTask* task)
{
    auto* made = new XMacTask_preemptive(task, true);
    SetCurrentTask(task);
    return made;
}

XMacTask* XMacTaskMgr::Create(VTask* task, ETaskStyle style)
{
    if (style == eTaskStylePreemptive)
        return XMacTask_preemptive::Create(task);
    if (style == eTaskStyleFiber && VTaskMgr::Get()->AreFibersEnabled())
        return new XMacTask_fiber(task);
    return nullptr;
}

void XMacTaskMgr::SetCurrentThreadName(const VString& name, int32 id) const
{
    const std::string text = to_string(name) + " (id = " + std::to_string(id) + ")";
    platform::SetCurrentThreadName(text.c_str());
}

uint64 XMacTaskMgr::ComputeMainTaskStackSize()
{
    return platform::CurrentThreadStackSize();
}

uint64 XMacTaskMgr::GetCurrentFreeStackSize() const
{
    // A thread without a task, or a task that has no platform half, falls back to the static
    // answer.
    if (const VTask* task = GetCurrentTask(); task != nullptr && task->GetPlatformTask() != nullptr)
        return task->GetPlatformTask()->GetCurrentFreeStackSize();
    return GetCurrentFreeStackSizeStatic();
}

uint64 XMacTaskMgr::GetCurrentFreeStackSizeStatic()
{
    return platform::StackLimit();
}

int32 XMacTaskMgr::_CacheCurrentForeignTaskID()
{
    // Cached per thread, so later GetCurrentForeignTaskID calls skip the lookup.
    tForeignTaskID = platform::CurrentThreadID();
    return tForeignTaskID;
}

void XMacTaskMgr::YieldToFiber(VTask* task)
{
    const VTask* current = GetCurrentTask();
    if (task == nullptr || current == nullptr || current->GetPlatformTask() == nullptr ||
        task->GetPlatformTask() == nullptr)
        return;
    XMacTask* mine = current->GetPlatformTask();
    XMacTask* theirs = task->GetPlatformTask();
    // Any other pair is ignored without an error: a hand-over needs both tasks to have a fiber and
    // to share an owner, as two tasks started from the same one do.
    if (mine->GetFiberOwner() == theirs->GetFiberOwner() && mine->GetFiber() != nullptr &&
        theirs->GetFiber() != nullptr)
        mine->GetFiber()->YieldTo(theirs->GetFiber());
}

}  // namespace vemo

#pragma once
// The platform half of the task manager: the two thread-specific keys (the
// thread's task, and the cached ID of a thread that is no task) and the
// making of platform tasks.

#include "platform/Threads.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VString;
class VTask;
class XMacTask;
enum ETaskStyle : int32;

class XMacTaskMgr {
public:
    XMacTaskMgr();
    virtual ~XMacTaskMgr();
    XMacTaskMgr(const XMacTaskMgr&) = delete;
    XMacTaskMgr& operator=(const XMacTaskMgr&) = delete;

    // Adopts the calling thread for the main task and makes the task its
    // current task.
    XMacTask* CreateMain(VTask* task);
    // A preemptive task's thread is made at once and waits for Run; a fiber
    // task only when fibers are enabled. Null when the style cannot be served.
    XMacTask* Create(VTask* task, ETaskStyle style);

    VTask* GetCurrentTask() const { return static_cast<VTask*>(platform::GetThreadValue(fTaskKey)); }
    void SetCurrentTask(VTask* task) const { platform::SetThreadValue(fTaskKey, task); }

    // Names the calling thread "<name> (id = <id>)".
    void SetCurrentThreadName(const VString& name, int32 id) const;

    static uint64 ComputeMainTaskStackSize();
    uint64 GetCurrentFreeStackSize() const;
    static uint64 GetCurrentFreeStackSizeStatic();
    // The kernel ID of the calling thread, cached in the foreign-ID key.
    int32 GetCurrentForeignTaskID() const;

    // The current fiber hands over to the task's fiber when both were started
    // from the same fiber.
    void YieldToFiber(VTask* task);

private:
    platform::ThreadKey fTaskKey = 0;
    platform::ThreadKey fForeignIDKey = 0;
};

}  // namespace vemo

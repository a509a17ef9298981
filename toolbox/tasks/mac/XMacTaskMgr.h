#pragma once
// The platform half of the task manager: the two thread-local slots (the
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

    // Every lock asks for the current task's ID, so the slot is read in line:
    // one load from the thread's block.
    VTask* GetCurrentTask() const { return tCurrentTask; }
    void SetCurrentTask(VTask* task) const { tCurrentTask = task; }

    // Names the calling thread "<name> (id = <id>)".
    void SetCurrentThreadName(const VString& name, int32 id) const;

    static uint64 ComputeMainTaskStackSize();
    uint64 GetCurrentFreeStackSize() const;
    static uint64 GetCurrentFreeStackSizeStatic();
    // The kernel ID of the calling thread, cached in the foreign-ID slot.
    int32 GetCurrentForeignTaskID() const
    {
        const int32 cached = tForeignTaskID;
        return cached != 0 ? cached : _CacheCurrentForeignTaskID();
    }

    // The current fiber hands over to the task's fiber when both were started
    // from the same fiber.
    void YieldToFiber(VTask* task);

private:
    static int32 _CacheCurrentForeignTaskID();

    // Initial-exec: the slots sit in the thread's static block, so a read
    // needs no call even in position-independent code. Null and 0 on a new
    // thread.
    [[gnu::tls_model("initial-exec")]] static inline constinit thread_local VTask* tCurrentTask = nullptr;
    // Kernel thread IDs are positive: 0 means not looked up yet.
    [[gnu::tls_model("initial-exec")]] static inline constinit thread_local int32 tForeignTaskID = 0;
};

}  // namespace vemo

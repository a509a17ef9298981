#pragma once
// The task manager: the registry of toolbox tasks and their IDs.
//
// This is the part the foundation needs now: task IDs, the running-task count,
// yielding and the fiber hooks of the locks. The calling thread of Init becomes
// the main task; every other thread is a thread without a task, which gets an
// ID of its own on its first call. No fiber tasks exist, so the fiber hooks
// return at once.

#include <atomic>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VTaskMgr {
public:
    // The process task manager.
    static VTaskMgr* Get();

    // True while the task manager runs.
    static std::atomic<bool> sInstanceInited;

    // Starts the task manager with the calling thread as the main task, then
    // reads the spin-lock settings while the main task is the only task.
    void Init();
    void DeInit();

    // The calling task's ID: 0 before the task manager runs; for a thread
    // without a task, an ID made for that thread on its first call.
    int32 GetCurrentTaskID() const;
    // With false, the tasks that are running or dying; with true, the tasks in
    // a state below dying.
    int32 GetTaskCount(bool belowDying) const;
    // Whether the calling thread runs a cooperative fiber task.
    bool IsCurrentTaskFiber() const;
    // Whether the calling thread runs a toolbox task.
    bool CurrentThreadHasTask() const;

    // A fiber task yields through the fiber scheduler; any other thread yields
    // the processor.
    static void YieldNow();
    // Suspends the calling fiber until *flag may differ from value (at the
    // latest when the time has passed); callers test again in a loop.
    void CurrentFiberWaitFlag(int* flag, int value);
    void CurrentFiberWaitFlagWithTimeout(int* flag, int value, int milliseconds);
    // Wakes the fiber scheduler's system-event polling.
    void WakeUpSystemEventPolling();

private:
    VTaskMgr() = default;
};

}  // namespace vemo

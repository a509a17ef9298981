#pragma once
// The fiber scheduler: decides which fiber runs, how a fiber waits for a flag
// and how system events are polled while fibers wait. The task manager holds
// one; the toolbox carries only the scheduler that does nothing
// (VScheduler_void), and a host that runs real fibers installs its own.

#include "toolbox/foundation/IRefCountable.h"

namespace vemo {

class VTask;

class IFiberScheduler : public IRefCountable {
public:
    // Lets other fibers run if the scheduler wants to.
    virtual void Yield() = 0;
    // Lets other fibers run now.
    virtual void YieldNow() = 0;
    // Suspends the current fiber while *flag still holds value.
    virtual void WaitFlag(int* flag, int value) = 0;
    // The same, at most that many milliseconds.
    virtual void WaitFlagWithTimeout(int* flag, int value, int milliseconds) = 0;
    virtual void SetSystemEventPolling(bool polling) = 0;
    virtual bool WithSystemEventPolling() const = 0;
    virtual void PollAndExecuteUpdateEvent() = 0;
    virtual void SetDirectUpdate(bool direct) = 0;
    // Ends a wait in which the scheduler polls system events.
    virtual void WakeUpSystemEventPolling() = 0;
    virtual void RequiresSystemEventPolling() = 0;
    // Takes over the start of a fiber task; clearing *notHandled tells the
    // task that the scheduler handled it, and the result is Run's.
    virtual bool RunFiber(VTask* task, bool* notHandled) = 0;
    virtual void SetSystemCallCFRunloop(bool call) = 0;
    // Brackets a message wait: true before, false after.
    virtual void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool allowed) = 0;
};

}  // namespace vemo

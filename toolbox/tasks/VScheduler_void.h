#pragma once
// The fiber scheduler that does nothing: waits return at once and fiber
// tasks start through the platform task.

#include "toolbox/foundation/VObject.h"
#include "toolbox/tasks/IFiberScheduler.h"

namespace vemo {

class VScheduler_void : public VObject, public IFiberScheduler {
public:
    void Yield() override {}
    void YieldNow() override {}
    void WaitFlag(int* /*flag*/, int /*value*/) override {}
    void WaitFlagWithTimeout(int* /*flag*/, int /*value*/, int /*milliseconds*/) override {}
    void SetSystemEventPolling(bool /*polling*/) override {}
    bool WithSystemEventPolling() const override { return true; }
    void PollAndExecuteUpdateEvent() override {}
    void SetDirectUpdate(bool /*direct*/) override {}
    void WakeUpSystemEventPolling() override {}
    void RequiresSystemEventPolling() override {}
    bool RunFiber(VTask* /*task*/, bool* /*notHandled*/) override { return false; }
    void SetSystemCallCFRunloop(bool /*call*/) override {}
    void SetDirectUpdateAllowedEvenIfWaitingForFlag(bool /*allowed*/) override {}
};

}  // namespace vemo

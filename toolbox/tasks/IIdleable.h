#pragma once
// An object called at idle time on a task.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VTask;

class IIdleable {
public:
    IIdleable() = default;
    virtual ~IIdleable();
    IIdleable(const IIdleable&) = delete;
    IIdleable& operator=(const IIdleable&) = delete;

    virtual void DoIdle() {}

    // Idles on the task (not null), or on the current task.
    void StartIdling(VTask* task);
    void StartIdling();
    void StopIdling();
    // Calls DoIdle while idling.
    void Idle();
    bool IsIdling() const { return fIdling; }

private:
    VTask* fTask = nullptr;  // one reference
    bool fIdling = false;
};

}  // namespace vemo

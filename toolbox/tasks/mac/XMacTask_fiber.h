#pragma once
// A task on a fiber: it runs only while the fiber it was started from lets
// it, and returns control to that fiber when it ends.

#include "toolbox/tasks/mac/XMacTask.h"

namespace vemo {

class XMacTask_fiber : public XMacTask {
public:
    explicit XMacTask_fiber(VTask* task) : XMacTask(task) {}

    bool Run() override;
    void WakeUp() override;
    void Freeze() override;
    void Sleep(int32 milliseconds) override;
    bool CheckSystemMessages() override { return false; }
    // 0: fibers get IDs of their own.
    int32 GetValueForVTaskID() const override { return 0; }

private:
    void _Entry();

    int fWakeCounter = 0;
};

}  // namespace vemo

#pragma once
// A task on a thread of its own. The thread is made with the task and waits
// on the task's semaphore until Run; the same semaphore then serves Sleep
// and WakeUp.

#include <atomic>

#include "toolbox/tasks/mac/XMacTask.h"

namespace vemo {

class XMacTask_preemptive : public XMacTask {
public:
    // Adopts the calling thread (the main task).
    XMacTask_preemptive(VTask* task, bool adopted);
    explicit XMacTask_preemptive(VTask* task) : XMacTask(task) {}
    ~XMacTask_preemptive() override;

    // A task with its thread made, or null (an error pushed).
    static XMacTask_preemptive* Create(VTask* task);

    bool Run() override;
    void WakeUp() override;
    void Freeze() override;
    void Sleep(int32 milliseconds) override;
    bool CheckSystemMessages() override { return false; }
    int32 GetValueForVTaskID() const override { return fThreadID; }

private:
    bool _CreateThread();
    static void _ThreadProc(void* task);

    platform::Semaphore* fSemaphore = nullptr;
    bool fHasThread = false;
    std::atomic<int32> fPublishedID{0};  // the new thread's ID, for its creator
};

}  // namespace vemo

#pragma once
// The platform task: binds a toolbox task to its thread or fiber.

#include "platform/Threads.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VTask;
class XMacFiber;
class XMacTaskMgr;

class XMacTask : public VObject {
public:
    explicit XMacTask(VTask* task) : fTask(task) {}
    ~XMacTask() override;
    XMacTask(const XMacTask&) = delete;
    XMacTask& operator=(const XMacTask&) = delete;

    virtual bool Run() = 0;
    virtual void WakeUp() = 0;
    virtual void Freeze() = 0;
    virtual void Sleep(int32 milliseconds) = 0;
    virtual bool CheckSystemMessages() = 0;
    virtual int32 GetValueForVTaskID() const { return 0; }
    virtual bool GetCPUUsage(double& usage) const;
    virtual bool GetCPUTimes(double& systemSeconds, double& userSeconds) const;

    static XMacTaskMgr* GetManager();
    // What is left of the task's stack below the caller.
    uint64 GetCurrentFreeStackSize() const;

    platform::ThreadHandle GetThread() const { return fThread; }
    int32 GetThreadID() const { return fThreadID; }
    XMacFiber* GetFiber() const { return fFiber; }
    VTask* GetFiberOwner() const { return fFiberOwner; }
    VTask* GetTask() const { return fTask; }

protected:
    // Records the calling thread as this task's: handle, kernel ID and stack
    // top.
    void _RecordCurrentThread(void* stackTop);
    void _Run();

    platform::ThreadHandle fThread = 0;
    int32 fThreadID = 0;  // written once, before the thread is handed over
    VTask* fTask;
    XMacFiber* fFiber = nullptr;  // owned
    VTask* fFiberOwner = nullptr;
    uint64 fStackSize = 0;
    char* fStackTop = nullptr;
    bool fAdopted = false;
};

}  // namespace vemo

/*
 * Holds what thread and fiber tasks share: recording the thread and stack they run on, and the
 * stack and CPU figures worked out from that record.
 */
#include "toolbox/tasks/mac/XMacTask.h"

#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/tasks/mac/XMacFiber.h"

namespace vemo {

XMacTask::~XMacTask()
{
    delete fFiber;
}

XMacTaskMgr* XMacTask::GetManager()
{
    return &VTaskMgr::Get()->GetPlatformManager();
}

void XMacTask::_RecordCurrentThread(void* stackTop)
{
    fThread = platform::CurrentThread();
    fThreadID = platform::CurrentThreadID();
    fStackTop = static_cast<char*>(stackTop);
    fStackSize = fTask->GetStackSize();
}

void XMacTask::_Run()
{
    fTask->_Run();
}

uint64 XMacTask::GetCurrentFreeStackSize() const
{
    char here = 0;
    if (fStackTop == nullptr)
        return XMacTaskMgr::GetCurrentFreeStackSizeStatic();
    // The stack grows downwards, so the distance from its top to this local is what is in use:
    // 8192 bytes of 524288 leave 516096. Call it on the task's own stack; an address above the top
    // wraps to a huge value and gives 0.
    const uint64 used = static_cast<uint64>(fStackTop - &here);
    return used < fStackSize ? fStackSize - used : 0;
}

bool XMacTask::GetCPUUsage(double& usage) const
{
    if (!platform::GetThreadCPUUsage(fThreadID, &usage)) {
        usage = 0;
        return false;
    }
    return true;
}

bool XMacTask::GetCPUTimes(double& systemSeconds, double& userSeconds) const
{
    if (!platform::GetThreadCPUTimes(fThreadID, &systemSeconds, &userSeconds)) {
        systemSeconds = 0;
        userSeconds = 0;
        return false;
    }
    return true;
}

}  // namespace vemo

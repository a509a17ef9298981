#include "toolbox/tasks/VTaskMgr.h"

#include <sched.h>

#include "toolbox/foundation/SpinLock.h"

namespace vemo {

namespace {

constexpr int32 kMainTaskID = 1;

// IDs of threads without a task come after the task IDs.
std::atomic<int32> sNextThreadID{1000};
std::atomic<bool> sMainTaskSet{false};
thread_local int32 tThreadID = 0;
thread_local bool tIsMainTask = false;

}  // namespace

std::atomic<bool> VTaskMgr::sInstanceInited{false};

VTaskMgr* VTaskMgr::Get()
{
    static VTaskMgr sManager;
    return &sManager;
}

void VTaskMgr::Init()
{
    if (sInstanceInited.load())
        return;
    tIsMainTask = true;
    tThreadID = kMainTaskID;
    sMainTaskSet = true;
    sInstanceInited = true;
    SpinLock::Configure();
}

void VTaskMgr::DeInit()
{
    sInstanceInited = false;
    sMainTaskSet = false;
    tIsMainTask = false;
    tThreadID = 0;
}

int32 VTaskMgr::GetCurrentTaskID() const
{
    if (!sInstanceInited.load(std::memory_order_relaxed))
        return 0;
    if (tThreadID == 0)
        tThreadID = sNextThreadID.fetch_add(1, std::memory_order_relaxed);
    return tThreadID;
}

int32 VTaskMgr::GetTaskCount(bool /*belowDying*/) const
{
    return sMainTaskSet.load() ? 1 : 0;
}

bool VTaskMgr::IsCurrentTaskFiber() const
{
    return false;
}

bool VTaskMgr::CurrentThreadHasTask() const
{
    return sInstanceInited.load(std::memory_order_relaxed) && tIsMainTask;
}

void VTaskMgr::YieldNow()
{
    ::sched_yield();
}

void VTaskMgr::CurrentFiberWaitFlag(int* /*flag*/, int /*value*/) {}

void VTaskMgr::CurrentFiberWaitFlagWithTimeout(int* /*flag*/, int /*value*/, int /*milliseconds*/) {}

void VTaskMgr::WakeUpSystemEventPolling() {}

}  // namespace vemo

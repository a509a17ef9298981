#pragma once
// The task manager: the registry of toolbox tasks, their IDs, the current
// task of each thread, one recursive lock for all task bookkeeping, stack
// sizes, delayed messages, task-data keys, the fiber scheduler and the
// kill-all sweep of the shut-down.
//
// Init makes the calling thread the main task. Task IDs are the kernel's
// thread IDs for threads (also for threads that are no task), negative
// numbers for fibers, 0 for a task without platform task.

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VTypes.h"
#include "toolbox/tasks/mac/XMacTaskMgr.h"
#include "toolbox/tasks/mac/XTaskMgrMutexImpl.h"

namespace vemo::platform {
class RunLoopTimer;
}

namespace vemo {

class IFiberScheduler;
class IMessageable;
class VMessage;
class VProcess;
class VTask;

// A task-data key: the destructor of the values stored under it, and the
// generation of the key number, raised each time a deleted key is reused so
// that values stored under the old key are never taken for the new key's.
struct VTaskDataKeyDesc {
    void (*destructor)(void*) = nullptr;
    bool deleted = false;
    uint32 generation = 0;
};

class VTaskMgr : public VObject {
public:
    // The process task manager.
    static VTaskMgr sInstance;
    static VTaskMgr* Get() { return &sInstance; }
    // True between a successful Init and DeInit.
    static std::atomic<bool> sInstanceInited;

    VTaskMgr();
    ~VTaskMgr() override;
    VTaskMgr(const VTaskMgr&) = delete;
    VTaskMgr& operator=(const VTaskMgr&) = delete;

    // Starts the task manager with the calling thread as the main task (a
    // fiber when the process object enables fibers), then reads the
    // spin-lock settings while the main task is the only task. Returns
    // whether it runs.
    static bool Init(VProcess* process);
    // Ends the main task. Tasks still running are neither killed nor waited
    // for; they keep the lock and the registry until they end.
    static void DeInit();

    // The calling thread's task, or null outside a task. Borrowed.
    static VTask* GetCurrentTask();
    VTask* GetMainTask() const { return fMainTask.load(std::memory_order_acquire); }
    VProcess* GetProcess() const { return fProcess; }
    bool AreFibersEnabled() const;

    int32 GetNewTaskID(VTask* task);
    // Purges dead tasks, then retains the task and links it after the main
    // task.
    void RegisterTask(VTask* task);
    void _TaskStarted(VTask* task);
    void PurgeDeadTasks();
    // The first registered task with that ID that is not dead, retained.
    // Takes no lock: it walks the registry inside a lookup period, which the
    // purge waits out before it releases the tasks it unlinked.
    VTask* RetainTaskByID(int32 id);
    VRefPtr<VTask> GetTaskByID(int32 id);
    // Appends every registered task, dead ones included, main task first.
    void GetTasks(std::vector<VRefPtr<VTask>>& tasks) const;
    // True: the tasks below dying; false: the tasks running or dying.
    int32 GetTaskCount(bool belowDying) const;
    // 0 before Init; the current task's ID; for a thread without task its
    // kernel thread ID.
    int32 GetCurrentTaskID() const;
    bool IsCurrentTaskFiber() const;

    uint64 GetStackSizeForMainTask() const;
    uint64 GetDefaultStackSize() const;
    void SetDefaultStackSize(uint64 size);
    uint64 GetCurrentFreeStackSize() const;

    // Posts the message (one reference kept) after that many milliseconds.
    bool RegisterDelayedMessage(VMessage* message, int32 milliseconds);
    void _CheckDelayedMessages();
    // Aborts the delayed and queued messages aimed at the target.
    void CancelMessages(IMessageable* target);

    // From the main task: asks every other task to die until none is left
    // or the time is up; true when the main task is the only task left.
    bool KillAllTasks(int32 milliseconds);

    // Keys are numbered from 1.
    unsigned long CreateDataKey(void (*destructor)(void*));
    void DeleteDataKey(unsigned long key);
    bool CheckDataKey(unsigned long key) const;
    // The generation of a key, 0 for a key that does not exist.
    uint32 GetDataKeyGeneration(unsigned long key) const;
    // Hands every non-null value to its key's destructor, when the key is
    // still the one the value was stored under (generations[i] for data[i]).
    void DisposeData(const std::vector<void*>& data, const std::vector<uint32>& generations);

    static void Yield();
    static void YieldNow();
    void YieldToFiber(VTask* task);
    void CurrentFiberWaitFlag(int* flag, int value);
    void CurrentFiberWaitFlagWithTimeout(int* flag, int value, int milliseconds);
    void SetSystemEventPolling(bool polling);
    void WakeUpSystemEventPolling();
    void PollAndExecuteUpdateEvent();
    void SetDirectUpdate(bool direct);
    void SetFiberScheduler(IFiberScheduler* scheduler);
    IFiberScheduler* RetainFiberScheduler() const;
    void FiberStoppedBeingScheduled(VTask* task);

    // While the host handles nothing but update events (the calls nest),
    // the fiber scheduler stops polling system events and a timer on the
    // run loop of the thread that began (every 10 ms, the first at once)
    // lets the fibers run and update events be handled instead.
    void MAC_BeginHandlingUpdateEventsOnly();
    void MAC_StopHandlingUpdateEventsOnly();
    // The timer's callback, on the thread that began: a fiber yields, then
    // the scheduler handles an update event.
    static void MAC_RunLoopTimerCallback();

    // The lock of all task bookkeeping.
    XTaskMgrMutexImpl& GetLock() const { return fLock; }
    XMacTaskMgr& GetPlatformManager() { return fPlatform; }
    // A task became dead: the next purge unlinks it.
    void _SetDeadTasks() { fDeadTasks.store(true, std::memory_order_release); }

private:
    bool _Init(VProcess* process);
    void _DeInit();
    // A lock-free lookup runs between these two; the answer of the first is
    // the second's argument.
    uint32 _EnterLookup() const;
    void _LeaveLookup(uint32 period) const;
    // Under the lock, after tasks were unlinked: returns once no lookup that
    // may still see them runs, so that they may be released.
    void _WaitForLookups();

    // The registry is changed under the lock and read by the lookups as well.
    std::atomic<VTask*> fMainTask{nullptr};    // one reference; the head of the registry
    std::atomic<VTask*> fFirstOther{nullptr};  // the registry after the main task
    mutable uint64 fMainTaskStackSize = 0;
    mutable uint64 fDefaultStackSize = 0;
    mutable XTaskMgrMutexImpl fLock;
    XMacTaskMgr fPlatform;
    VProcess* fProcess = nullptr;
    std::vector<VMessage*> fDelayedMessages;  // one reference each
    std::vector<int64> fDelayedDueTicks;      // in 64-bit ticks, never wrapping
    int32 fNextFiberID = 0;
    std::deque<int32> fFreeFiberIDs;
    std::vector<VTaskDataKeyDesc> fDataKeys;
    IFiberScheduler* fScheduler = nullptr;  // one reference
    std::atomic<bool> fDeadTasks{false};
    // The update-events timer and the depth of the update-events mode,
    // under the lock.
    std::unique_ptr<platform::RunLoopTimer> fUpdateEventsTimer;
    int32 fUpdateEventsNesting = 0;
    // The lookup periods: lookups count themselves in the counter of the
    // current period; a purge starts the next period and waits until the
    // previous one's counter is down to 0. On a line of their own (the last
    // of the manager), as only the tasks that post touch them.
    alignas(64) mutable std::atomic<uint32> fLookupPeriod{0};
    mutable std::atomic<int32> fLookups[2] = {0, 0};
};

}  // namespace vemo

/*
 * Keeps the registry of the process's tasks and what they share: IDs, delayed messages, data keys
 * and the fiber scheduler. Init creates the main task, which is held apart from the linked list of
 * the others. One lock guards changes to this state, but RetainTaskByID walks the list without it;
 * PurgeDeadTasks therefore unlinks dead tasks, waits for such walks to end and only then drops the
 * registry's references. Reposting or aborting messages, data destructors and scheduler operations
 * run after the lock is released, so they can call back in. DeInit gives up the main task and the
 * pending messages, while tasks still running stay registered.
 */
#include "toolbox/tasks/VTaskMgr.h"

#include <algorithm>

#include "platform/RunLoopTimer.h"
#include "toolbox/foundation/SpinLock.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/IFiberScheduler.h"
#include "toolbox/tasks/VMessage.h"
#include "toolbox/tasks/VMessageQueue.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VScheduler_void.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/mac/XMacTask.h"

namespace vemo {

// Constant-initialized, so a static object of another source file that asks for its task before
// sInstance is constructed reads false and gets null.
std::atomic<bool> VTaskMgr::sInstanceInited{false};
VTaskMgr VTaskMgr::sInstance;

namespace {

// 1/60 s since an arbitrary start, in 64 bits: due times of delayed messages
// never wrap.
int64 Ticks64()
{
    // Whole ticks, rounded down: 1,500,000 microseconds give 90, and 20,000 give 1.
    return static_cast<int64>(VSystem::GetMicrosecFromProfilingCounter() * 60u / 1000000u);
}

// The period of the update-events timer.
constexpr int kUpdateEventsPeriodMilliseconds = 10;

}  // namespace

VTaskMgr::VTaskMgr() = default;

VTaskMgr::~VTaskMgr()
{
    // A program that ends without DeInit: the destructors of later static
    // objects find no task any more, rather than a deleted thread key.
    sInstanceInited.store(false);
    // The reference taken by SetFiberScheduler; DeInit leaves it in place, so it lasts as long as
    // the instance.
    if (fScheduler != nullptr)
        fScheduler->Release();
}

bool VTaskMgr::Init(VProcess* process)
{
    if (sInstanceInited.load())
        return true;
    // The flag is still false during _Init, so GetCurrentTask answers null there even after the
    // main task has been made.
    const bool inited = sInstance._Init(process);
    sInstanceInited.store(inited);
    SpinLock::Configure();
    return inited;
}

void VTaskMgr::DeInit()
{
    if (!sInstanceInited.load())
        return;
    // The flag is cleared only afterwards: while the main task's data is disposed of,
    // GetCurrentTask and DeleteDataKey still work.
    sInstance._DeInit();
    sInstanceInited.store(false);
}

bool VTaskMgr::_Init(VProcess* process)
{
    fProcess = process != nullptr ? process : VProcess::Get();
    SetFiberScheduler(new VScheduler_void());
    fScheduler->Release();  // SetFiberScheduler kept its own reference
    auto* main = new VTask(this);
    fMainTask.store(main, std::memory_order_release);
    fPlatform.SetCurrentThreadName(VString(), main->GetID());
    return true;
}

void VTaskMgr::_DeInit()
{
    // The tasks that ended go with their threads; the ones still running
    // keep the lock, the registry and the scheduler, which they may still
    // reach for.
    PurgeDeadTasks();
    VTask* main = nullptr;
    {
        // Once the pointer is cleared, a new lookup cannot find the main task; the wait lets a
        // lookup that had already read it take its reference before the Release below.
        StLocker<XTaskMgrMutexImpl> lock(fLock);
        main = fMainTask.exchange(nullptr, std::memory_order_acq_rel);
        _WaitForLookups();
    }
    main->DisposeAllData();
    main->_ForceStateDead();
    fPlatform.SetCurrentTask(nullptr);
    main->Release();
    // Messages that never came due are released without being posted. They are swapped out first,
    // so that their destructors run without the lock.
    std::vector<VMessage*> delayed;
    {
        StLocker<XTaskMgrMutexImpl> lock(fLock);
        delayed.swap(fDelayedMessages);
        fDelayedDueTicks.clear();
    }
    for (VMessage* message : delayed)
        message->Release();
    fProcess = nullptr;
}

VTask* VTaskMgr::GetCurrentTask()
{
    if (!sInstanceInited.load(std::memory_order_relaxed))
        return nullptr;
    return sInstance.fPlatform.GetCurrentTask();
}

bool VTaskMgr::AreFibersEnabled() const
{
    return fProcess != nullptr && fProcess->IsFibered();
}

// A task whose platform side supplies a nonzero ID uses that one. Otherwise the ID comes from the
// fiber IDs given back by PurgeDeadTasks, the latest first, or from a counter that runs downwards.
int32 VTaskMgr::GetNewTaskID(VTask* task)
{
    if (task == nullptr || task->GetPlatformTask() == nullptr)
        return 0;
    if (const int32 id = task->GetPlatformTask()->GetValueForVTaskID(); id != 0)
        return id;
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    if (!fFreeFiberIDs.empty()) {
        const int32 id = fFreeFiberIDs.back();
        fFreeFiberIDs.pop_back();
        return id;
    }
    return --fNextFiberID;
}

void VTaskMgr::RegisterTask(VTask* task)
{
    // Purging at each registration keeps ended tasks from piling up. It comes before the lock
    // because it takes the lock itself and runs task destructors outside it.
    PurgeDeadTasks();
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    // The registry's own reference, dropped by PurgeDeadTasks.
    task->Retain();
    // The link is set before the task becomes the head: a lookup without the lock that sees the
    // new head must also find the rest of the list behind it.
    task->_SetNextTask(fFirstOther.load(std::memory_order_relaxed));
    fFirstOther.store(task, std::memory_order_release);
}

void VTaskMgr::_TaskStarted(VTask* task)
{
    VString name;
    task->GetName(name);
    fPlatform.SetCurrentThreadName(name, task->GetID());
}

void VTaskMgr::PurgeDeadTasks()
{
    if (!fDeadTasks.load(std::memory_order_acquire))
        return;
    std::vector<VTask*> dead;
    {
        VTask* current = GetCurrentTask();
        if (current != nullptr)
            current->GetDebugContext().StartLowLevelMode();
        StLocker<XTaskMgrMutexImpl> lock(fLock);
        // Cleared before the walk, so that a death flagged while the walk is under way leaves the
        // flag set for the next purge.
        fDeadTasks.store(false, std::memory_order_release);
        // Points at the link that leads to the task under inspection, the head or a predecessor's
        // fNextTask, so unlinking is the same store in both cases. After an unlinking it stays
        // put, since the same link now leads to the next candidate.
        std::atomic<VTask*>* link = &fFirstOther;
        while (VTask* task = link->load(std::memory_order_relaxed)) {
            if (task->GetState() == TS_DEAD) {
                // A lookup on its way through the task still finds the rest
                // of the registry behind it.
                link->store(task->_GetNextTask(), std::memory_order_release);
                // An ID that differs from the platform's value was handed out by GetNewTaskID from
                // the fiber IDs, so it can be used again.
                const XMacTask* platform = task->GetPlatformTask();
                if (platform != nullptr && task->GetID() != platform->GetValueForVTaskID())
                    fFreeFiberIDs.push_back(task->GetID());
                dead.push_back(task);
            } else {
                link = &task->fNextTask;
            }
        }
        if (!dead.empty())
            _WaitForLookups();
        // Only now may the old links be cut; earlier, a lookup standing on an unlinked task would
        // have taken the null for the end of the list and missed the tasks behind it.
        for (VTask* task : dead)
            task->_SetNextTask(nullptr);
        if (current != nullptr)
            current->GetDebugContext().StopLowLevelMode();
    }
    // Task destructors run outside the lock.
    for (VTask* task : dead)
        task->Release();
}

// Counts the caller in one of two counters, chosen by the period's lowest bit, and returns the
// period for _LeaveLookup. Code between the two calls must be short and must not take fLock,
// because a purge spins on the counter while holding it.
uint32 VTaskMgr::_EnterLookup() const
{
    // Sequentially consistent with the purge's start of a period: either the
    // purge sees this lookup counted, or the lookup sees the new period and
    // counts itself there, after the unlinking.
    for (;;) {
        const uint32 period = fLookupPeriod.load(std::memory_order_seq_cst);
        fLookups[period & 1].fetch_add(1, std::memory_order_seq_cst);
        if (fLookupPeriod.load(std::memory_order_seq_cst) == period)
            return period;
        // The period moved on between the read and the count. With period 4 read and 5 found, the
        // count is taken back from counter 0 and the next round counts in counter 1.
        fLookups[period & 1].fetch_sub(1, std::memory_order_release);
    }
}

void VTaskMgr::_LeaveLookup(uint32 period) const
{
    // Release: the reference taken inside is in place before a purge may
    // drop the registry's.
    fLookups[period & 1].fetch_sub(1, std::memory_order_release);
}

// Call with fLock held and after the unlinking. Going from period 4 to 5, it spins until counter 0
// is empty, while new lookups use counter 1 and so cannot prolong the wait.
void VTaskMgr::_WaitForLookups()
{
    // Purges run one at a time under the lock, so the previous period's
    // lookups are the only ones that may still hold an unlinked task; lookups
    // that start now count in the next period and cannot reach it.
    const uint32 previous = fLookupPeriod.fetch_add(1, std::memory_order_seq_cst);
    while (fLookups[previous & 1].load(std::memory_order_seq_cst) != 0)
        platform::YieldProcessor();
}

// Returns the task with a reference that the caller must release, or null. The main task is
// compared by ID alone; among the others a dead task is passed over, so a live one with the same
// ID further on is still found.
VTask* VTaskMgr::RetainTaskByID(int32 id)
{
    const uint32 period = _EnterLookup();
    VTask* found = fMainTask.load(std::memory_order_acquire);
    if (found == nullptr || found->GetID() != id) {
        found = fFirstOther.load(std::memory_order_acquire);
        while (found != nullptr && (found->GetID() != id || found->GetState() == TS_DEAD))
            found = found->_GetNextTask();
    }
    // Must happen before _LeaveLookup: until then a purge that has unlinked the task is held up
    // and cannot drop the registry's reference.
    if (found != nullptr)
        found->Retain();
    _LeaveLookup(period);
    return found;
}

VRefPtr<VTask> VTaskMgr::GetTaskByID(int32 id)
{
    return VRefPtr<VTask>(RetainTaskByID(id));
}

// Appends the main task first, then the others with the latest registered in front, dead ones not
// yet purged included. The references are taken under the lock, so the tasks outlive it.
void VTaskMgr::GetTasks(std::vector<VRefPtr<VTask>>& tasks) const
{
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    if (VTask* main = fMainTask.load(std::memory_order_relaxed)) {
        main->Retain();
        tasks.emplace_back(main);
    }
    for (VTask* task = fFirstOther.load(std::memory_order_relaxed); task != nullptr; task = task->_GetNextTask()) {
        task->Retain();
        tasks.emplace_back(task);
    }
}

int32 VTaskMgr::GetTaskCount(bool belowDying) const
{
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    int32 count = 0;
    auto counts = [belowDying](const VTask* task) {
        const int32 state = task->GetState();
        // With belowDying, created, starting and running tasks count; without it, running and
        // dying ones. A task not yet running counts only in the first case, a dead one in neither.
        return belowDying ? state < TS_DYING : (state == TS_RUNNING || state == TS_DYING);
    };
    if (const VTask* main = fMainTask.load(std::memory_order_relaxed); main != nullptr && counts(main))
        ++count;
    for (VTask* task = fFirstOther.load(std::memory_order_relaxed); task != nullptr; task = task->_GetNextTask()) {
        if (counts(task))
            ++count;
    }
    return count;
}

int32 VTaskMgr::GetCurrentTaskID() const
{
    if (!sInstanceInited.load(std::memory_order_relaxed))
        return 0;
    if (const VTask* task = fPlatform.GetCurrentTask())
        return task->GetID();
    // A thread without a task still gets an ID, from the platform side; 0 is the answer outside
    // Init and DeInit.
    return fPlatform.GetCurrentForeignTaskID();
}

bool VTaskMgr::IsCurrentTaskFiber() const
{
    const VTask* task = GetCurrentTask();
    return task != nullptr && task->IsFiber();
}

uint64 VTaskMgr::GetStackSizeForMainTask() const
{
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    if (fMainTaskStackSize == 0) {
        fMainTaskStackSize = XMacTaskMgr::ComputeMainTaskStackSize();
        // A size that cannot be determined becomes 65536, which also keeps 0 free to mean "not
        // computed yet".
        if (fMainTaskStackSize == 0)
            fMainTaskStackSize = 65536;
    }
    return fMainTaskStackSize;
}

uint64 VTaskMgr::GetDefaultStackSize() const
{
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    // At most 1 MB: a main stack of 8388608 bytes gives 1048576, one of 524288 stays 524288. The
    // call takes fLock a second time on this thread, so the lock must allow re-entry.
    if (fDefaultStackSize == 0)
        fDefaultStackSize = std::min<uint64>(GetStackSizeForMainTask(), 1048576);
    return fDefaultStackSize;
}

void VTaskMgr::SetDefaultStackSize(uint64 size)
{
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    // A size of 0 makes the next GetDefaultStackSize work out the default again.
    fDefaultStackSize = size;
}

uint64 VTaskMgr::GetCurrentFreeStackSize() const
{
    return fPlatform.GetCurrentFreeStackSize();
}

bool VTaskMgr::RegisterDelayedMessage(VMessage* message, int32 milliseconds)
{
    if (message == nullptr)
        return true;
    // Rounded down to ticks: 50 ms are 3 ticks, 10 ms are 0. The check wants the due tick to have
    // passed, so even a delay of 0 waits for the next tick.
    const int64 due = Ticks64() + static_cast<int64>(milliseconds) * 60 / 1000;
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    message->Retain();
    // The two vectors run in parallel, message and due tick at the same index; an insertion or
    // removal must touch both under one hold of the lock.
    fDelayedMessages.push_back(message);
    fDelayedDueTicks.push_back(due);
    return true;
}

void VTaskMgr::_CheckDelayedMessages()
{
    // Read once for the whole run: a message that is registered again from RePost with a delay of
    // 0 or more is not due before this tick, so it cannot keep the loop going.
    const int64 now = Ticks64();
    for (;;) {
        VMessage* due = nullptr;
        {
            StLocker<XTaskMgrMutexImpl> lock(fLock);
            // Searches from the start each time, since the vectors may have changed while the lock
            // was free. Due messages therefore go out in order of registration, not of due time.
            for (size_t index = 0; index < fDelayedMessages.size(); ++index) {
                if (fDelayedDueTicks[index] < now) {
                    due = fDelayedMessages[index];
                    fDelayedMessages.erase(fDelayedMessages.begin() + static_cast<std::ptrdiff_t>(index));
                    fDelayedDueTicks.erase(fDelayedDueTicks.begin() + static_cast<std::ptrdiff_t>(index));
                    break;
                }
            }
        }
        if (due == nullptr)
            return;
        due->RePost();
        due->Release();
    }
}

// Aborts the target's delayed messages one by one, outside the lock, and then has each registered
// task cancel those in its own queue.
void VTaskMgr::CancelMessages(IMessageable* target)
{
    for (;;) {
        VMessage* found = nullptr;
        {
            StLocker<XTaskMgrMutexImpl> lock(fLock);
            for (size_t index = 0; index < fDelayedMessages.size(); ++index) {
                if (fDelayedMessages[index]->GetTarget() == target) {
                    found = fDelayedMessages[index];
                    fDelayedMessages.erase(fDelayedMessages.begin() + static_cast<std::ptrdiff_t>(index));
                    fDelayedDueTicks.erase(fDelayedDueTicks.begin() + static_cast<std::ptrdiff_t>(index));
                    break;
                }
            }
        }
        if (found == nullptr)
            break;
        found->Abort();
        found->Release();
    }
    std::vector<VRefPtr<VTask>> tasks;
    GetTasks(tasks);
    for (const VRefPtr<VTask>& task : tasks)
        task->CancelMessages(target);
}

// Only the main task can end the others; elsewhere the call just reports whether none are left. At
// least one sweep is made, even for 0 ms, and a negative time becomes a huge unsigned one, in
// practice no limit.
bool VTaskMgr::KillAllTasks(int32 milliseconds)
{
    VTask* current = GetCurrentTask();
    auto othersLeft = [this] {
        StLocker<XTaskMgrMutexImpl> lock(fLock);
        return fFirstOther.load(std::memory_order_relaxed) != nullptr;
    };
    if (current == nullptr || current != fMainTask.load(std::memory_order_relaxed))
        return !othersLeft();
    const uint32 start = VSystem::GetCurrentTime();
    do {
        std::vector<VRefPtr<VTask>> tasks;
        {
            StLocker<XTaskMgrMutexImpl> lock(fLock);
            for (VTask* task = fFirstOther.load(std::memory_order_relaxed); task != nullptr;
                 task = task->_GetNextTask()) {
                task->Retain();
                tasks.emplace_back(task);
            }
        }
        for (const VRefPtr<VTask>& task : tasks) {
            // Tasks that are created or starting are left for a later sweep, when they have
            // reached the running state.
            if (task->GetState() >= TS_RUNNING) {
                // A task that is still dying at the next sweep gets this call again, so an
                // override must bear repeated calls.
                if (task->GetState() != TS_DEAD)
                    task->DoPrepareToDie();
                task->_MoveToDying();
            }
        }
        // Dropped before the purge, so that this snapshot's references do not keep dead tasks from
        // being deleted there.
        tasks.clear();
        PurgeDeadTasks();
        YieldNow();
        VTask::ExecuteMessages(false);
    } while (VSystem::GetCurrentTime() - start < static_cast<uint32>(milliseconds) && othersLeft());
    return !othersLeft();
}

unsigned long VTaskMgr::CreateDataKey(void (*destructor)(void*))
{
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    for (size_t index = 0; index < fDataKeys.size(); ++index) {
        if (fDataKeys[index].deleted) {
            // A deleted slot is reused under the same key with a higher generation. If key 3 was
            // deleted in generation 1, it comes back as key 3 in generation 2, and values stored
            // earlier can be told apart.
            fDataKeys[index] = VTaskDataKeyDesc{destructor, false, fDataKeys[index].generation + 1};
            // Keys are the index plus 1, so 0 is never a valid key.
            return index + 1;
        }
    }
    fDataKeys.push_back(VTaskDataKeyDesc{destructor, false, 1});
    return fDataKeys.size();
}

void VTaskMgr::DeleteDataKey(unsigned long key)
{
    if (!sInstanceInited.load())
        return;
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    // The slot stays, marked as deleted, so the other keys keep their numbers. Values that tasks
    // still hold under this key are not destroyed here.
    if (key >= 1 && key <= fDataKeys.size())
        fDataKeys[key - 1].deleted = true;
}

bool VTaskMgr::CheckDataKey(unsigned long key) const
{
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    return key >= 1 && key <= fDataKeys.size() && !fDataKeys[key - 1].deleted;
}

uint32 VTaskMgr::GetDataKeyGeneration(unsigned long key) const
{
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    // Generations start at 1, so 0 means that no such key was ever made; a deleted key still
    // answers its last generation.
    return key >= 1 && key <= fDataKeys.size() ? fDataKeys[key - 1].generation : 0;
}

void VTaskMgr::DisposeData(const std::vector<void*>& data, const std::vector<uint32>& generations)
{
    for (size_t index = 0; index < data.size(); ++index) {
        if (data[index] == nullptr)
            continue;
        void (*destructor)(void*) = nullptr;
        {
            StLocker<XTaskMgrMutexImpl> lock(fLock);
            // Without a match in generation the slot was reused, and its destructor belongs to
            // another kind of value. Such a value, like one whose key is deleted, is passed to no
            // destructor.
            if (index < fDataKeys.size() && !fDataKeys[index].deleted && index < generations.size() &&
                fDataKeys[index].generation == generations[index])
                destructor = fDataKeys[index].destructor;
        }
        if (destructor != nullptr)
            destructor(data[index]);
    }
}

// Does nothing outside a fiber, whereas YieldNow gives up the processor there.
void VTaskMgr::Yield()
{
    if (!sInstance.IsCurrentTaskFiber())
        return;
    if (IFiberScheduler* scheduler = sInstance.RetainFiberScheduler()) {
        scheduler->Yield();
        scheduler->Release();
    }
}

void VTaskMgr::YieldNow()
{
    if (sInstance.IsCurrentTaskFiber()) {
        if (IFiberScheduler* scheduler = sInstance.RetainFiberScheduler()) {
            scheduler->YieldNow();
            scheduler->Release();
            return;
        }
    }
    platform::YieldProcessor();
}

void VTaskMgr::YieldToFiber(VTask* task)
{
    fPlatform.YieldToFiber(task);
}

// The scheduler is retained for the whole wait, so SetFiberScheduler can replace it meanwhile
// without deleting it under the waiting fiber.
void VTaskMgr::CurrentFiberWaitFlag(int* flag, int value)
{
    if (IFiberScheduler* scheduler = RetainFiberScheduler()) {
        scheduler->WaitFlag(flag, value);
        scheduler->Release();
    }
}

void VTaskMgr::CurrentFiberWaitFlagWithTimeout(int* flag, int value, int milliseconds)
{
    if (IFiberScheduler* scheduler = RetainFiberScheduler()) {
        scheduler->WaitFlagWithTimeout(flag, value, milliseconds);
        scheduler->Release();
    }
}

void VTaskMgr::SetSystemEventPolling(bool polling)
{
    if (IFiberScheduler* scheduler = RetainFiberScheduler()) {
        scheduler->SetSystemEventPolling(polling);
        scheduler->Release();
    }
}

void VTaskMgr::WakeUpSystemEventPolling()
{
    if (IFiberScheduler* scheduler = RetainFiberScheduler()) {
        scheduler->WakeUpSystemEventPolling();
        scheduler->Release();
    }
}

void VTaskMgr::PollAndExecuteUpdateEvent()
{
    if (IFiberScheduler* scheduler = RetainFiberScheduler()) {
        scheduler->PollAndExecuteUpdateEvent();
        scheduler->Release();
    }
}

void VTaskMgr::SetDirectUpdate(bool direct)
{
    if (IFiberScheduler* scheduler = RetainFiberScheduler()) {
        scheduler->SetDirectUpdate(direct);
        scheduler->Release();
    }
}

void VTaskMgr::SetFiberScheduler(IFiberScheduler* scheduler)
{
    // Null is ignored, so once a scheduler is set it can be replaced but not removed.
    if (scheduler == nullptr)
        return;
    IFiberScheduler* previous = nullptr;
    {
        StLocker<XTaskMgrMutexImpl> lock(fLock);
        if (scheduler == fScheduler)
            return;
        scheduler->Retain();
        previous = std::exchange(fScheduler, scheduler);
    }
    if (previous != nullptr)
        previous->Release();
}

// The reference is taken under the lock; otherwise a replacement could release the scheduler
// between the read and the Retain. The caller releases a non-null result.
IFiberScheduler* VTaskMgr::RetainFiberScheduler() const
{
    StLocker<XTaskMgrMutexImpl> lock(fLock);
    if (fScheduler != nullptr)
        fScheduler->Retain();
    return fScheduler;
}

void VTaskMgr::MAC_BeginHandlingUpdateEventsOnly()
{
    {
        // The timer is made under the lock, so that a stop on another
        // thread never misses it; it fires only once this thread runs its
        // run loop.
        StLocker<XTaskMgrMutexImpl> lock(fLock);
        // Begins nest: of two begins and two stops, only the first begin starts the timer and only
        // the last stop ends it.
        if (++fUpdateEventsNesting != 1)
            return;
        fUpdateEventsTimer = platform::RunLoopTimer::AddToCurrentRunLoop(0, kUpdateEventsPeriodMilliseconds,
                                                                         &VTaskMgr::MAC_RunLoopTimerCallback);
    }
    // After the lock's scope, as this calls into the scheduler.
    SetSystemEventPolling(false);
}

void VTaskMgr::MAC_StopHandlingUpdateEventsOnly()
{
    std::unique_ptr<platform::RunLoopTimer> timer;
    {
        StLocker<XTaskMgrMutexImpl> lock(fLock);
        // A stop without a begin would leave the count below 0, and the
        // next begin would start no timer.
        if (fUpdateEventsNesting == 0 || --fUpdateEventsNesting != 0)
            return;
        timer = std::move(fUpdateEventsTimer);
    }
    timer.reset();  // invalidated and released
    SetSystemEventPolling(true);
}

void VTaskMgr::MAC_RunLoopTimerCallback()
{
    Yield();  // only a fiber yields
    sInstance.PollAndExecuteUpdateEvent();
}

// Marks as dead a fiber that the scheduler has dropped before it reached that state. The current
// task is left out because it is still executing, and preemptive tasks are ignored.
void VTaskMgr::FiberStoppedBeingScheduled(VTask* task)
{
    if (task != nullptr && task->GetStyle() == eTaskStyleFiber && task != GetCurrentTask() &&
        task->GetState() != TS_DEAD)
        task->_SetStateDead();
}

}  // namespace vemo

/*
 * Carries a task from creation to death on a thread or a fiber. The state moves by
 * compare-and-swap: Run claims the task and starts it, _Run does the work on the new thread and
 * finishes in _Exit, and _SetStateDead wakes those blocked in WaitForDeath. Errors, intl manager,
 * keyed data and JSON objects are reached through the current task without a lock. The name, the
 * idlers, the death waiters and the Ostra task are shared between threads and guarded by the
 * manager's lock.
 */
#include "toolbox/tasks/VTask.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "toolbox/foundation/VDebugMgr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/tasks/IFiberScheduler.h"
#include "toolbox/tasks/VActivityToken.h"
#include "toolbox/tasks/IIdleable.h"
#include "toolbox/tasks/VMessageQueue.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/tasks/mac/XMacTask.h"
#include "toolbox/tasks/mac/XMacTaskMgr.h"

namespace vemo {

namespace {

// The intl manager of threads that are no task and the model of every new
// task's: the process object's, else one made on first need with the
// system's dialect and kept for the life of the process, so that text can
// still be compared before a process object exists and by the destructors of
// static objects.
std::atomic<VIntlMgr*> sDefaultIntlMgr{nullptr};

// Several threads may each build a manager at the same time; the compare-and-swap below lets one
// be published and the others are released. Null comes back when creation fails or when the call
// arrives from within the creation on the same thread.
VIntlMgr* DefaultIntlMgr()
{
    VIntlMgr* manager = sDefaultIntlMgr.load(std::memory_order_acquire);
    if (manager != nullptr)
        return manager;
    // While this thread makes the manager there is none yet: the making
    // itself asks for the current manager.
    thread_local bool tMaking = false;
    if (tMaking)
        return nullptr;
    tMaking = true;
    VIntlMgr* made = VIntlMgr::Create(0, 0, 1);
    tMaking = false;
    if (made == nullptr)
        return nullptr;
    VIntlMgr* expected = nullptr;
    // On failure the exchange writes the winner's pointer into expected, which is then the right
    // answer for this thread too.
    if (!sDefaultIntlMgr.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        made->Release();  // another thread made it first
        return expected;
    }
    return made;
}

VIntlMgr* ProcessIntlMgr()
{
    if (VProcess* process = VProcess::Get(); process != nullptr && process->GetIntlManager() != nullptr)
        return process->GetIntlManager();
    return DefaultIntlMgr();
}

// A task gets its own copy, so that a change to one task's manager leaves the others alone. The
// caller owns the reference; for a task, the destructor gives it back.
VIntlMgr* CloneProcessIntlMgr()
{
    const VIntlMgr* model = ProcessIntlMgr();
    return model != nullptr ? model->Clone() : nullptr;
}

}  // namespace

VTask::VTask(unsigned long stackSize, ETaskStyle style, std::function<void()>&& run) : fRun(std::move(run))
{
    _Construct(stackSize, style);
}

VTask::VTask(VObject* /*creator*/, unsigned long stackSize, ETaskStyle style, int (*proc)(VTask*))
{
    // The function's int result is dropped. It receives the task that is current when it runs, or
    // null when no task manager is set up.
    if (proc != nullptr)
        fRun = [proc] { proc(VTaskMgr::sInstanceInited.load() ? VTask::GetCurrent() : nullptr); };
    _Construct(stackSize, style);
}

// Shared by both public constructors. The platform task is created here but not started; the state
// stays as it was until Run. The ID must exist before SetMessagingTask can be given it.
void VTask::_Construct(unsigned long stackSize, ETaskStyle style)
{
    fManager = VTaskMgr::Get();
    fStackSize = stackSize;
    fStyle = style;
    fIsFiber = style == eTaskStyleFiber;
    fIsPreemptive = style == eTaskStylePreemptive;
    fIntlMgr = CloneProcessIntlMgr();
    fPlatformTask = fManager->GetPlatformManager().Create(this, style);
    fID = fManager->GetNewTaskID(this);
    SetMessagingTask(fID);
}

// Wraps the main thread, which is already executing. The state therefore begins at TS_RUNNING, and
// a call of Run without a fiber scheduler taking it fails at the swap from TS_CREATED.
VTask::VTask(VTaskMgr* manager)
{
    fManager = manager;
    fStyle = eTaskStylePreemptive;
    fState.store(TS_RUNNING);
    fStackSize = static_cast<unsigned long>(manager->GetStackSizeForMainTask());
    fIsFiber = manager->AreFibersEnabled();
    fIsPreemptive = !fIsFiber;
    fIntlMgr = CloneProcessIntlMgr();
    fPlatformTask = manager->GetPlatformManager().CreateMain(this);
    fID = manager->GetNewTaskID(this);
    SetMessagingTask(fID);
}

VTask::~VTask()
{
    _ReleaseActivityToken();  // left only by a task that never reached its end
    if (fIntlMgr != nullptr)
        fIntlMgr->Release();
    // The messages are cancelled before the reference is dropped, because the queue can outlive
    // this task: a task it waited for may still hold it among its death waiters.
    if (VMessageQueue* queue = fMessageQueue.exchange(nullptr)) {
        queue->CancelMessages();
        queue->Release();
    }
    if (fErrorContext != nullptr)
        fErrorContext->Release();
    if (fDeathWaiters != nullptr) {
        for (VMessageQueue* waiter : *fDeathWaiters)
            waiter->Release();
        delete fDeathWaiters;
    }
    delete fPlatformTask;
    delete fName;
    _ClearJSONObjects();
}

void VTask::_ClearJSONObjects()
{
    // The map is emptied before the first Release, so an object that unregisters itself while
    // being destroyed finds nothing and is not released twice.
    std::map<VJSONObject*, JSONObjectTerminator> objects;
    objects.swap(fJSONObjects);
    for (auto& [object, terminate] : objects)
        object->Release();
}

// Only runs the terminators. The objects stay registered and retained until _ClearJSONObjects or
// UnregisterJSONObject.
void VTask::TerminateJSONObjects(VDBLanguageContext* context)
{
    for (auto& [object, terminate] : fJSONObjects) {
        if (terminate)
            terminate(object, context);
    }
}

void VTask::RegisterJSONObject(VJSONObject* object, const JSONObjectTerminator& terminate)
{
    VTask* task = GetCurrent();
    // An object registered twice keeps its first terminator and a single reference.
    if (task == nullptr || object == nullptr || task->fJSONObjects.count(object) != 0)
        return;
    object->Retain();
    task->fJSONObjects.emplace(object, terminate);
}

void VTask::UnregisterJSONObject(VJSONObject* object)
{
    VTask* task = GetCurrent();
    if (task == nullptr)
        return;
    auto found = task->fJSONObjects.find(object);
    if (found == task->fJSONObjects.end())
        return;
    found->first->Release();
    task->fJSONObjects.erase(found);
}

// Of several threads attempting the same transition exactly one gets true. A failed exchange
// overwrites from, which is harmless since it is this method's own copy.
bool VTask::_CompareAndSwapState(int32 from, int32 to)
{
    return fState.compare_exchange_strong(from, to, std::memory_order_acq_rel);
}

bool VTask::_MoveToDying()
{
    if (!_CompareAndSwapState(TS_RUNNING, TS_DYING))
        return false;
    // Only the caller that won the swap writes the stamp, so a repeated Kill does not restart the
    // time that IsDying reports.
    fDyingStamp.store(VSystem::GetCurrentTicks(), std::memory_order_release);
    return true;
}

bool VTask::Run()
{
    if (fPlatformTask == nullptr)
        return false;
    if (fIsFiber) {
        // The flag starts as true so that a missing scheduler counts as not handled. The fiber
        // task then starts through the platform task like any other.
        bool notHandled = true;
        bool result = false;
        if (IFiberScheduler* scheduler = fManager->RetainFiberScheduler()) {
            result = scheduler->RunFiber(this, &notHandled);
            scheduler->Release();
        }
        if (!notHandled)
            return result;
    }
    // Claims the start: a second Run, from whichever thread, finds the state changed and answers
    // false.
    if (!_CompareAndSwapState(TS_CREATED, TS_STARTING))
        return false;
    VString name;
    GetName(name);
    VString tokenName("Running task ");
    tokenName.AppendString(name);
    // The token is in place before the thread starts, because a short task may reach its end,
    // where the token is released, before Run returns.
    if (VActivityToken* previous = fActivityToken.exchange(new VActivityToken(tokenName), std::memory_order_acq_rel))
        previous->Release();
    fManager->RegisterTask(this);
    const bool started = fPlatformTask->Run();
    if (!started) {
        // A task that could not start still passes through TS_DYING, since _SetStateDead moves
        // only from there to TS_DEAD. Without this step a waiter would sit out its whole time
        // limit.
        _CompareAndSwapState(TS_STARTING, TS_DYING);
        _SetStateDead();
    }
    return started;
}

void VTask::_Run()
{
    if (!_CompareAndSwapState(TS_STARTING, TS_RUNNING))
        return;
    fManager->_TaskStarted(this);
    // There are two kinds of task. One with a function runs it once. The other calls DoInit, then
    // DoRun with the pending messages in between until DoRun answers false or the task is killed,
    // and then DoDeInit.
    if (fRun) {
        fRun();
        _MoveToDying();
    } else {
        DoInit();
        // The comparison relies on the order of the state values, in which TS_DYING and TS_DEAD
        // come last.
        while (GetState() < TS_DYING) {
            if (fManager->IsCurrentTaskFiber())
                VTaskMgr::Yield();
            if (!DoRun()) {
                Kill();
                break;
            }
            ExecuteMessages(true);
        }
        DoDeInit();
    }
    _Exit();
}

// Last work on the task's own thread, while it is still the current task, so that destructors and
// data disposal run in its context. Messaging stops before the queue is cancelled; the other way
// round, a message could slip in after the cancelling. The state becomes TS_DEAD only later, in
// _SetStateDead.
void VTask::_Exit()
{
    StopMessaging();
    if (VMessageQueue* queue = fMessageQueue.load(std::memory_order_acquire))
        queue->CancelMessages();
    _ClearJSONObjects();
    DisposeAllData();
    // Dropping the function destroys what it captured here rather than whenever the task object is
    // deleted.
    fRun = nullptr;
    StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
    fOstraTask = nullptr;
    fOstraTaskKeeper = nullptr;
}

void VTask::_ReleaseActivityToken()
{
    // The exchange hands the token to one caller only, so the early release through
    // ReleaseCurrentActivityToken and the one at the end cannot both release it.
    if (VActivityToken* token = fActivityToken.exchange(nullptr, std::memory_order_acq_rel))
        token->Release();
}

void VTask::ReleaseCurrentActivityToken()
{
    if (VTask* task = GetCurrent())
        task->_ReleaseActivityToken();
}

void VTask::_SetStateDead()
{
    _ReleaseActivityToken();
    std::vector<VMessageQueue*>* waiters = nullptr;
    {
        // The list is taken and the state set under one lock, the same under which WaitForDeath
        // checks the state and adds its queue. A waiter thus either sees TS_DEAD or is in the list
        // taken here. After the lock only the local list is used, not the task's members.
        StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
        waiters = std::exchange(fDeathWaiters, nullptr);
        _CompareAndSwapState(TS_DYING, TS_DEAD);
        fManager->_SetDeadTasks();
    }
    if (waiters != nullptr) {
        for (VMessageQueue* queue : *waiters) {
            queue->SetEvent();
            queue->Release();
        }
        delete waiters;
    }
}

void VTask::Kill()
{
    if (GetCurrent() != this) {
        // Another thread waits until the start is over, since _MoveToDying accepts only TS_RUNNING
        // and a kill during TS_STARTING would be lost.
        while (GetState() == TS_STARTING)
            VTaskMgr::YieldNow();
    }
    // Repeated kills before death call DoPrepareToDie again, so an override must bear being run
    // more than once.
    if (GetState() < TS_DEAD)
        DoPrepareToDie();
    _MoveToDying();
}

bool VTask::IsDying(int32* outTicks) const
{
    const bool dying = GetState() >= TS_DYING;
    if (outTicks != nullptr) {
        *outTicks = 0;
        if (dying) {
            const uint32 stamp = fDyingStamp.load(std::memory_order_acquire);
            *outTicks = static_cast<int32>(VSystem::GetCurrentDeltaTicks(stamp));
        }
    }
    return dying;
}

// Answers whether the task is dead when the wait ends. A task cannot wait for itself and gets
// false at once. A limit of zero or less only looks at the state.
bool VTask::WaitForDeath(int32 milliseconds)
{
    VTask* caller = GetCurrent();
    if (caller == this)
        return false;
    const uint32 start = VSystem::GetCurrentTime();
    auto elapsed = [start] { return VSystem::GetCurrentTime() - start; };
    const uint32 limit = milliseconds > 0 ? static_cast<uint32>(milliseconds) : 0;
    if (caller == nullptr) {
        // A thread that is no task has no queue to be woken through: poll.
        while (GetState() != TS_DEAD && elapsed() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return GetState() == TS_DEAD;
    }
    VMessageQueue* added = nullptr;
    {
        StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
        if (GetState() != TS_DEAD && limit > 0 && caller->_AllocateMessageQueueIfNeeded()) {
            if (fDeathWaiters == nullptr)
                fDeathWaiters = new std::vector<VMessageQueue*>;
            added = caller->fMessageQueue.load(std::memory_order_acquire);
            // This reference belongs to the list entry. It is released by whoever removes the
            // entry: _SetStateDead when the task dies, or the code after the wait when time runs
            // out.
            added->Retain();
            fDeathWaiters->push_back(added);
        }
    }
    const bool entered = caller->_EnterWait(eWaitReasonDeath);
    while (GetState() != TS_DEAD && elapsed() < limit) {
        bool timedOut = false;
        // The caller goes on executing its own messages, so a dying task that needs an answer from
        // it is not blocked. Each round waits only for the rest: with a limit of 250 and 100 ms
        // gone, at most 150.
        VMessage* message = caller->_RetainMessageWithTimeout(static_cast<int32>(limit - elapsed()), &timedOut);
        caller->_ExecuteMessages(message, true);
    }
    caller->_LeaveWait(entered);
    if (added != nullptr) {
        StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
        if (fDeathWaiters != nullptr) {
            // If the entry is no longer there, _SetStateDead has taken the list and releases the
            // reference itself. A nested wait on the same task adds the same queue again, and each
            // wait removes one entry.
            auto found = std::find(fDeathWaiters->begin(), fDeathWaiters->end(), added);
            if (found != fDeathWaiters->end()) {
                fDeathWaiters->erase(found);
                added->Release();
            }
        }
    }
    return GetState() == TS_DEAD;
}

void VTask::WakeUp()
{
    // Before Run the semaphore is the start signal of the thread: a wake-up
    // then would end the thread before the task ran.
    if (fPlatformTask == nullptr || GetState() == TS_CREATED)
        return;
    // Sleep sets this flag to 0 before a fiber waits on it; the 1 stored here is the wake-up. It
    // is accessed atomically because the waker may be on another thread.
    if (fIsFiber)
        std::atomic_ref<int>(fSleepFlag).store(1, std::memory_order_release);
    else
        fPlatformTask->WakeUp();
}

void VTask::SetName(const VString& name)
{
    {
        StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
        if (fName == nullptr)
            fName = new VString(name);
        else
            fName->FromString(name);
    }
    // macOS lets a thread name only itself, so a name given from another thread is kept in fName
    // without reaching the system here.
    if (GetCurrent() == this)
        fManager->GetPlatformManager().SetCurrentThreadName(name, fID);
}

void VTask::GetName(VString& name) const
{
    StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
    if (fName != nullptr)
        name.FromString(*fName);
    else
        name.Clear();
}

void* VTask::GetSystemID() const
{
    return fPlatformTask != nullptr ? reinterpret_cast<void*>(fPlatformTask->GetThread()) : nullptr;
}

bool VTask::GetCPUUsage(double& usage) const
{
    return fPlatformTask != nullptr && fPlatformTask->GetCPUUsage(usage);
}

bool VTask::GetCPUTimes(double& systemSeconds, double& userSeconds) const
{
    return fPlatformTask != nullptr && fPlatformTask->GetCPUTimes(systemSeconds, userSeconds);
}

unsigned long VTask::GetStackSize() const
{
    // Zero stands for the default size; it is looked up at the first question and then remembered.
    if (fStackSize == 0) {
        const bool isMain = fManager->GetMainTask() == this;
        fStackSize =
            static_cast<unsigned long>(isMain ? fManager->GetStackSizeForMainTask() : fManager->GetDefaultStackSize());
    }
    return fStackSize;
}

uint32 VTask::GetDialectCode() const
{
    const VIntlMgr* manager = fIntlMgr != nullptr ? fIntlMgr : ProcessIntlMgr();
    return manager != nullptr ? manager->GetDialectCode() : 0;
}

void VTask::SetOstraTask(VOstraTask* task, IRefCountable* keeper)
{
    // Both pointers change under one lock, so RetainOstraTask cannot pair a new task with an old
    // keeper.
    StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
    fOstraTask = task;
    fOstraTaskKeeper = keeper;
}

VOstraTask* VTask::RetainOstraTask() const
{
    StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
    // The caller's reference is taken on the keeper, not on the returned task, and under the lock,
    // before _Exit can clear the two.
    if (fOstraTaskKeeper != nullptr)
        fOstraTaskKeeper->Retain();
    return fOstraTask;
}

void VTask::RegisterIdler(IIdleable* idler)
{
    if (idler == nullptr)
        return;
    StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
    if (std::find(fIdlers.begin(), fIdlers.end(), idler) == fIdlers.end())
        fIdlers.push_back(idler);
    // Cleared even when the idler was already listed, so a pass in progress ends in that case too.
    fIdlersUnchanged = false;
}

void VTask::UnregisterIdler(IIdleable* idler)
{
    // Also from another thread: an idler that is destroyed or moves to
    // another task must not stay listed here. A pass of CallIdlers sees the
    // change before its next call and ends.
    StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
    auto found = std::find(fIdlers.begin(), fIdlers.end(), idler);
    if (found != fIdlers.end())
        fIdlers.erase(found);
    fIdlersUnchanged = false;
}

void VTask::CallIdlers()
{
    if (GetCurrent() != this)
        return;
    // The pass works on a copy and holds no lock during Idle, so an idler may register or
    // unregister idlers. The flag tells that the copy is outdated; the idlers then left out get
    // their turn in a later pass.
    std::vector<IIdleable*> idlers;
    {
        StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
        idlers = fIdlers;
        fIdlersUnchanged = true;
    }
    for (IIdleable* idler : idlers) {
        {
            StLocker<XTaskMgrMutexImpl> lock(fManager->GetLock());
            if (!fIdlersUnchanged)
                break;  // an idler changed the list: the pass ends
        }
        idler->Idle();
    }
}

bool VTask::_CheckIdleEvents()
{
    // Idle work may itself execute messages and come back here; fIdling keeps it from nesting.
    if (fIdling)
        return false;
    const int32 now = static_cast<int32>(VSystem::GetCurrentTicks());
    // Computed in 64 bits because the tick count may wrap: from 2147483647 to -2147483648 the
    // distance is 4294967295, which would overflow an int32. The absolute value lets a count that
    // jumped backwards trigger idling too. With a period of 6 and a last pass at 100, tick 106 is
    // too early and 107 runs.
    const int64 distance = static_cast<int64>(fLastIdleTicks) - now;
    if ((distance < 0 ? -distance : distance) <= fIdlePeriod)
        return false;
    fIdling = true;
    fLastIdleTicks = now;
    DoIdle();
    CallIdlers();
    fManager->_CheckDelayedMessages();
    fIdling = false;
    return true;
}

void VTask::DisposeAllData()
{
    std::vector<void*> data;
    std::vector<uint32> generations;
    // The task's vectors are already empty while the manager disposes of the values, so no value
    // can be disposed of twice. The generations go along, index for index.
    data.swap(fData);
    generations.swap(fDataGenerations);
    fManager->DisposeData(data, generations);
}

VTask* VTask::GetCurrent()
{
    return VTaskMgr::GetCurrentTask();
}

int32 VTask::GetCurrentID()
{
    return VTaskMgr::Get()->GetCurrentTaskID();
}

bool VTask::IsCurrentMain()
{
    VTask* main = VTaskMgr::Get()->GetMainTask();
    // Before the task manager is ready there may be no task to compare with; the caller then
    // counts as main as long as no main task exists.
    if (!VTaskMgr::sInstanceInited.load(std::memory_order_acquire))
        return main == nullptr;
    return main != nullptr && GetCurrent() == main;
}

VIntlMgr* VTask::GetCurrentIntlManager()
{
    // The task's own manager comes first, then the process's, then the default. The pointer is
    // borrowed: the caller must retain it to keep it beyond a change of manager.
    if (VTask* task = GetCurrent(); task != nullptr && task->fIntlMgr != nullptr)
        return task->fIntlMgr;
    return ProcessIntlMgr();
}

UniChar VTask::GetWildChar()
{
    const VIntlMgr* manager = GetCurrentIntlManager();
    return manager != nullptr ? manager->GetWildChar() : u'@';
}

void VTask::SetCurrentIntlManager(VIntlMgr* manager)
{
    VTask* task = GetCurrent();
    if (task == nullptr || manager == nullptr || manager == task->fIntlMgr)
        return;
    // The task takes its own reference before the previous manager is released. Setting the
    // manager already in use returned above.
    manager->Retain();
    if (VIntlMgr* previous = std::exchange(task->fIntlMgr, manager))
        previous->Release();
}

void VTask::SetCurrentDialectCode(uint32 dialect, uint8 options)
{
    if (GetCurrent() == nullptr)
        return;
    VIntlMgr* manager = VIntlMgr::Create(dialect, dialect, options);
    if (manager == nullptr)
        return;
    SetCurrentIntlManager(manager);
    // Gives back the reference from Create; the task holds its own by now.
    manager->Release();
}

// With create false, asking about errors allocates nothing for a task that has had none. The
// context stays the task's and is released in its destructor.
VErrorTaskContext* VTask::GetErrorContext(bool create)
{
    VTask* task = GetCurrent();
    if (task == nullptr)
        return nullptr;
    if (task->fErrorContext == nullptr && create)
        task->fErrorContext = new VErrorTaskContext();
    return task->fErrorContext;
}

bool VTask::PushError(VErrorBase* error)
{
    if (error == nullptr)
        return false;
    VErrorTaskContext* context = GetErrorContext(true);
    if (context == nullptr)
        return false;  // a thread that is no task keeps no errors
    bool silenced = false;
    const bool pushed = context->PushError(error, &silenced);
    // The debug manager hears only of errors that were really pushed and not silenced by the
    // context.
    if (pushed && !silenced)
        VDebugMgr::Get()->ErrorThrown(error);
    return pushed;
}

// Consumes the caller's reference whether or not the error was pushed, so a freshly made error can
// be passed without keeping it.
bool VTask::PushRetainedError(VErrorBase* error)
{
    const bool pushed = PushError(error);
    if (error != nullptr)
        error->Release();
    return pushed;
}

void VTask::PushErrors(const VErrorContext* context)
{
    // Leaving early for an empty context avoids creating one for the current task for nothing.
    if (context == nullptr || context->IsEmpty())
        return;
    if (VErrorTaskContext* task = GetErrorContext(true))
        task->PushErrorsFromContext(context);
}

VError VTask::GetLastError()
{
    const VErrorTaskContext* context = GetErrorContext(false);
    return context != nullptr ? context->GetLastError() : VE_OK;
}

bool VTask::FailedForMemory()
{
    const VErrorTaskContext* context = GetErrorContext(false);
    return context != nullptr && context->FailedForMemory();
}

void VTask::FlushErrors()
{
    if (VErrorTaskContext* context = GetErrorContext(false))
        context->Flush();
}

// Only the outermost wait sets the reason. If a message executed inside WaitForDeath calls Sleep,
// the reason stays eWaitReasonDeath, this answers false, and the inner _LeaveWait leaves it
// untouched.
bool VTask::_EnterWait(int32 reason)
{
    int32 none = eWaitReasonNone;
    return fWaitReason.compare_exchange_strong(none, reason, std::memory_order_relaxed);
}

void VTask::_LeaveWait(bool entered)
{
    if (entered)
        fWaitReason.store(eWaitReasonNone, std::memory_order_relaxed);
}

void VTask::Sleep(int32 milliseconds)
{
    if (milliseconds < 1) {
        VTaskMgr::YieldNow();
        return;
    }
    VTask* task = GetCurrent();
    if (task == nullptr || task->fPlatformTask == nullptr)
        return;
    const bool entered = task->_EnterWait(eWaitReasonSleep);
    if (task->fIsFiber) {
        // Starts from 0, the value handed to the wait; a 1 left by an earlier WakeUp is discarded.
        std::atomic_ref<int>(task->fSleepFlag).store(0, std::memory_order_release);
        task->fManager->CurrentFiberWaitFlagWithTimeout(&task->fSleepFlag, 0, milliseconds);
    } else {
        task->fPlatformTask->Sleep(milliseconds);
    }
    task->_LeaveWait(entered);
}

void* VTask::GetCurrentData(unsigned long key)
{
    VTask* task = GetCurrent();
    // Keys count from 1, so key 3 lives in slot 2 and 0 is no key. A key beyond the vector simply
    // has no value in this task yet.
    if (task == nullptr || key == 0 || key > task->fData.size() || task->fData[key - 1] == nullptr)
        return nullptr;
    // A value stored under a key since deleted and reused is not the new
    // key's.
    if (task->fDataGenerations[key - 1] != task->fManager->GetDataKeyGeneration(key))
        return nullptr;
    return task->fData[key - 1];
}

void VTask::SetCurrentData(unsigned long key, void* value)
{
    VTask* task = GetCurrent();
    if (task == nullptr || key == 0)
        return;
    // Both vectors grow together to keep their indexes equal: storing under key 5 with two slots
    // present adds slots 2 to 4, empty and with generation 0.
    if (task->fData.size() < key) {
        task->fData.resize(key, nullptr);
        task->fDataGenerations.resize(key, 0);
    }
    // A previous value under the key is overwritten without being disposed of; that is left to the
    // caller.
    task->fData[key - 1] = value;
    task->fDataGenerations[key - 1] = task->fManager->GetDataKeyGeneration(key);
}

}  // namespace vemo

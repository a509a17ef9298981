#pragma once
// A toolbox task: a preemptive thread or a cooperative fiber with its own
// message queue, error-context stack, intl manager, idlers, task data, name
// and life-cycle state. The task manager keeps the current task of every
// thread; the static operations below act on it and are harmless outside a
// task (getters answer null, 0 or false, setters do nothing).

#include <atomic>
#include <functional>
#include <map>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VTypes.h"
#include "toolbox/tasks/IMessageable.h"
#include "toolbox/tasks/VDebugContext.h"

namespace vemo {

class IIdleable;
class VActivityToken;
class VErrorBase;
class VErrorContext;
class VErrorTaskContext;
class VDBLanguageContext;
class VIntlMgr;
class VJSONObject;
class VMessage;
class VMessageQueue;
class VOstraTask;
class VString;
class VTaskMgr;
class XMacTask;

enum ETaskStyle : int32 {
    eTaskStylePreemptive = 1,
    eTaskStyleFiber = 3,
};

enum ETaskState : int32 {
    TS_CREATED = 0,
    TS_STARTING = 1,
    TS_RUNNING = 2,
    TS_DYING = 3,
    TS_DEAD = 4,
};

// Why a task is blocked; 0 when it is not.
enum ETaskWaitReason : int32 {
    eWaitReasonNone = 0,
    eWaitReasonSleep = 1,
    eWaitReasonMessage = 4,
    eWaitReasonAnswer = 5,
    eWaitReasonDeath = 8,
};

class VTask : public VObject, public IMessageable, public IRefCountable {
public:
    // A task that runs `run` once (or DoRun in a loop when `run` is empty)
    // once Run is called. A stack size of 0 stands for the default.
    VTask(unsigned long stackSize, ETaskStyle style, std::function<void()>&& run);
    VTask(VObject* creator, unsigned long stackSize, ETaskStyle style, int (*proc)(VTask*));
    // The main task, on the calling thread.
    explicit VTask(VTaskMgr* manager);
    ~VTask() override;
    VTask(const VTask&) = delete;
    VTask& operator=(const VTask&) = delete;

    // Life cycle.
    bool Run();
    void Kill();
    bool IsDying(int32* outTicks = nullptr) const;
    // Waits at most that long for this task to be dead while the caller
    // executes its own messages; false at once on the current task.
    bool WaitForDeath(int32 milliseconds);
    void WakeUp();
    ETaskState GetState() const { return static_cast<ETaskState>(fState.load(std::memory_order_acquire)); }
    int32 GetWaitReason() const { return fWaitReason.load(std::memory_order_relaxed); }
    int32 GetID() const { return fID; }
    ETaskStyle GetStyle() const { return fStyle; }
    // A fiber task, or the main task of a process that enables fibers.
    bool IsFiber() const { return fIsFiber; }
    uint32 GetKind() const { return fKind; }
    void SetKind(uint32 kind) { fKind = kind; }

    void SetName(const VString& name);
    void GetName(VString& name) const;
    void* GetSystemID() const;
    bool GetCPUUsage(double& usage) const;
    bool GetCPUTimes(double& systemSeconds, double& userSeconds) const;
    unsigned long GetStackSize() const;
    uint32 GetDialectCode() const;
    VDebugContext& GetDebugContext() { return fDebugContext; }
    XMacTask* GetPlatformTask() const { return fPlatformTask; }

    void SetOstraTask(VOstraTask* task, IRefCountable* keeper);
    VOstraTask* RetainOstraTask() const;

    void RegisterIdler(IIdleable* idler);
    void UnregisterIdler(IIdleable* idler);
    void CallIdlers();

    void DisposeAllData();

    using JSONObjectTerminator = std::function<void(VJSONObject*, VDBLanguageContext*)>;
    // Calls the function of every object registered on this task, in the
    // map's order; the registrations stay.
    void TerminateJSONObjects(VDBLanguageContext* context);
    // Registers the object (retained) and its function on the current task,
    // unless it is registered already.
    static void RegisterJSONObject(VJSONObject* object, const JSONObjectTerminator& terminate);
    static void UnregisterJSONObject(VJSONObject* object);

    // The calling thread's task; null outside a task.
    static VTask* GetCurrent();
    static int32 GetCurrentID();
    static bool IsCurrentMain();

    static VIntlMgr* GetCurrentIntlManager();
    static UniChar GetWildChar();
    static void SetCurrentIntlManager(VIntlMgr* manager);
    static void SetCurrentDialectCode(uint32 dialect, uint8 options = 1);

    static VErrorTaskContext* GetErrorContext(bool create);
    // Pushes the error onto the current task's error context, which keeps a
    // reference of its own, and reports it to the debug manager unless a
    // silent or filtering context took it. False for null and outside a task
    // (the error is dropped).
    static bool PushError(VErrorBase* error);
    // PushError, then releases the caller's reference.
    static bool PushRetainedError(VErrorBase* error);
    static void PushErrors(const VErrorContext* context);
    static VError GetLastError();
    static bool FailedForMemory();
    static void FlushErrors();

    // Below 1 ms a yield; outside a task returns at once.
    static void Sleep(int32 milliseconds);

    static void* GetCurrentData(unsigned long key);
    static void SetCurrentData(unsigned long key, void* value);

    // Ends the current task's activity token before the task dies: a task
    // that runs for the whole process (the logger's) does not keep the
    // process counted as active.
    static void ReleaseCurrentActivityToken();

    // Messages.
    bool AddMessage(VMessage* message);
    VMessageQueue* RetainMessageQueue();
    bool _AllocateMessageQueueIfNeeded();
    static bool ExecuteMessages(bool allowIdle);
    static bool ExecuteMessagesWithTimeout(int32 milliseconds, bool allowIdle);
    static VMessage* RetainMessageWithTimeout(int32 milliseconds);
    static void WaitAndExecuteMessages(int32 milliseconds, bool* outResult);
    static void WaitAndExecuteMessages();
    void SetMessageQueueEvent();
    void CancelMessages(IMessageable* target);
    bool IsAnyMessagePending() const;
    bool IsResponding() const;
    int32 GetMessageQueueStamp() const;

    // For the platform task and the task manager.
    void _Run();
    void _SetStateDead();
    bool _MoveToDying();
    void _SetStackTop(void* top);
    bool _CheckIdleEvents();
    // The registry link: changed under the task manager's lock, read by its
    // lock-free lookups too.
    VTask* _GetNextTask() const { return fNextTask.load(std::memory_order_acquire); }
    void _SetNextTask(VTask* next) { fNextTask.store(next, std::memory_order_release); }
    void _ForceStateDead() { fState.exchange(TS_DEAD); }
    // Wakes the fiber-form Sleep.
    int* _GetSleepFlag() { return &fSleepFlag; }

protected:
    virtual void DoInit() {}
    virtual void DoDeInit() {}
    // Called in a loop until it returns false or the task is dying.
    virtual bool DoRun() { return true; }
    virtual void DoIdle() {}
    virtual void DoPrepareToDie() {}

private:
    void _Construct(unsigned long stackSize, ETaskStyle style);
    void _Exit();
    void _ClearJSONObjects();
    bool _CompareAndSwapState(int32 from, int32 to);
    void _ReleaseActivityToken();
    bool _ExecuteMessages(VMessage* message, bool allowIdle);
    VMessage* _RetainMessageWithTimeout(int32 milliseconds, bool* outTimedOut);
    bool _WaitAndExecuteMessages(int32 milliseconds, bool withEnd);
    // Sets the wait reason when none is set; true when this call set it.
    bool _EnterWait(int32 reason);
    void _LeaveWait(bool entered);

    friend class VMessage;
    friend class VTaskMgr;  // the registry links and the kill-all sweep

    // Seldom read, they fill the rest of the reference count's line: the
    // count changes with every message posted to the task, and a field that
    // the task reads all the time (its ID, read by every lock it takes)
    // would be taken from it each time. The fields from the platform task on
    // start the next line.
    VString* fName = nullptr;  // owned
    mutable unsigned long fStackSize = 0;
    uint32 fKind = 0;
    int32 fIdlePeriod = 0;
    alignas(64) XMacTask* fPlatformTask = nullptr;  // owned
    int32 fID = 0;
    ETaskStyle fStyle = eTaskStylePreemptive;
    VTaskMgr* fManager = nullptr;
    std::atomic<int32> fState{TS_CREATED};
    std::atomic<int32> fWaitReason{0};
    std::atomic<uint32> fDyingStamp{0};
    std::atomic<VTask*> fNextTask{nullptr};
    int32 fLastIdleTicks = 0;
    std::function<void()> fRun;
    std::atomic<VMessageQueue*> fMessageQueue{nullptr};  // one reference
    std::atomic<int32> fWakeCounter{0};
    VErrorTaskContext* fErrorContext = nullptr;  // one reference
    bool fIsFiber = false;
    bool fIsPreemptive = false;
    VDebugContext fDebugContext;
    std::vector<IIdleable*> fIdlers;
    bool fIdlersUnchanged = false;
    bool fIdling = false;
    std::vector<void*> fData;
    std::vector<uint32> fDataGenerations;                  // the key's generation for each value
    VIntlMgr* fIntlMgr = nullptr;                          // one reference
    std::vector<VMessageQueue*>* fDeathWaiters = nullptr;  // owned; one reference each
    int fSleepFlag = 0;
    std::atomic<uint32> fLastLoopTime{0};
    std::map<VJSONObject*, JSONObjectTerminator> fJSONObjects;  // one reference per key
    VOstraTask* fOstraTask = nullptr;
    IRefCountable* fOstraTaskKeeper = nullptr;
    // Made by Run, ended when the task dies or gives it up itself; set on
    // the starting thread and taken on the task's own.
    std::atomic<VActivityToken*> fActivityToken{nullptr};  // one reference
};

}  // namespace vemo

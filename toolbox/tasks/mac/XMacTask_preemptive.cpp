/*
 * Runs a task on its own thread, or adopts the calling thread for the main task. _CreateThread
 * starts _ThreadProc, which publishes its thread ID and then waits on fSemaphore; the signal from
 * Run lets it go on to the task. Freeze, Sleep and WakeUp use the same semaphore later. The
 * destructor signals it once more before joining, so a thread that was never run can end.
 */
#include "toolbox/tasks/mac/XMacTask_preemptive.h"

#include <string>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/tasks/mac/XMacFiber.h"

namespace vemo {

namespace {

void PushSystemError(uint32 signature, int code)
{
    VTask::PushRetainedError(new VErrorBase(MakeVError(signature, code)));
}

}  // namespace

XMacTask_preemptive::XMacTask_preemptive(VTask* task, bool adopted) : XMacTask(task)
{
    // fHasThread stays false here, so Run answers false and the destructor does not join a thread
    // it did not make.
    fAdopted = adopted;
    fThread = platform::CurrentThread();
    fThreadID = platform::CurrentThreadID();
    fStackSize = platform::CurrentThreadStackSize();
    fStackTop = static_cast<char*>(platform::CurrentThreadStackTop());
    if (VTaskMgr::Get()->AreFibersEnabled()) {
        fFiber = XMacFiber::CreateFiberForThread();
        fFiberOwner = task;
    }
    int error = 0;
    fSemaphore = platform::CreateSemaphore(&error);
}

XMacTask_preemptive::~XMacTask_preemptive()
{
    if (fSemaphore != nullptr) {
        // A thread still waiting to start wakes, sees that its task is not
        // starting and ends.
        platform::SignalSemaphore(fSemaphore);
        if (fHasThread && !fAdopted) {
            if (fThread == platform::CurrentThread())
                platform::DetachThread(fThread);  // a task released on its own thread
            else
                platform::JoinThread(fThread);
        }
        // Comes after the join, as the thread may still be waiting on the semaphore until then.
        platform::DestroySemaphore(fSemaphore);
    }
}

XMacTask_preemptive* XMacTask_preemptive::Create(VTask* task)
{
    auto* made = new XMacTask_preemptive(task);
    if (!made->_CreateThread()) {
        delete made;
        return nullptr;
    }
    return made;
}

bool XMacTask_preemptive::_CreateThread()
{
    int error = 0;
    fSemaphore = platform::CreateSemaphore(&error);
    if (fSemaphore == nullptr) {
        PushSystemError(kSIGNATURE_MACH, error);
        return false;
    }
    platform::ThreadHandle thread = 0;
    const int result = platform::CreateThread(fTask->GetStackSize(), _ThreadProc, this, &thread);
    if (result != 0) {
        // The semaphore already made is freed by the destructor when Create deletes the object.
        PushSystemError(kSIGNATURE_POSIX, result);
        return false;
    }
    fThread = thread;
    fHasThread = true;
    // The task's ID is its thread's: wait until the thread told it.
    fPublishedID.wait(0, std::memory_order_acquire);
    fThreadID = fPublishedID.load(std::memory_order_acquire);
    return true;
}

void XMacTask_preemptive::_ThreadProc(void* argument)
{
    auto* self = static_cast<XMacTask_preemptive*>(argument);
    // Must come before the semaphore wait: the creator blocks until the ID is set and could not
    // get as far as Run otherwise.
    self->fPublishedID.store(platform::CurrentThreadID(), std::memory_order_release);
    self->fPublishedID.notify_one();
    while (platform::WaitSemaphore(self->fSemaphore) == platform::SemaphoreWait::Interrupted) {
    }
    // The task's state must be TS_STARTING before Run signals; in any other state the thread ends
    // without running the task.
    if (self->fTask->GetState() != TS_STARTING)
        return;  // destroyed without being run
    char top = 0;
    self->_RecordCurrentThread(&top);
    VTaskMgr::Get()->GetPlatformManager().SetCurrentTask(self->fTask);
    self->_Run();
    VTask* task = self->fTask;
    VTaskMgr::Get()->GetPlatformManager().SetCurrentTask(nullptr);
    // Comes last and goes through the local: once the task is dead its platform object may be
    // released, so self is not touched again.
    task->_SetStateDead();
}

bool XMacTask_preemptive::Run()
{
    if (!fHasThread)
        return false;
    platform::SignalSemaphore(fSemaphore);
    return true;
}

void XMacTask_preemptive::WakeUp()
{
    if (fSemaphore != nullptr)
        platform::SignalSemaphore(fSemaphore);
}

void XMacTask_preemptive::Freeze()
{
    if (fSemaphore == nullptr)
        return;
    while (platform::WaitSemaphore(fSemaphore) == platform::SemaphoreWait::Interrupted) {
    }
}

void XMacTask_preemptive::Sleep(int32 milliseconds)
{
    // Unlike Freeze, this does not wait again when interrupted, so it may return early. A WakeUp
    // signalled beforehand is kept by the semaphore and ends the wait at once.
    if (fSemaphore != nullptr)
        platform::WaitSemaphore(fSemaphore, milliseconds);
}

}  // namespace vemo

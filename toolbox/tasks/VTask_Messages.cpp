// The message loop of a task.

#include <algorithm>

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/IFiberScheduler.h"
#include "toolbox/tasks/VMessage.h"
#include "toolbox/tasks/VMessageQueue.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

// Makes the queue on first use without a lock, so several threads may call this at once. The
// compare-exchange lets exactly one new queue in, and a thread that loses drops its own and uses
// the winner's. After the call fMessageQueue is not null.
bool VTask::_AllocateMessageQueueIfNeeded()
{
    if (fMessageQueue.load(std::memory_order_acquire) != nullptr)
        return true;
    auto* made = new VMessageQueue();
    VMessageQueue* expected = nullptr;
    if (!fMessageQueue.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        made->Release();  // another thread made it first
    return true;
}

bool VTask::AddMessage(VMessage* message)
{
    _AllocateMessageQueueIfNeeded();
    return fMessageQueue.load(std::memory_order_acquire)->AddMessage(message);
}

VMessageQueue* VTask::RetainMessageQueue()
{
    _AllocateMessageQueueIfNeeded();
    VMessageQueue* queue = fMessageQueue.load(std::memory_order_acquire);
    queue->Retain();
    return queue;
}

// Consumes the caller's reference to the message, then drains the queue until it has nothing
// ready. The result tells whether a message was passed in, and idle events are checked only when
// none was, so a busy pass skips them.
bool VTask::_ExecuteMessages(VMessage* message, bool allowIdle)
{
    const bool given = message != nullptr;
    while (message != nullptr) {
        {
            // The inner block ends the error context before the message is released, so each
            // message runs in a context of its own.
            StErrorContextInstaller errors(false, false);
            message->Execute();
        }
        message->Release();
        VMessageQueue* queue = fMessageQueue.load(std::memory_order_acquire);
        message = queue != nullptr ? queue->RetainMessage() : nullptr;
    }
    if (!given && allowIdle)
        _CheckIdleEvents();
    // Written only when the millisecond changed: senders touch the task's
    // reference count nearby for every message.
    const uint32 now = VSystem::GetCurrentTime();
    if (fLastLoopTime.load(std::memory_order_relaxed) != now)
        fLastLoopTime.store(now, std::memory_order_relaxed);
    return given;
}

// The caller gets one reference to the message. A null message with the timed-out flag false means
// that a wake-up ended the wait, which _WaitAndExecuteMessages relies on to tell it from a
// timeout.
VMessage* VTask::_RetainMessageWithTimeout(int32 milliseconds, bool* outTimedOut)
{
    // A queued message or a pending wake-up is answered without a wait, so
    // without the wait's bookkeeping.
    if (VMessageQueue* queue = fMessageQueue.load(std::memory_order_acquire)) {
        VMessage* message = nullptr;
        if (queue->RetainMessageIfReady(&message)) {
            if (outTimedOut != nullptr)
                *outTimedOut = false;
            return message;
        }
    }
    // The scheduler is retained across the wait, so the flag set before it is cleared on the same
    // object even if the manager gets another scheduler meanwhile.
    IFiberScheduler* scheduler = fIsFiber ? fManager->RetainFiberScheduler() : nullptr;
    if (scheduler != nullptr)
        scheduler->SetDirectUpdateAllowedEvenIfWaitingForFlag(true);
    const bool entered = _EnterWait(eWaitReasonMessage);
    _AllocateMessageQueueIfNeeded();
    VMessage* message =
        fMessageQueue.load(std::memory_order_acquire)->RetainMessageWithTimeout(milliseconds, outTimedOut);
    _LeaveWait(entered);
    if (scheduler != nullptr) {
        scheduler->SetDirectUpdateAllowedEvenIfWaitingForFlag(false);
        scheduler->Release();
    }
    return message;
}

// Never waits: it runs what is queued for the calling thread's task. False means no task or no
// message at the start, though idle events may have run.
bool VTask::ExecuteMessages(bool allowIdle)
{
    VTask* task = GetCurrent();
    if (task == nullptr)
        return false;
    VMessageQueue* queue = task->fMessageQueue.load(std::memory_order_acquire);
    return task->_ExecuteMessages(queue != nullptr ? queue->RetainMessage() : nullptr, allowIdle);
}

bool VTask::ExecuteMessagesWithTimeout(int32 milliseconds, bool allowIdle)
{
    VTask* task = GetCurrent();
    if (task == nullptr)
        return false;
    bool timedOut = false;
    return task->_ExecuteMessages(task->_RetainMessageWithTimeout(milliseconds, &timedOut), allowIdle);
}

VMessage* VTask::RetainMessageWithTimeout(int32 milliseconds)
{
    VTask* task = GetCurrent();
    if (task == nullptr)
        return nullptr;
    bool timedOut = false;
    return task->_RetainMessageWithTimeout(milliseconds, &timedOut);
}

// True only when the full time passed; a wake-up or a dying task gives false. Without withEnd the
// milliseconds are ignored and the loop ends only in those two ways.
bool VTask::_WaitAndExecuteMessages(int32 milliseconds, bool withEnd)
{
    // Remembered before the first wait: if a message executed below waits itself and uses up the
    // queue's event, the changed counter still ends this loop.
    const int32 wakeCounter = fWakeCounter.load(std::memory_order_acquire);
    const uint32 start = VSystem::GetCurrentTime();
    if (GetState() >= TS_DYING)
        return false;
    for (;;) {
        if (fWakeCounter.load(std::memory_order_acquire) != wakeCounter)
            return false;
        int32 slice = 1000;
        if (withEnd) {
            // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to
            // 0x00000100 gives 512 ms.
            const uint32 elapsed = VSystem::GetCurrentTime() - start;
            const uint32 remaining =
                elapsed < static_cast<uint32>(milliseconds) ? static_cast<uint32>(milliseconds) - elapsed : 0;
            // Waits at most a second at a time, so the task's state and idle events are looked at
            // in between. With 2500 ms and no messages the slices are about 1000, 1000 and 500.
            slice = static_cast<int32>(std::min<uint32>(remaining, 1000));
        }
        bool timedOut = false;
        VMessage* message = _RetainMessageWithTimeout(slice, &timedOut);
        if (message == nullptr && !timedOut)
            return false;  // a wake-up ended the wait
        // After a timeout the message is null, which makes this call check the idle events.
        _ExecuteMessages(message, true);
        if (withEnd && VSystem::GetCurrentTime() - start >= static_cast<uint32>(milliseconds))
            return true;
        if (GetState() >= TS_DYING)
            return false;
    }
}

// Below 1 ms it reports true at once, without executing messages or needing a current task.
// Otherwise a thread without a task gets false.
void VTask::WaitAndExecuteMessages(int32 milliseconds, bool* outResult)
{
    bool result = true;
    if (milliseconds >= 1) {
        VTask* task = GetCurrent();
        result = task != nullptr && task->_WaitAndExecuteMessages(milliseconds, true);
    }
    if (outResult != nullptr)
        *outResult = result;
}

void VTask::WaitAndExecuteMessages()
{
    if (VTask* task = GetCurrent())
        task->_WaitAndExecuteMessages(0, false);
}

void VTask::SetMessageQueueEvent()
{
    _AllocateMessageQueueIfNeeded();
    // Raised before the event is set, so that a loop woken by the event already finds the counter
    // changed.
    fWakeCounter.fetch_add(1, std::memory_order_acq_rel);
    fMessageQueue.load(std::memory_order_acquire)->SetEvent();
}

void VTask::CancelMessages(IMessageable* target)
{
    if (VMessageQueue* queue = fMessageQueue.load(std::memory_order_acquire))
        queue->CancelMessages(target);
}

bool VTask::IsAnyMessagePending() const
{
    const VMessageQueue* queue = fMessageQueue.load(std::memory_order_acquire);
    return queue != nullptr && !queue->IsEmpty();
}

// Compares with the time _ExecuteMessages last stored: 999 ms ago still counts as responding, 1000
// ms does not.
bool VTask::IsResponding() const
{
    return VSystem::GetCurrentTime() - fLastLoopTime.load(std::memory_order_relaxed) < 1000u;
}

int32 VTask::GetMessageQueueStamp() const
{
    const VMessageQueue* queue = fMessageQueue.load(std::memory_order_acquire);
    return queue != nullptr ? queue->GetStamp() : 0;
}

}  // namespace vemo

/*
 * Carries a message to its target's task and sees that each flight has one ending. fContext is
 * both the link to the target and the in-flight mark: whoever exchanges it for null owns the
 * ending, be it the executing task, an abort or a sender whose time ran out, and the others find
 * null. SendTo blocks on fAnswerEvent, while PostToAndWaitExecutingMessages is woken through the
 * caller's own queue, so that it can go on executing messages. fAnswered and fAborted tell the
 * waiting side how it ended, and the next send or post clears them.
 */
#include "toolbox/tasks/VMessage.h"

#include <algorithm>
#include <utility>

#include "toolbox/foundation/VSyncEvent.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/IMessageable.h"
#include "toolbox/tasks/VMessageQueue.h"
#include "toolbox/tasks/VMessagingContext.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

namespace {

void ReleaseContext(VMessagingContext* context)
{
    if (context != nullptr)
        context->Release();
}

}  // namespace

VMessage::~VMessage()
{
    // The last reference is gone: no other thread reaches the fields, and
    // plain loads spare the three exchanges.
    ReleaseContext(fContext.load(std::memory_order_relaxed));
    if (VSyncEvent* event = fAnswerEvent.load(std::memory_order_relaxed))
        event->Release();
    if (VMessageQueue* queue = fAnswerQueue.load(std::memory_order_relaxed))
        queue->Release();
}

void VMessage::DoExecute()
{
    // A target that is gone makes this do nothing, yet the message still counts as answered.
    if (IMessageable* target = GetTarget())
        target->DoMessage(*this);
}

bool VMessage::DoCoalesce(const VMessage& /*newMessage*/)
{
    // True keeps both messages queued, so a class that gives a coalescing signature must override
    // this as well to merge anything.
    return true;
}

IMessageable* VMessage::GetTarget() const
{
    // While _Finish runs the message, fContext is already empty and the target is found through
    // fExecutingContext. A message run directly by _Send or _Post still has it in fContext.
    const VMessagingContext* context = fExecutingContext;
    if (context == nullptr)
        context = fContext.load(std::memory_order_acquire);
    return context != nullptr ? context->GetTarget() : nullptr;
}

VTask* VMessage::_InstallContextAndRetainTask(VMessagingContext* context)
{
    // Clears the results of an earlier flight, so that a reused message does not look answered
    // before it has run.
    fAnswered.store(false, std::memory_order_relaxed);
    fAborted.store(false, std::memory_order_relaxed);
    VTask* task = context != nullptr ? context->RetainValidTask() : nullptr;
    if (task == nullptr) {
        // The context's reference is used up in either case: released here on failure, kept in
        // fContext on success. Callers must not release it again, but they owe a Release for the
        // returned task.
        ReleaseContext(context);
        return nullptr;
    }
    ReleaseContext(fContext.exchange(context, std::memory_order_acq_rel));
    return task;
}

void VMessage::_Finish(bool answered)
{
    VMessagingContext* context = _TakeContext();
    if (context == nullptr)
        return;  // aborted, timed out or already run
    // Keep the event and the queue alive while they are signalled: the
    // waiting sender may drop them as soon as it sees the flag.
    VSyncEvent* event = fAnswerEvent.load(std::memory_order_acquire);
    VMessageQueue* queue = fAnswerQueue.load(std::memory_order_acquire);
    if (event != nullptr)
        event->Retain();
    if (queue != nullptr)
        queue->Retain();
    if (answered) {
        fExecutingContext = context;
        DoExecute();
        fExecutingContext = nullptr;
    }
    (answered ? fAnswered : fAborted).store(true, std::memory_order_release);
    if (event != nullptr) {
        event->Signal();
        event->Release();
    }
    if (queue != nullptr) {
        queue->SetEvent();
        queue->Release();
    }
    context->Release();
}

void VMessage::Execute()
{
    _Finish(true);
}

void VMessage::Abort()
{
    _Finish(false);
}

bool VMessage::_Send(VMessagingContext* context, int32 milliseconds, bool waitForever)
{
    VTask* task = _InstallContextAndRetainTask(context);
    if (task == nullptr)
        return false;
    // Waiting here for the calling task's own queue would never end, so the message runs directly.
    if (task == VTask::GetCurrent()) {
        DoExecute();
        AnswerIt();
        ReleaseContext(_TakeContext());
        task->Release();
        return true;
    }
    auto* event = new VSyncEvent();
    // In place before the message is queued, since the target may finish it before AddMessage even
    // returns.
    if (VSyncEvent* previous = fAnswerEvent.exchange(event))
        previous->Release();
    if (!task->AddMessage(this)) {
        ReleaseContext(_TakeContext());
        task->Release();
        if (VSyncEvent* mine = fAnswerEvent.exchange(nullptr))
            mine->Release();
        return false;
    }
    task->Release();
    VTask* caller = VTask::GetCurrent();
    const bool entered = caller != nullptr && caller->_EnterWait(eWaitReasonAnswer);
    const bool signalled = waitForever ? event->Lock() : event->Lock(milliseconds);
    bool result = false;
    // A signal means the message ended, and fAborted tells how. After a time-out, getting the
    // context back withdraws the message, and a later Execute finds null and returns. If the
    // context is already gone the target has begun, and the wait goes on without limit, so a send
    // limited to 50 ms can last longer than that.
    if (signalled) {
        result = !fAborted.load(std::memory_order_acquire);
    } else if (VMessagingContext* still = _TakeContext()) {
        // Not run yet: it never will be.
        fAborted.store(true, std::memory_order_release);
        still->Release();
    } else {
        // The target is executing it right now.
        event->Lock();
        result = !fAborted.load(std::memory_order_acquire);
    }
    if (caller != nullptr)
        caller->_LeaveWait(entered);
    if (VSyncEvent* mine = fAnswerEvent.exchange(nullptr))
        mine->Release();
    return result;
}

bool VMessage::_Post(VMessagingContext* context, bool executeNowIfSameTask)
{
    VTask* task = _InstallContextAndRetainTask(context);
    if (task == nullptr)
        return false;
    if (executeNowIfSameTask && task == VTask::GetCurrent()) {
        DoExecute();
        AnswerIt();
        ReleaseContext(_TakeContext());
        task->Release();
        return true;
    }
    // Once queued, the message may already have run by the time this returns.
    const bool queued = task->AddMessage(this);
    task->Release();
    if (!queued)
        ReleaseContext(_TakeContext());
    return queued;
}

bool VMessage::SendTo(IMessageable* target)
{
    if (target == nullptr || IsInFlight())
        return false;
    return _Send(target->RetainMessagingContext(), 0, true);
}

bool VMessage::SendTo(IMessageable* target, int32 milliseconds)
{
    if (target == nullptr || IsInFlight())
        return false;
    return _Send(target->RetainMessagingContext(), milliseconds, false);
}

bool VMessage::PostTo(IMessageable* target, bool executeNowIfSameTask, int32 delayMilliseconds)
{
    if (target == nullptr)
        return false;
    // Tested before the target's context is retained, so there is no reference to give back.
    if (IsInFlight())
        return true;
    return SendOrPostTo(target->RetainMessagingContext(), delayMilliseconds, executeNowIfSameTask, false, 0);
}

bool VMessage::SendOrPostTo(VMessagingContext* context, int32 delayMilliseconds, bool executeNowIfSameTask, bool send,
                            int32 sendTimeoutMilliseconds)
{
    if (context == nullptr || IsInFlight()) {
        // The caller handed its reference over, so a refusal has to release it too.
        ReleaseContext(context);
        return false;
    }
    // A delay takes precedence: send, its time-out and executeNowIfSameTask are then not used. The
    // context is installed now, so the message counts as in flight during the delay; RePost
    // fetches the task again when it is due.
    if (delayMilliseconds != 0) {
        VTask* task = _InstallContextAndRetainTask(context);
        if (task == nullptr)
            return false;
        task->Release();
        return VTaskMgr::Get()->RegisterDelayedMessage(this, delayMilliseconds);
    }
    if (send)
        return _Send(context, sendTimeoutMilliseconds, false);
    return _Post(context, executeNowIfSameTask);
}

void VMessage::RePost()
{
    // No context means the message ended during the delay, for example by an abort, and there is
    // nothing to queue.
    VMessagingContext* context = _TakeContext();
    if (context == nullptr)
        return;
    VTask* task = context->RetainValidTask();
    if (task == nullptr) {
        context->Release();  // the target is gone or stopped: dropped
        return;
    }
    ReleaseContext(fContext.exchange(context, std::memory_order_acq_rel));
    if (!task->AddMessage(this))
        ReleaseContext(_TakeContext());
    task->Release();
}

bool VMessage::ActivateContext(IMessageable* target)
{
    VMessagingContext* context = target != nullptr ? target->RetainMessagingContext() : nullptr;
    // Marks the message as in flight without queueing it; a null target clears the mark instead.
    ReleaseContext(fContext.exchange(context, std::memory_order_acq_rel));
    return context != nullptr;
}

bool VMessage::PostToAndWaitExecutingMessages(IMessageable* target)
{
    return PostToAndWaitExecutingMessages(target, -1);
}

bool VMessage::PostToAndWaitExecutingMessages(IMessageable* target, int32 milliseconds)
{
    if (target == nullptr || IsInFlight())
        return false;
    VTask* caller = VTask::GetCurrent();
    if (caller == nullptr)
        return false;
    const bool forever = milliseconds < 0;
    // Registered before the post, so that _Finish can wake this task through its queue however
    // early the message ends.
    if (VMessageQueue* previous = fAnswerQueue.exchange(caller->RetainMessageQueue()))
        previous->Release();
    const uint32 start = VSystem::GetCurrentTime();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32.
    auto elapsed = [start] { return VSystem::GetCurrentTime() - start; };
    if (_Post(target->RetainMessagingContext(), true) && !Answered()) {
        for (;;) {
            int32 slice = 1000;
            if (!forever) {
                const uint32 spent = elapsed();
                const uint32 limit = static_cast<uint32>(milliseconds);
                // With a limit of 2500, waits that use their full slices last 1000, 1000 and 500.
                // The cap makes the loop look at its end conditions again even if no wake-up
                // comes.
                slice = spent < limit ? static_cast<int32>(std::min<uint32>(limit - spent, 1000)) : 0;
            }
            const bool entered = caller->_EnterWait(eWaitReasonAnswer);
            VTask::ExecuteMessagesWithTimeout(slice, true);
            caller->_LeaveWait(entered);
            if (Answered() || fAborted.load(std::memory_order_acquire))
                break;
            if (!forever && elapsed() >= static_cast<uint32>(milliseconds))
                break;
            // A dying task gives up a limited wait early, but an unlimited one goes on until the
            // message ends.
            if (!forever && caller->GetState() >= TS_DYING)
                break;
        }
        if (VMessagingContext* still = _TakeContext()) {
            fAborted.store(true, std::memory_order_release);
            still->Release();
        } else {
            // The context was taken by whoever ends the message, so this waits for one of the
            // flags. Returning earlier could leave a function running that uses the caller's data.
            while (!Answered() && !fAborted.load(std::memory_order_acquire))
                VTask::Sleep(10);
        }
    }
    if (VSyncEvent* event = fAnswerEvent.exchange(nullptr))
        event->Release();
    if (VMessageQueue* queue = fAnswerQueue.exchange(nullptr))
        queue->Release();
    return Answered();
}

}  // namespace vemo

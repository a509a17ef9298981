#pragma once
// A message to a target's task: sent (the sender waits for its execution or
// a time-out), posted (queued), posted and awaited while the waiting task
// executes its own messages, or delayed. Each message in flight is executed
// or aborted exactly once; it may be reused once it is idle again.

#include <atomic>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class IMessageable;
class VMessageQueue;
class VMessagingContext;
class VSyncEvent;
class VTask;

class VMessage : public VObject, public IRefCountable {
public:
    VMessage() = default;
    ~VMessage() override;
    VMessage(const VMessage&) = delete;
    VMessage& operator=(const VMessage&) = delete;

    // Non-zero: a posted message with the same signature that is still queued
    // is offered the new one (DoCoalesce).
    virtual uint32 GetCoalescingSignature() const { return 0; }
    // The default calls the target's DoMessage.
    virtual void DoExecute();
    // False: this queued message absorbed the new one, which is not queued.
    virtual bool DoCoalesce(const VMessage& newMessage);

    // Waits without limit, or at most `milliseconds`. False for a null
    // target, a message in flight, a target that is not reachable, and when
    // the message did not run.
    bool SendTo(IMessageable* target);
    bool SendTo(IMessageable* target, int32 milliseconds);
    // True for a message already in flight (nothing done).
    bool PostTo(IMessageable* target, bool executeNowIfSameTask = false, int32 delayMilliseconds = 0);
    // Posts, then executes the calling task's messages until answered (at
    // most `milliseconds`). Must be called from a task.
    bool PostToAndWaitExecutingMessages(IMessageable* target);
    bool PostToAndWaitExecutingMessages(IMessageable* target, int32 milliseconds);
    // The context is the caller's reference, handed over.
    bool SendOrPostTo(VMessagingContext* context, int32 delayMilliseconds, bool executeNowIfSameTask, bool send,
                      int32 sendTimeoutMilliseconds);
    // Queues a due delayed message on its task, or drops it.
    void RePost();

    void Execute();
    void Abort();
    bool Answered() const { return fAnswered.load(std::memory_order_acquire); }
    void AnswerIt() { fAnswered.store(true, std::memory_order_release); }
    bool ActivateContext(IMessageable* target);
    VTask* _InstallContextAndRetainTask(VMessagingContext* context);

    // The target of the message in flight; null without context or when the
    // target is gone.
    IMessageable* GetTarget() const;
    bool IsInFlight() const { return fContext.load(std::memory_order_acquire) != nullptr; }

private:
    bool _Send(VMessagingContext* context, int32 milliseconds, bool waitForever);
    bool _Post(VMessagingContext* context, bool executeNowIfSameTask);
    // Takes the context out; the caller gets its reference.
    VMessagingContext* _TakeContext() { return fContext.exchange(nullptr, std::memory_order_acq_rel); }
    void _Finish(bool answered);

    std::atomic<VMessagingContext*> fContext{nullptr};  // one reference
    std::atomic<VSyncEvent*> fAnswerEvent{nullptr};     // one reference
    std::atomic<VMessageQueue*> fAnswerQueue{nullptr};  // one reference
    std::atomic<bool> fAnswered{false};
    std::atomic<bool> fAborted{false};
    // The context taken out by the executing task while DoExecute runs; only
    // that task touches it.
    VMessagingContext* fExecutingContext = nullptr;
};

}  // namespace vemo

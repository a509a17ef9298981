#pragma once
// A task's queue of messages, in arrival order, with the event that is set
// while the queue holds messages or a wake-up is pending.

#include <atomic>
#include <deque>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class IMessageable;
class VMessage;
class VSyncEvent;

class VMessageQueue : public VObject, public IRefCountable {
public:
    VMessageQueue();
    ~VMessageQueue() override;
    VMessageQueue(const VMessageQueue&) = delete;
    VMessageQueue& operator=(const VMessageQueue&) = delete;

    // Queues the message (one reference) unless a queued message with the
    // same coalescing signature absorbs it.
    bool AddMessage(VMessage* message);
    // The front message with the queue's reference, or null.
    VMessage* RetainMessage();
    // Waits at most that long; null (not timed out) when a wake-up ended
    // the wait.
    VMessage* RetainMessageWithTimeout(int32 milliseconds, bool* outTimedOut);
    // Without waiting: true when a wake-up was pending (consumed; null
    // message) or a message was queued (the front one, with the queue's
    // reference); false when a wait would be needed.
    bool RetainMessageIfReady(VMessage** outMessage);
    // Waits like RetainMessageWithTimeout but takes nothing.
    void Wait(int32 milliseconds);
    // Wakes the next wait.
    void SetEvent();
    // Aborts and removes the messages for that target.
    void CancelMessages(IMessageable* target);
    // Aborts and removes them all.
    void CancelMessages();
    // Removes the message without aborting it.
    bool RemoveMessage(VMessage* message);
    int32 CountMessages() const;
    bool IsEmpty() const;
    int32 GetStamp() const { return fStamp.load(std::memory_order_relaxed); }

private:
    // The helpers below run under the lock.
    void _ResetEventIfIdle();
    VMessage* _TakeFront();
    // True when a wait need not begin: a wake-up was pending (consumed, and
    // `outTaken` set) or a message is queued. Otherwise resets an event left
    // set, so that the next add signals it.
    bool _TakeWokenOrPrepareWait(bool* outTaken);
    // Only changed under the lock: a plain store is enough.
    void _RaiseStamp() { fStamp.store(fStamp.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

    std::deque<VRefPtr<VMessage>> fMessages;
    mutable VCriticalSection fLock;
    VSyncEvent* fEvent;  // one reference
    std::atomic<int32> fStamp{0};
    bool fWoken = false;
    // Whether the event is set or about to be: from the add or wake-up that
    // decided to signal it until a reset. Guarded by the lock.
    bool fEventSet = false;
};

}  // namespace vemo

#include "toolbox/tasks/VMessageQueue.h"

#include "toolbox/foundation/VSyncEvent.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VMessage.h"

namespace vemo {

namespace {

class StSectionLocker {
public:
    explicit StSectionLocker(VCriticalSection& section) : fSection(section) { fSection.Lock(); }
    ~StSectionLocker() { fSection.Unlock(); }
    StSectionLocker(const StSectionLocker&) = delete;
    StSectionLocker& operator=(const StSectionLocker&) = delete;

private:
    VCriticalSection& fSection;
};

}  // namespace

VMessageQueue::VMessageQueue() : fEvent(new VSyncEvent()) {}

VMessageQueue::~VMessageQueue()
{
    fMessages.clear();  // released, not aborted
    fEvent->Release();
}

bool VMessageQueue::AddMessage(VMessage* message)
{
    if (message == nullptr)
        return false;
    const uint32 signature = message->GetCoalescingSignature();
    if (signature != 0) {
        VRefPtr<VMessage> queued;
        {
            StSectionLocker lock(fLock);
            for (const VRefPtr<VMessage>& candidate : fMessages) {
                if (candidate->GetCoalescingSignature() == signature) {
                    queued = candidate;
                    break;
                }
            }
        }
        if (queued && !queued->DoCoalesce(*message))
            return false;
    }
    bool wasEmpty = false;
    {
        StSectionLocker lock(fLock);
        wasEmpty = fMessages.empty();
        fStamp.fetch_add(1, std::memory_order_relaxed);
        message->Retain();
        fMessages.emplace_back(message);
    }
    // Set after the lock is left, so that the woken task does not wake only
    // to wait for the lock. The task may meanwhile have taken the message and
    // reset the event: the waits below tell such an empty signal from a
    // wake-up.
    if (wasEmpty)
        fEvent->Signal();
    return true;
}

void VMessageQueue::_ResetEventIfIdle()
{
    if (!fWoken && fMessages.empty())
        fEvent->Reset();
}

VMessage* VMessageQueue::RetainMessage()
{
    StSectionLocker lock(fLock);
    if (fMessages.empty())
        return nullptr;
    VRefPtr<VMessage> front = std::move(fMessages.front());
    fMessages.pop_front();
    _ResetEventIfIdle();
    VMessage* message = front.Get();
    message->Retain();
    return message;
}

VMessage* VMessageQueue::RetainMessageWithTimeout(int32 milliseconds, bool* outTimedOut)
{
    const uint32 start = VSystem::GetCurrentTime();
    const uint32 limit = milliseconds > 0 ? static_cast<uint32>(milliseconds) : 0;
    for (;;) {
        const uint32 elapsed = VSystem::GetCurrentTime() - start;
        const bool set = fEvent->Lock(elapsed < limit ? static_cast<int32>(limit - elapsed) : 0);
        StSectionLocker lock(fLock);
        if (fWoken) {
            fWoken = false;
            if (fMessages.empty())
                fEvent->Reset();
            if (outTimedOut != nullptr)
                *outTimedOut = false;
            return nullptr;
        }
        if (!set) {
            if (outTimedOut != nullptr)
                *outTimedOut = true;
            return nullptr;
        }
        if (!fMessages.empty()) {
            if (outTimedOut != nullptr)
                *outTimedOut = false;
            VMessage* message = fMessages.front().Get();
            message->Retain();
            fMessages.pop_front();  // drops the queue's reference; the caller has one
            _ResetEventIfIdle();
            return message;
        }
        // Set for a message that was taken meanwhile: no wake-up, wait on.
        fEvent->Reset();
    }
}

void VMessageQueue::Wait(int32 milliseconds)
{
    fEvent->Lock(milliseconds);
    StSectionLocker lock(fLock);
    if (fWoken) {
        fWoken = false;
        if (fMessages.empty())
            fEvent->Reset();
    } else if (fMessages.empty()) {
        fEvent->Reset();  // an empty signal
    }
}

void VMessageQueue::SetEvent()
{
    StSectionLocker lock(fLock);
    fStamp.fetch_add(1, std::memory_order_relaxed);
    fWoken = true;
    fEvent->Signal();
}

void VMessageQueue::CancelMessages(IMessageable* target)
{
    std::deque<VRefPtr<VMessage>> removed;
    {
        StSectionLocker lock(fLock);
        for (auto at = fMessages.begin(); at != fMessages.end();) {
            if ((*at)->GetTarget() == target) {
                removed.push_back(std::move(*at));
                at = fMessages.erase(at);
            } else {
                ++at;
            }
        }
        _ResetEventIfIdle();
    }
    // Aborting wakes the senders: done after the lock.
    for (const VRefPtr<VMessage>& message : removed)
        message->Abort();
}

void VMessageQueue::CancelMessages()
{
    std::deque<VRefPtr<VMessage>> removed;
    {
        StSectionLocker lock(fLock);
        removed.swap(fMessages);
        _ResetEventIfIdle();
    }
    for (const VRefPtr<VMessage>& message : removed)
        message->Abort();
}

bool VMessageQueue::RemoveMessage(VMessage* message)
{
    VRefPtr<VMessage> removed;
    StSectionLocker lock(fLock);
    for (auto at = fMessages.begin(); at != fMessages.end(); ++at) {
        if (at->Get() == message) {
            removed = std::move(*at);
            fMessages.erase(at);
            _ResetEventIfIdle();
            return true;
        }
    }
    return false;
}

int32 VMessageQueue::CountMessages() const
{
    StSectionLocker lock(fLock);
    return static_cast<int32>(fMessages.size());
}

bool VMessageQueue::IsEmpty() const
{
    StSectionLocker lock(fLock);
    return fMessages.empty();
}

}  // namespace vemo

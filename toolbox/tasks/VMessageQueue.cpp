#include "toolbox/tasks/VMessageQueue.h"

#include "toolbox/foundation/VSyncEvent.h"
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
    StSectionLocker lock(fLock);
    if (fMessages.empty())
        fEvent->Signal();
    fStamp.fetch_add(1, std::memory_order_relaxed);
    message->Retain();
    fMessages.emplace_back(message);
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
    const bool set = fEvent->Lock(milliseconds);
    const bool timedOut = !set;
    {
        StSectionLocker lock(fLock);
        if (fWoken) {
            fWoken = false;
            if (fMessages.empty())
                fEvent->Reset();
            if (outTimedOut != nullptr)
                *outTimedOut = false;
            return nullptr;
        }
    }
    if (outTimedOut != nullptr)
        *outTimedOut = timedOut;
    return set ? RetainMessage() : nullptr;
}

void VMessageQueue::Wait(int32 milliseconds)
{
    fEvent->Lock(milliseconds);
    StSectionLocker lock(fLock);
    if (fWoken) {
        fWoken = false;
        if (fMessages.empty())
            fEvent->Reset();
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

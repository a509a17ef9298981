#include "toolbox/tasks/VMessageQueue.h"

#include "toolbox/foundation/VSyncEvent.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VMessage.h"

namespace vemo {

namespace {

// The queue's sections are short (a push, a pop). A task that finds the
// section taken by the other end of the queue tries again for a little while
// before it waits on the section's event: that wait would cost both tasks a
// sleep and a wake-up for every message while they contend.
constexpr int32 kTriesBeforeWait = 32;
constexpr int32 kPausesBetweenTries = 8;

class StSectionLocker {
public:
    explicit StSectionLocker(VCriticalSection& section) : fSection(section)
    {
        for (int32 tries = 0; tries < kTriesBeforeWait; ++tries) {
            if (fSection.TryToLock())
                return;
            for (int32 i = 0; i < kPausesBetweenTries; ++i) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            }
        }
        fSection.Lock();
    }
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
    bool signal = false;
    message->Retain();  // the queue's reference, taken before the lock to keep it short
    {
        StSectionLocker lock(fLock);
        // A queue that holds messages has its event set already, and so has
        // one whose last message was taken while no wait reset the event
        // since: only the first add after a reset signals.
        signal = !fEventSet;
        fEventSet = true;
        _RaiseStamp();
        fMessages.emplace_back(message);
    }
    // Set after the lock is left, so that the woken task does not wake only
    // to wait for the lock. The task may meanwhile have taken the message and
    // reset the event: the waits below tell such an empty signal from a
    // wake-up.
    if (signal)
        fEvent->Signal();
    return true;
}

void VMessageQueue::_ResetEventIfIdle()
{
    if (!fWoken && fMessages.empty()) {
        fEvent->Reset();
        fEventSet = false;
    }
}

VMessage* VMessageQueue::_TakeFront()
{
    // The queue's reference passes to the caller.
    VMessage* message = fMessages.front().Forget();
    fMessages.pop_front();
    return message;
}

VMessage* VMessageQueue::RetainMessage()
{
    StSectionLocker lock(fLock);
    if (fMessages.empty())
        return nullptr;
    // The event stays set when this was the last message: the next wait
    // resets it before it sleeps, and an add meanwhile need not signal.
    return _TakeFront();
}

bool VMessageQueue::_TakeWokenOrPrepareWait(bool* outTaken)
{
    *outTaken = false;
    if (fWoken) {
        fWoken = false;
        _ResetEventIfIdle();
        *outTaken = true;
        return true;
    }
    if (!fMessages.empty())
        return true;
    if (fEventSet) {
        fEvent->Reset();  // left set by the taking of the last message
        fEventSet = false;
    }
    return false;
}

bool VMessageQueue::RetainMessageIfReady(VMessage** outMessage)
{
    StSectionLocker lock(fLock);
    bool woken = false;
    if (!_TakeWokenOrPrepareWait(&woken))
        return false;
    *outMessage = woken ? nullptr : _TakeFront();
    return true;
}

VMessage* VMessageQueue::RetainMessageWithTimeout(int32 milliseconds, bool* outTimedOut)
{
    // What is there already is answered without a wait.
    VMessage* ready = nullptr;
    if (RetainMessageIfReady(&ready)) {
        if (outTimedOut != nullptr)
            *outTimedOut = false;
        return ready;
    }
    const uint32 start = VSystem::GetCurrentTime();
    const uint32 limit = milliseconds > 0 ? static_cast<uint32>(milliseconds) : 0;
    for (;;) {
        const uint32 elapsed = VSystem::GetCurrentTime() - start;
        const bool set = fEvent->Lock(elapsed < limit ? static_cast<int32>(limit - elapsed) : 0);
        StSectionLocker lock(fLock);
        if (fWoken) {
            fWoken = false;
            _ResetEventIfIdle();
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
            return _TakeFront();
        }
        // Set for a message that was taken meanwhile: no wake-up, wait on.
        fEvent->Reset();
        fEventSet = false;
    }
}

void VMessageQueue::Wait(int32 milliseconds)
{
    {
        StSectionLocker lock(fLock);
        bool woken = false;
        if (_TakeWokenOrPrepareWait(&woken))
            return;
    }
    fEvent->Lock(milliseconds);
    StSectionLocker lock(fLock);
    if (fWoken)
        fWoken = false;
    _ResetEventIfIdle();  // after a wake-up, or an empty signal
}

void VMessageQueue::SetEvent()
{
    StSectionLocker lock(fLock);
    _RaiseStamp();
    fWoken = true;
    fEventSet = true;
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

#include "toolbox/foundation/VCriticalSection.h"

#include <thread>

#include "platform/Threads.h"
#include "toolbox/foundation/SpinLock.h"
#include "toolbox/foundation/VSyncEvent.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

namespace {

// The bits of the lock word besides the spin lock of bit 31, which the
// spin-lock routines take and release without touching these.
constexpr int32 kTaken = 1;
constexpr int32 kWaited = 2;

// Sets the taken bit when it is clear.
inline bool TryTake(std::atomic<int32>& word)
{
    int32 seen = 0;
    if (word.compare_exchange_strong(seen, kTaken, std::memory_order_acquire, std::memory_order_relaxed))
        return true;
    while ((seen & kTaken) == 0) {
        if (word.compare_exchange_weak(seen, seen | kTaken, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    return false;
}

}  // namespace

VCriticalSection::~VCriticalSection()
{
    while (fDepth > 0)
        Unlock();
}

bool VCriticalSection::Lock()
{
    const int32 caller = VTaskMgr::Get()->GetCurrentTaskID();
    // The owner field holds the caller's ID only when the caller wrote it, so
    // a relaxed read tells the owner from everybody else.
    if (fOwner.load(std::memory_order_relaxed) != caller) {
        if (!TryTake(fLockWord))
            _LockContended();
        fOwner.store(caller, std::memory_order_relaxed);
    }
    ++fDepth;
    return true;
}

void VCriticalSection::_LockContended()
{
    if (VTaskMgr::Get()->IsCurrentTaskFiber()) {
        _WaitAsFiber();
        return;
    }
    // No spinning first: spinners' reads take the word's cache line away from
    // the owner, which has to win it back to give the section up, and under
    // contention that cost more than the sleeps it saved.
    //
    // Mark the word as waited for; when the section was free meanwhile, that
    // took it (the mark stays: other threads may sleep). Otherwise sleep for
    // as long as the word is as marked here; the Unlock that clears it wakes
    // one sleeper, which marks the word again should it have to sleep again.
    for (;;) {
        const int32 before = fLockWord.fetch_or(kTaken | kWaited, std::memory_order_acquire);
        if ((before & kTaken) == 0)
            return;
        platform::WaitOnWord(&fLockWord, before | kTaken | kWaited);
    }
}

void VCriticalSection::_WaitAsFiber()
{
    // A fiber task must not block its thread: it waits, through the fiber
    // scheduler, on the event shared by the waiters of this period of
    // contention.
    for (;;) {
        if (TryTake(fLockWord))
            return;
        SpinLock::Lock(&fLockWord);
        VSyncEvent* event = fEvent.load(std::memory_order_relaxed);
        if (event == nullptr) {
            // Nobody waits on an event yet: make one with the lock word
            // released, then look at the section again.
            SpinLock::Unlock(&fLockWord);
            VSyncEvent* fresh = new VSyncEvent;
            if (TryTake(fLockWord)) {
                fresh->Release();
                return;
            }
            SpinLock::Lock(&fLockWord);
            if (fEvent.load(std::memory_order_relaxed) != nullptr) {
                // Another task installed its event first.
                SpinLock::Unlock(&fLockWord);
                fresh->Release();
                if (SpinLock::GetYieldAfterCheckEvent())
                    std::this_thread::yield();
                continue;
            }
            fEvent.store(fresh, std::memory_order_relaxed);  // the section's reference
            event = fresh;
        }
        // Join the waiters: the reference keeps the event alive after the
        // owner has detached and dropped it; the mark makes the next Unlock
        // signal it. The mark takes the section when it was free meanwhile.
        event->Retain();
        const int32 before = fLockWord.fetch_or(kTaken | kWaited, std::memory_order_acq_rel);
        SpinLock::Unlock(&fLockWord);
        if ((before & kTaken) != 0)
            event->Lock();
        event->Release();
        if ((before & kTaken) == 0)
            return;
    }
}

bool VCriticalSection::TryToLock()
{
    const int32 caller = VTaskMgr::Get()->GetCurrentTaskID();
    if (fOwner.load(std::memory_order_relaxed) != caller) {
        if (!TryTake(fLockWord))
            return false;
        fOwner.store(caller, std::memory_order_relaxed);
    }
    ++fDepth;
    return true;
}

bool VCriticalSection::Unlock()
{
    if (--fDepth > 0)
        return true;
    fOwner.store(0, std::memory_order_relaxed);
    // Clears the mark with the taken bit: whoever takes the section next
    // needs to wake nobody. (Before the task manager runs, levels are counted
    // without the taken bit; clearing leaves such a word as it was.)
    const int32 before = fLockWord.fetch_and(~(kTaken | kWaited), std::memory_order_acq_rel);
    if ((before & kWaited) != 0 || fEvent.load(std::memory_order_relaxed) != nullptr)
        _WakeWaiters((before & kWaited) != 0);
    return true;
}

void VCriticalSection::_WakeWaiters(bool marked)
{
    // One sleeping thread wakes and competes; should it find the section
    // taken again, it marks the word again and sleeps.
    if (marked)
        platform::WakeWord(&fLockWord, 1);
    if (fEvent.load(std::memory_order_relaxed) == nullptr)
        return;
    SpinLock::Lock(&fLockWord);
    VSyncEvent* event = fEvent.exchange(nullptr, std::memory_order_relaxed);
    SpinLock::Unlock(&fLockWord);
    if (event != nullptr) {
        // Every fiber waiter wakes and competes again; one that finds the
        // section taken again installs a fresh event.
        event->Signal();
        event->Release();
    }
}

}  // namespace vemo

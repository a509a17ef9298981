#include "toolbox/foundation/VCriticalSection.h"

#include <thread>

#include "toolbox/foundation/SpinLock.h"
#include "toolbox/foundation/VSyncEvent.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

namespace {

// The section's lock word holds nothing but the lock bit. Taking it tries
// the free word once in line and leaves contention to the configured
// spin-lock routine; releasing it is a plain store by its holder, which
// leaves bits 0 to 30 as they were (all 0). An uncontended Lock and Unlock
// thus cost one atomic exchange of the word each.
inline void TakeWord(std::atomic<int32>& word)
{
    int32 free = 0;
    if (!word.compare_exchange_strong(free, SpinLock::kLockedBit, std::memory_order_acquire,
                                      std::memory_order_relaxed))
        SpinLock::Lock(&word);
}

inline void ReleaseWord(std::atomic<int32>& word)
{
    word.store(0, std::memory_order_release);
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
    TakeWord(fLockWord);
    while (fOwner != 0) {
        if (fOwner == caller) {
            ++fDepth;
            ReleaseWord(fLockWord);
            return true;
        }

        if (fEvent != nullptr) {
            // Join the waiters of this period of contention. The reference
            // keeps the event alive after the owner has detached and dropped it.
            VSyncEvent* event = fEvent;
            event->Retain();
            ReleaseWord(fLockWord);
            event->Lock();
            event->Release();
            TakeWord(fLockWord);
            continue;
        }

        // Nobody waits yet: make the event with the lock word released, then
        // look at the section again.
        ReleaseWord(fLockWord);
        VSyncEvent* fresh = new VSyncEvent;
        TakeWord(fLockWord);
        if (fOwner == 0) {
            fOwner = caller;
            fDepth = 1;
            ReleaseWord(fLockWord);
            fresh->Release();
            return true;
        }
        if (fEvent == nullptr) {
            fEvent = fresh;  // the section's reference; waited on in the next round
            continue;
        }
        // Another task installed its event first.
        ReleaseWord(fLockWord);
        fresh->Release();
        if (SpinLock::GetYieldAfterCheckEvent())
            std::this_thread::yield();
        TakeWord(fLockWord);
    }
    fOwner = caller;
    ++fDepth;
    ReleaseWord(fLockWord);
    return true;
}

bool VCriticalSection::TryToLock()
{
    const int32 caller = VTaskMgr::Get()->GetCurrentTaskID();
    TakeWord(fLockWord);
    const bool taken = fOwner == 0 || fOwner == caller;
    if (taken) {
        fOwner = caller;
        ++fDepth;
    }
    ReleaseWord(fLockWord);
    return taken;
}

bool VCriticalSection::Unlock()
{
    TakeWord(fLockWord);
    if (--fDepth > 0) {
        ReleaseWord(fLockWord);
        return true;
    }
    VSyncEvent* event = fEvent;
    fEvent = nullptr;
    fOwner = 0;
    ReleaseWord(fLockWord);
    if (event != nullptr) {
        // Every waiter wakes and competes again; one that finds the section
        // taken again installs a fresh event.
        event->Signal();
        event->Release();
    }
    return true;
}

}  // namespace vemo

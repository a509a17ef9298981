#include "toolbox/foundation/VCriticalSection.h"

#include <thread>

#include "toolbox/foundation/SpinLock.h"
#include "toolbox/foundation/VSyncEvent.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

VCriticalSection::~VCriticalSection()
{
    while (fDepth > 0)
        Unlock();
}

bool VCriticalSection::Lock()
{
    const int32 caller = VTaskMgr::Get()->GetCurrentTaskID();
    SpinLock::Lock(&fLockWord);
    while (fOwner != 0) {
        if (fOwner == caller) {
            ++fDepth;
            SpinLock::Unlock(&fLockWord);
            return true;
        }

        if (fEvent != nullptr) {
            // Join the waiters of this period of contention. The reference
            // keeps the event alive after the owner has detached and dropped it.
            VSyncEvent* event = fEvent;
            event->Retain();
            SpinLock::Unlock(&fLockWord);
            event->Lock();
            event->Release();
            SpinLock::Lock(&fLockWord);
            continue;
        }

        // Nobody waits yet: make the event with the lock word released, then
        // look at the section again.
        SpinLock::Unlock(&fLockWord);
        VSyncEvent* fresh = new VSyncEvent;
        SpinLock::Lock(&fLockWord);
        if (fOwner == 0) {
            fOwner = caller;
            fDepth = 1;
            SpinLock::Unlock(&fLockWord);
            fresh->Release();
            return true;
        }
        if (fEvent == nullptr) {
            fEvent = fresh;  // the section's reference; waited on in the next round
            continue;
        }
        // Another task installed its event first.
        SpinLock::Unlock(&fLockWord);
        fresh->Release();
        if (SpinLock::GetYieldAfterCheckEvent())
            std::this_thread::yield();
        SpinLock::Lock(&fLockWord);
    }
    fOwner = caller;
    ++fDepth;
    SpinLock::Unlock(&fLockWord);
    return true;
}

bool VCriticalSection::TryToLock()
{
    const int32 caller = VTaskMgr::Get()->GetCurrentTaskID();
    SpinLock::Lock(&fLockWord);
    const bool taken = fOwner == 0 || fOwner == caller;
    if (taken) {
        fOwner = caller;
        ++fDepth;
    }
    SpinLock::Unlock(&fLockWord);
    return taken;
}

bool VCriticalSection::Unlock()
{
    SpinLock::Lock(&fLockWord);
    if (--fDepth > 0) {
        SpinLock::Unlock(&fLockWord);
        return true;
    }
    VSyncEvent* event = fEvent;
    fEvent = nullptr;
    fOwner = 0;
    SpinLock::Unlock(&fLockWord);
    if (event != nullptr) {
        // Every waiter wakes and competes again; one that finds the section
        // taken again installs a fresh event.
        event->Signal();
        event->Release();
    }
    return true;
}

}  // namespace vemo

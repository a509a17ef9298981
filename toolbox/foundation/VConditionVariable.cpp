#include "toolbox/foundation/VConditionVariable.h"

#include <limits>

#include "toolbox/foundation/SpinLock.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VSyncEvent.h"

namespace vemo {

VConditionVariable::~VConditionVariable()
{
    if (fEvent != nullptr)
        fEvent->Release();
}

bool VConditionVariable::Wait(VCriticalSection& section)
{
    return _Wait(&section, false, 0);
}

bool VConditionVariable::Wait(VCriticalSection& section, int32 milliseconds)
{
    return _Wait(&section, true, milliseconds);
}

bool VConditionVariable::_Wait(VCriticalSection* section, bool withTimeout, int32 milliseconds)
{
    SpinLock::Lock(&fLockWord);
    // The event is made on first use, with the lock word released; once made
    // it stays until the destructor.
    VSyncEvent* spare = nullptr;
    if (fEvent == nullptr) {
        SpinLock::Unlock(&fLockWord);
        VSyncEvent* fresh = new VSyncEvent;
        SpinLock::Lock(&fLockWord);
        if (fEvent == nullptr)
            fEvent = fresh;
        else
            spare = fresh;
    }

    ++fWaiterCount;
    if (fWaiterCount > 1 && fCurrentSection != section) {
        --fWaiterCount;
        SpinLock::Unlock(&fLockWord);
        if (spare != nullptr)
            spare->Release();
        return false;
    }
    if (fWaiterCount == 1) {
        // A new group of waiters begins.
        fEvent->Reset();
        fBroadcastCount = 0;
        fCurrentSection = section;
    }
    VSyncEvent* event = fEvent;
    SpinLock::Unlock(&fLockWord);
    if (spare != nullptr)
        spare->Release();

    section->Unlock();
    if (withTimeout)
        event->Lock(milliseconds);
    else
        event->Lock();
    section->Lock();

    SpinLock::Lock(&fLockWord);
    if (--fWaiterCount == 0)
        fCurrentSection = nullptr;
    const bool broadcast = fBroadcastCount > 0;
    SpinLock::Unlock(&fLockWord);
    return broadcast;
}

bool VConditionVariable::Broadcast()
{
    SpinLock::Lock(&fLockWord);
    if (fEvent != nullptr) {
        // Saturates: a long-lived group must not see its count wrap to a
        // negative value and so report its broadcasts as time-outs.
        if (fBroadcastCount < std::numeric_limits<int16>::max())
            ++fBroadcastCount;
        fEvent->Signal();
    }
    SpinLock::Unlock(&fLockWord);
    return true;
}

}  // namespace vemo

#pragma once
// A condition variable over a VCriticalSection.
//
// Waiters of one group share one section and one event; a broadcast signals
// the event, which stays set until the next group of waiters begins. A wait
// can therefore also end without a broadcast of its own (a waiter that arrives
// while an earlier group is still leaving returns at once), so callers test
// their condition again in a loop.

#include <atomic>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VCriticalSection;
class VSyncEvent;

class VConditionVariable {
public:
    VConditionVariable() noexcept = default;
    VConditionVariable(const VConditionVariable&) = delete;
    VConditionVariable& operator=(const VConditionVariable&) = delete;
    ~VConditionVariable();

    // Waits for a broadcast: unlocks one level of the section (which the
    // caller owns), waits, locks it again. Answers true when a broadcast has
    // happened since the current group of waiters began, false when the time
    // ran out first or when other waiters already wait with another section
    // (then it answers at once, without waiting or unlocking).
    bool Wait(VCriticalSection& section);
    bool Wait(VCriticalSection& section, int32 milliseconds);
    bool _Wait(VCriticalSection* section, bool withTimeout, int32 milliseconds);

    // Wakes every waiter. True.
    bool Broadcast();

private:
    friend struct VConditionVariableTestAccess;  // white-box checks of the tests

    // Created by the first wait, released by the destructor.
    VSyncEvent* fEvent = nullptr;
    // The section of the waiters in progress; null when nobody waits.
    VCriticalSection* fCurrentSection = nullptr;
    // Guards the fields.
    std::atomic<int32> fLockWord{0};
    int16 fWaiterCount = 0;
    // Broadcasts since the current group of waiters began.
    int16 fBroadcastCount = 0;
};

}  // namespace vemo

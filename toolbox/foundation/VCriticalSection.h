#pragma once
// A recursive lock owned by a task.
//
// The section spins only on its own short bookkeeping (a spin-lock word);
// tasks that find it taken by another task wait on an event that the section
// creates for each period of contention and signals when it becomes free.
// Before the task manager runs every caller has task ID 0: the section then
// counts nested locks but cannot tell threads apart.

#include <atomic>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VSyncEvent;

class VCriticalSection {
public:
    // Free, depth 0, no wait event.
    VCriticalSection() noexcept = default;
    VCriticalSection(const VCriticalSection&) = delete;
    VCriticalSection& operator=(const VCriticalSection&) = delete;
    // Gives up every level the owner still holds.
    ~VCriticalSection();

    // Blocks until the calling task owns the section; re-entrant. True.
    bool Lock();
    // Takes the section when it is free or already the caller's (one level
    // more) and answers true; answers false at once otherwise.
    bool TryToLock();
    // Gives up one level; at depth 0 the section is free and every waiter
    // wakes. Only the owner calls it, once per successful Lock or TryToLock.
    bool Unlock();

private:
    friend struct VCriticalSectionTestAccess;  // white-box checks of the tests

    // Null until a task has had to wait; owned by the section while installed.
    VSyncEvent* fEvent = nullptr;
    // Task ID of the owner; 0 when free.
    int32 fOwner = 0;
    // How many times the owner holds the section.
    int32 fDepth = 0;
    // Guards the three fields above.
    std::atomic<int32> fLockWord{0};
};

}  // namespace vemo

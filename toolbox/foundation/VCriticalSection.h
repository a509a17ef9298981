#pragma once
// A recursive lock owned by a task.
//
// Two bits of the lock word are the lock itself: a task takes a free section
// by setting the taken bit in one atomic step and gives it up by clearing it,
// so an uncontended Lock and Unlock cost one atomic operation each and no
// system call. A task that finds the section taken by another task marks the
// word as waited for and waits: a thread sleeps in the kernel on the lock
// word itself and an Unlock that finds the mark wakes one sleeper; a fiber
// task, which must not block its thread, waits on an event that the section
// creates for each period of contention and that the Unlock signals. Before the task manager runs every caller has task ID 0:
// the section then counts nested locks but cannot tell threads apart.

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
    // Gives up one level; at depth 0 the section is free and its waiters
    // wake. Only the owner calls it, once per successful Lock or TryToLock.
    bool Unlock();

private:
    friend struct VCriticalSectionTestAccess;  // white-box checks of the tests

    void _LockContended();
    void _WaitAsFiber();
    void _WakeWaiters(bool marked);

    // Null until a fiber task has had to wait; owned by the section while
    // installed. Changed under the lock word.
    std::atomic<VSyncEvent*> fEvent{nullptr};
    // Task ID of the owner; 0 when free. Written by the owner, read without
    // a lock by the tasks that look whether they own the section.
    std::atomic<int32> fOwner{0};
    // How many times the owner holds the section; touched by the owner only.
    int32 fDepth = 0;
    // Bit 0: the section is taken; bit 1: a task may be waiting for it.
    // Bit 31 is a spin lock that guards the wait event.
    std::atomic<int32> fLockWord{0};
};

}  // namespace vemo

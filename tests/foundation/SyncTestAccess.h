#pragma once
// White-box access to the lock classes for their tests: reads of their fields
// under their own lock word, and a spurious wake-up of an event's waiters.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "toolbox/foundation/SpinLock.h"
#include "toolbox/foundation/VConditionVariable.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VSyncEvent.h"
#include "tests/support/WaitUntil.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

struct VCriticalSectionTestAccess {
    static VSyncEvent* Event(VCriticalSection& section)
    {
        SpinLock::Lock(&section.fLockWord);
        VSyncEvent* event = section.fEvent;
        SpinLock::Unlock(&section.fLockWord);
        return event;
    }
    static int32 Depth(VCriticalSection& section)
    {
        SpinLock::Lock(&section.fLockWord);
        const int32 depth = section.fDepth;
        SpinLock::Unlock(&section.fLockWord);
        return depth;
    }
    // Installs `event` as the section's wait event, as a task that had to wait
    // would; the section takes over one reference.
    static void InstallEvent(VCriticalSection& section, VSyncEvent* event)
    {
        SpinLock::Lock(&section.fLockWord);
        section.fEvent = event;
        SpinLock::Unlock(&section.fLockWord);
    }
    // Whether the lock word is marked as waited for: a task has found the
    // section taken and waits, or the last waiter took it and still holds it.
    static bool IsMarkedWaited(VCriticalSection& section)
    {
        return (section.fLockWord.load() & 2) != 0;
    }
    // The lock word without its spin-lock bit: 0 for a free section that
    // nobody waits for.
    static int32 Word(VCriticalSection& section) { return section.fLockWord.load() & ~SpinLock::kLockedBit; }
};

struct VConditionVariableTestAccess {
    static int32 WaiterCount(VConditionVariable& condition)
    {
        SpinLock::Lock(&condition.fLockWord);
        const int32 count = condition.fWaiterCount;
        SpinLock::Unlock(&condition.fLockWord);
        return count;
    }
    // Stays valid until the condition variable is destroyed.
    static VSyncEvent* Event(VConditionVariable& condition)
    {
        SpinLock::Lock(&condition.fLockWord);
        VSyncEvent* event = condition.fEvent;
        SpinLock::Unlock(&condition.fLockWord);
        return event;
    }
};

struct VSyncEventTestAccess {
    // Wakes the threads waiting on the event without signalling it, as the
    // system may do at any time.
    static void WakeSpuriously(VSyncEvent& event)
    {
        std::lock_guard<std::mutex> lock(event.fMutex);
        event.fCondition.notify_all();
    }
};

}  // namespace vemo

namespace vemo::test {

// The test program's main started the task manager, so every thread has a
// task ID of its own (the main thread runs the main task).
inline void EnsureTaskManager()
{
    VTaskMgr::Init(nullptr);
}

}  // namespace vemo::test

#pragma once
// An event that stays set once it is signalled (until it is reset).
//
// Fiber tasks wait for it through the task manager's fiber scheduler; every
// other thread waits on a mutex and a condition variable. The event is
// reference-counted: a waiter holds a reference for as long as it waits, so the
// signalling side may drop its own reference right after signalling.

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

// The part that the synchronisation objects share: the number of fiber tasks
// waiting on the object. Only waiting fibers change it (the fiber scheduler
// runs them one at a time); signalling threads read it.
class VSyncObject {
protected:
    std::atomic<int32> fFiberWaiterCount{0};
};

class VSyncEvent : public IRefCountable, public VSyncObject {
public:
    // Unsignalled, with one reference for the creator.
    VSyncEvent();
    VSyncEvent(const VSyncEvent&) = delete;
    VSyncEvent& operator=(const VSyncEvent&) = delete;
    // Normally reached through the last Release. Waiters hold a reference, so
    // none is waiting by then.
    ~VSyncEvent() override;

    // Waits until the event is signalled; at once when it already is. True.
    bool Lock();
    // Waits at most that long (not at all for 0 or less); answers whether the
    // event is signalled.
    bool Lock(int32 milliseconds);

    // Sets the event and wakes every waiter; the event stays set.
    void Signal();
    // Clears the signalled state.
    void Reset();

private:
    friend struct VSyncEventTestAccess;  // white-box checks of the tests

    std::mutex fMutex;
    std::condition_variable fCondition;
    // Written under the mutex; read without it by fiber waiters.
    std::atomic<bool> fSignalled{false};
    // Raised by every signal; fiber waiters watch it through the scheduler,
    // which takes a plain int, hence atomic_ref access.
    alignas(std::atomic_ref<int32>::required_alignment) int32 fSignalCounter = 0;
};

}  // namespace vemo

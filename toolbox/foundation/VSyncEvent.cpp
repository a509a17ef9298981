#include "toolbox/foundation/VSyncEvent.h"

#include <chrono>

#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

namespace {

bool CurrentTaskIsFiber()
{
    return VTaskMgr::sInstanceInited.load(std::memory_order_relaxed) && VTaskMgr::Get()->IsCurrentTaskFiber();
}

}  // namespace

VSyncEvent::VSyncEvent() = default;

VSyncEvent::~VSyncEvent() = default;

bool VSyncEvent::Lock()
{
    if (fSignalled.load(std::memory_order_acquire))
        return true;

    if (CurrentTaskIsFiber()) {
        std::atomic_ref<int32> counter(fSignalCounter);
        fFiberWaiterCount.fetch_add(1, std::memory_order_relaxed);
        for (;;) {
            // Read the counter before the flag: a signal that lands between the
            // two raises the counter, so the scheduler's wait returns.
            const int32 seen = counter.load(std::memory_order_acquire);
            if (fSignalled.load(std::memory_order_acquire))
                break;
            VTaskMgr::Get()->CurrentFiberWaitFlag(&fSignalCounter, seen);
        }
        fFiberWaiterCount.fetch_sub(1, std::memory_order_relaxed);
        return true;
    }

    std::unique_lock<std::mutex> lock(fMutex);
    fCondition.wait(lock, [this] { return fSignalled.load(std::memory_order_relaxed); });
    return true;
}

bool VSyncEvent::Lock(int32 milliseconds)
{
    if (fSignalled.load(std::memory_order_acquire))
        return true;
    if (milliseconds <= 0)
        return false;

    if (CurrentTaskIsFiber()) {
        // The scheduler may resume the fiber before the counter changed or the
        // time is up, so test again until one of the two happened.
        std::atomic_ref<int32> counter(fSignalCounter);
        const uint32 start = VSystem::GetCurrentTime();
        const uint32 duration = static_cast<uint32>(milliseconds);
        fFiberWaiterCount.fetch_add(1, std::memory_order_relaxed);
        bool signalled = false;
        for (;;) {
            const int32 seen = counter.load(std::memory_order_acquire);
            if (fSignalled.load(std::memory_order_acquire)) {
                signalled = true;
                break;
            }
            // Unsigned difference: the millisecond clock wraps around.
            const uint32 elapsed = VSystem::GetCurrentTime() - start;
            if (elapsed >= duration)
                break;
            VTaskMgr::Get()->CurrentFiberWaitFlagWithTimeout(&fSignalCounter, seen,
                                                             static_cast<int>(duration - elapsed));
        }
        fFiberWaiterCount.fetch_sub(1, std::memory_order_relaxed);
        return signalled;
    }

    // Waits against a deadline and tests the flag after every wake-up: a
    // spurious wake-up is no time-out, and must not be reported as one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> lock(fMutex);
    return fCondition.wait_until(lock, deadline, [this] { return fSignalled.load(std::memory_order_relaxed); });
}

void VSyncEvent::Signal()
{
    Retain();
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fSignalled.store(true, std::memory_order_release);
    }
    // Woken after the mutex is free, so that the waiters do not wake only to
    // block on it; the reference keeps the event alive until then.
    fCondition.notify_all();
    std::atomic_ref<int32>(fSignalCounter).fetch_add(1, std::memory_order_acq_rel);
    if (fFiberWaiterCount.load(std::memory_order_relaxed) > 0)
        VTaskMgr::Get()->WakeUpSystemEventPolling();
    Release();
}

void VSyncEvent::Reset()
{
    std::lock_guard<std::mutex> lock(fMutex);
    fSignalled.store(false, std::memory_order_relaxed);
}

}  // namespace vemo

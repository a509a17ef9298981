#pragma once
// Repeating timers on a thread's run loop. Linux threads have no run loop of
// their own: here each thread has a list of timers on the monotonic clock,
// and its run loop runs while the thread calls RunCurrentRunLoop (an event
// loop of the host, or a test). Only then do the thread's due timers fire,
// on that thread, so a callback always runs on the thread that added its
// timer. Fires missed while the loop did not run are made up by one.

#include <functional>
#include <memory>

namespace vemo::platform {

class RunLoopTimer {
public:
    using Callback = std::function<void()>;

    // Adds a timer to the calling thread's run loop: first due after
    // `firstDelayMilliseconds` (0: at once), then every
    // `intervalMilliseconds` (at least 1).
    static std::unique_ptr<RunLoopTimer> AddToCurrentRunLoop(int firstDelayMilliseconds, int intervalMilliseconds,
                                                             Callback callback);
    // Invalidates the timer.
    ~RunLoopTimer();
    RunLoopTimer(const RunLoopTimer&) = delete;
    RunLoopTimer& operator=(const RunLoopTimer&) = delete;

    // From any thread: no call of the callback starts afterwards (one that
    // runs already ends normally).
    void Invalidate();
    bool IsValid() const;

    struct Impl;

private:
    explicit RunLoopTimer(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> fImpl;
};

// Runs the calling thread's run loop for at most that many milliseconds
// (0: once over the timers due now): calls the callbacks of the due timers
// in the order they were added, and waits for the next due time. With
// `returnAfterFiring` it returns after the first round that called one; it
// returns early too once the loop holds no timer. Returns the number of
// callbacks called. A callback may run the loop again; its own timer does
// not fire in that nested run.
int RunCurrentRunLoop(int milliseconds, bool returnAfterFiring);

// Test seam: the number of valid timers on the calling thread's run loop.
int CountCurrentRunLoopTimers();

}  // namespace vemo::platform

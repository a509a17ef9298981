#include "platform/RunLoopTimer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace vemo::platform {

namespace {

using Clock = std::chrono::steady_clock;

// The run loop of one thread. Timers are added by the thread itself and
// invalidated from anywhere; a loop that waits is woken by each change.
struct RunLoop {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::shared_ptr<RunLoopTimer::Impl>> timers;  // in the order added, valid ones only
};

std::shared_ptr<RunLoop> CurrentRunLoop()
{
    // Timers keep their loop alive: one may be invalidated after its thread
    // ended.
    thread_local std::shared_ptr<RunLoop> tLoop = std::make_shared<RunLoop>();
    return tLoop;
}

}  // namespace

struct RunLoopTimer::Impl {
    std::shared_ptr<RunLoop> loop;
    Callback callback;
    Clock::duration interval{};
    Clock::time_point due;  // under the loop's lock
    bool firing = false;    // under the loop's lock: its callback runs
    std::atomic<bool> valid{true};
};

std::unique_ptr<RunLoopTimer> RunLoopTimer::AddToCurrentRunLoop(int firstDelayMilliseconds, int intervalMilliseconds,
                                                                Callback callback)
{
    auto impl = std::make_shared<Impl>();
    impl->loop = CurrentRunLoop();
    impl->callback = std::move(callback);
    impl->interval = std::chrono::milliseconds(std::max(intervalMilliseconds, 1));
    impl->due = Clock::now() + std::chrono::milliseconds(std::max(firstDelayMilliseconds, 0));
    {
        std::lock_guard<std::mutex> guard(impl->loop->lock);
        impl->loop->timers.push_back(impl);
    }
    impl->loop->changed.notify_all();
    return std::unique_ptr<RunLoopTimer>(new RunLoopTimer(std::move(impl)));
}

RunLoopTimer::RunLoopTimer(std::shared_ptr<Impl> impl) : fImpl(std::move(impl)) {}

RunLoopTimer::~RunLoopTimer()
{
    Invalidate();
}

void RunLoopTimer::Invalidate()
{
    RunLoop& loop = *fImpl->loop;
    {
        std::lock_guard<std::mutex> guard(loop.lock);
        fImpl->valid.store(false, std::memory_order_release);
        std::erase(loop.timers, fImpl);
    }
    loop.changed.notify_all();
}

bool RunLoopTimer::IsValid() const
{
    return fImpl->valid.load(std::memory_order_acquire);
}

int RunCurrentRunLoop(int milliseconds, bool returnAfterFiring)
{
    const std::shared_ptr<RunLoop> loop = CurrentRunLoop();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
    int called = 0;
    std::unique_lock<std::mutex> guard(loop->lock);
    for (;;) {
        const Clock::time_point now = Clock::now();
        // The due timers, each moved on to its next due time after now (a
        // timer whose callback runs further up, in a nested run, waits).
        std::vector<std::shared_ptr<RunLoopTimer::Impl>> due;
        for (const auto& timer : loop->timers) {
            if (timer->firing || timer->due > now)
                continue;
            due.push_back(timer);
            timer->firing = true;
            timer->due += ((now - timer->due) / timer->interval + 1) * timer->interval;
        }
        if (!due.empty()) {
            // The callbacks run outside the lock: they may add timers,
            // invalidate them or run the loop again.
            guard.unlock();
            for (const auto& timer : due) {
                if (timer->valid.load(std::memory_order_acquire)) {
                    timer->callback();
                    ++called;
                }
            }
            guard.lock();
            for (const auto& timer : due)
                timer->firing = false;
            if (returnAfterFiring)
                break;
            continue;
        }
        if (now >= deadline || loop->timers.empty())
            break;
        Clock::time_point wake = deadline;
        for (const auto& timer : loop->timers) {
            if (!timer->firing)
                wake = std::min(wake, timer->due);
        }
        loop->changed.wait_until(guard, wake);
    }
    return called;
}

int CountCurrentRunLoopTimers()
{
    const std::shared_ptr<RunLoop> loop = CurrentRunLoop();
    std::lock_guard<std::mutex> guard(loop->lock);
    return static_cast<int>(loop->timers.size());
}

}  // namespace vemo::platform

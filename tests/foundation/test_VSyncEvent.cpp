/*
 * Checks an event that threads wait on: once signalled it lets every Lock through until Reset is
 * called. The single-threaded tests look at return values and waiting times, while the others
 * start threads that block in Lock. There, atomics report progress to the main thread, and plain
 * results are read only after join. The event is reference counted, so a waiting thread can keep
 * it alive by itself.
 */
#include "toolbox/foundation/VSyncEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/foundation/SyncTestAccess.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {
namespace {

using std::chrono::steady_clock;

VRefPtr<VSyncEvent> MakeEvent()
{
    // A new event already counts one reference and the smart pointer takes that one over, which is
    // why the count is 1 and not 2.
    return VRefPtr<VSyncEvent>(new VSyncEvent);
}

TEST(VSyncEvent, StartsUnsignalledWithTheCreatorsReference)
{
    VRefPtr<VSyncEvent> event = MakeEvent();
    EXPECT_EQ(event->GetRefCount(), 1);
    EXPECT_FALSE(event->Lock(0));
    // A negative time on an unsignalled event gives up like 0 does; it does not mean waiting
    // without limit.
    EXPECT_FALSE(event->Lock(-5));
}

TEST(VSyncEvent, StaysSignalledUntilReset)
{
    VRefPtr<VSyncEvent> event = MakeEvent();
    event->Signal();
    // Repeating the calls shows that a successful Lock does not use up the signal.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(event->Lock());
        EXPECT_TRUE(event->Lock(0));
        EXPECT_TRUE(event->Lock(-1));
        EXPECT_TRUE(event->Lock(10));
    }
    event->Reset();
    EXPECT_FALSE(event->Lock(0));
    event->Signal();
    EXPECT_TRUE(event->Lock(0));
    EXPECT_EQ(event->GetRefCount(), 1);
}

TEST(VSyncEvent, TimedLockWithoutSignalWaitsTheWholeTime)
{
    VRefPtr<VSyncEvent> event = MakeEvent();
    const auto start = steady_clock::now();
    EXPECT_FALSE(event->Lock(50));
    // Only the lower bound is checked, since a busy machine may wake the thread late.
    EXPECT_GE(test::MillisecondsSince(start), 50);
}

TEST(VSyncEvent, SignalWakesEveryWaiter)
{
    VRefPtr<VSyncEvent> event = MakeEvent();
    constexpr int kWaiters = 6;
    std::atomic<int> started{0};
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        // Waiters hold a reference of their own while they wait.
        VRefPtr<VSyncEvent> mine = event;
        // The reference and the index are captured by value because both change with each pass.
        // The counters are shared and outlive the threads, which are joined below.
        waiters.emplace_back([mine, i, &started, &woken] {
            ++started;
            // Half wait without limit, half with a limit far beyond the test.
            const bool signalled = i % 2 == 0 ? mine->Lock() : mine->Lock(60000);
            if (signalled)
                ++woken;
        });
    }
    // Started means the thread runs, not that it is already inside Lock. A late one still gets
    // through, because the signal stays set.
    ASSERT_TRUE(test::WaitUntil([&] { return started.load() == kWaiters; }));
    // The signalling side may drop its reference right after signalling.
    VSyncEvent* raw = event.Forget();
    raw->Signal();
    // Forget gave up the pointer without releasing it, so this reference has to be returned by
    // hand. The waiters' own references keep the event alive.
    raw->Release();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), kWaiters);
}

TEST(VSyncEvent, SpuriousWakeUpDoesNotEndATimedWaitEarly)
{
    VRefPtr<VSyncEvent> event = MakeEvent();
    constexpr int kMilliseconds = 200;
    std::atomic<bool> done{false};
    bool signalled = true;
    int64 elapsed = 0;
    std::thread waiter([&] {
        const auto start = steady_clock::now();
        signalled = event->Lock(kMilliseconds);
        elapsed = test::MillisecondsSince(start);
        done = true;
    });
    // Wakes the waiter about every 2 ms. A wait that ended on the first wake-up would fail the
    // time check, and one that restarted its 200 ms each time would never finish while this loop
    // runs.
    while (!done.load()) {
        VSyncEventTestAccess::WakeSpuriously(*event);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    waiter.join();
    EXPECT_FALSE(signalled);
    EXPECT_GE(elapsed, kMilliseconds);
}

TEST(VSyncEvent, SpuriousWakeUpDoesNotEndAnUnlimitedWait)
{
    VRefPtr<VSyncEvent> event = MakeEvent();
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        event->Lock();
        done = true;
    });
    for (int i = 0; i < 20; ++i) {
        VSyncEventTestAccess::WakeSpuriously(*event);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(done.load());
    // Only this signal lets the waiter finish; without it the join would block forever.
    event->Signal();
    waiter.join();
    EXPECT_TRUE(done.load());
}

}  // namespace
}  // namespace vemo

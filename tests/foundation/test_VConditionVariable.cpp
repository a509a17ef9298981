/*
 * Exercises a condition variable together with the critical section that its waiters hold. A
 * waiter locks the section, calls Wait, which gives the section up while it sleeps and holds it
 * again on return, and then unlocks it. Wait answers true for a broadcast and false for a timeout
 * or a refused section. The tests keep shared state under that section and make sure that waiters
 * are really waiting before they broadcast, because a broadcast is not remembered for later waits.
 */
#include "toolbox/foundation/VConditionVariable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/foundation/SyncTestAccess.h"
#include "toolbox/foundation/VCriticalSection.h"

namespace vemo {
namespace {

using std::chrono::steady_clock;

class VConditionVariableTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one.
    static void SetUpTestSuite() { test::EnsureTaskManager(); }
};

// Tries from a separate thread because the section can be locked repeatedly by its holder, so an
// attempt by the calling thread would say nothing about others. The join comes before the result
// is read, so a plain bool is enough.
bool OtherTaskCanTake(VCriticalSection& section)
{
    bool taken = false;
    std::thread other([&] {
        taken = section.TryToLock();
        if (taken)
            section.Unlock();
    });
    other.join();
    return taken;
}

TEST_F(VConditionVariableTest, BroadcastWithoutWaitersDoesNothing)
{
    VConditionVariable condition;
    EXPECT_TRUE(condition.Broadcast());
    VCriticalSection section;
    section.Lock();
    // The earlier broadcast does not count for a wait that starts later.
    EXPECT_FALSE(condition.Wait(section, 20));
    section.Unlock();
}

TEST_F(VConditionVariableTest, TimedWaitWithoutBroadcastTimesOutAndRelocks)
{
    VConditionVariable condition;
    VCriticalSection section;
    section.Lock();
    section.Lock();  // the wait gives up one level only
    const auto start = steady_clock::now();
    EXPECT_FALSE(condition.Wait(section, 50));
    EXPECT_GE(test::MillisecondsSince(start), 50);
    // Two locks were taken, so two unlocks must pass before another thread gets in. This shows
    // that the wait restored the level it gave up.
    EXPECT_FALSE(OtherTaskCanTake(section));
    section.Unlock();
    EXPECT_FALSE(OtherTaskCanTake(section));
    section.Unlock();
    EXPECT_TRUE(OtherTaskCanTake(section));
}

TEST_F(VConditionVariableTest, SpuriousWakeUpDoesNotEndATimedWaitEarly)
{
    VConditionVariable condition;
    VCriticalSection section;
    constexpr int kMilliseconds = 200;
    std::atomic<bool> done{false};
    // Starts as true so that the false expected below can only come from Wait.
    bool broadcast = true;
    int64 elapsed = 0;
    std::thread waiter([&] {
        section.Lock();
        const auto start = steady_clock::now();
        broadcast = condition.Wait(section, kMilliseconds);
        elapsed = test::MillisecondsSince(start);
        section.Unlock();
        done = true;
    });
    ASSERT_TRUE(test::WaitUntil([&] { return VConditionVariableTestAccess::WaiterCount(condition) == 1; }));
    VSyncEvent* event = VConditionVariableTestAccess::Event(condition);
    // Wakes the waiter about every 2 milliseconds. If one such wake-up ended the wait, or returned
    // a broadcast, the elapsed time would fall far short of 200.
    while (!done.load()) {
        VSyncEventTestAccess::WakeSpuriously(*event);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    waiter.join();
    EXPECT_FALSE(broadcast);
    EXPECT_GE(elapsed, kMilliseconds);
}

TEST_F(VConditionVariableTest, BroadcastWakesEveryWaiter)
{
    VConditionVariable condition;
    VCriticalSection section;
    constexpr int kWaiters = 6;
    int ready = 0;    // guarded by the section
    bool go = false;  // guarded by the section
    std::vector<char> answers(kWaiters, 0);
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&, i] {
            section.Lock();
            ++ready;
            // Half wait without limit, half with a limit far beyond the test.
            const bool broadcast = i % 2 == 0 ? condition.Wait(section) : condition.Wait(section, 60000);
            // Read with the section held again, so a waiter that returned without the lock or
            // before go was set would record 0.
            answers[i] = broadcast && go ? 1 : 0;
            section.Unlock();
        });
    }
    // Once every waiter has counted itself and given the section up, every one
    // of them is inside its wait.
    ASSERT_TRUE(test::WaitUntil([&] {
        section.Lock();
        const bool all = ready == kWaiters;
        // On success the section stays locked on purpose, so go is set and the broadcast sent
        // before any waiter can run on.
        if (!all)
            section.Unlock();
        return all;
    }));
    go = true;
    EXPECT_TRUE(condition.Broadcast());
    section.Unlock();
    for (std::thread& waiter : waiters)
        waiter.join();
    for (int i = 0; i < kWaiters; ++i)
        EXPECT_EQ(answers[i], 1) << "waiter " << i;
    EXPECT_EQ(VConditionVariableTestAccess::WaiterCount(condition), 0);

    // The next group of waiters starts with the event reset.
    section.Lock();
    EXPECT_FALSE(condition.Wait(section, 20));
    section.Unlock();
}

TEST_F(VConditionVariableTest, WaitWithAnotherSectionIsRefusedAtOnce)
{
    VConditionVariable condition;
    VCriticalSection first;
    VCriticalSection second;
    std::atomic<bool> holding{false};
    bool firstAnswer = false;
    std::thread waiter([&] {
        first.Lock();
        holding = true;
        firstAnswer = condition.Wait(first);
        first.Unlock();
    });
    ASSERT_TRUE(test::WaitUntil([&] { return holding.load(); }));
    // The waiter gives its section up only once it counts as a waiter.
    first.Lock();
    first.Unlock();

    second.Lock();
    const auto start = steady_clock::now();
    EXPECT_FALSE(condition.Wait(second, 60000));
    // The bound is half the limit of 60000, which tells an immediate refusal from a timeout, since
    // both answer false.
    EXPECT_LT(test::MillisecondsSince(start), 30000);
    // Refused without giving the section up.
    EXPECT_FALSE(OtherTaskCanTake(second));
    second.Unlock();

    first.Lock();
    condition.Broadcast();
    first.Unlock();
    waiter.join();
    EXPECT_TRUE(firstAnswer);
    EXPECT_EQ(VConditionVariableTestAccess::WaiterCount(condition), 0);
}

TEST_F(VConditionVariableTest, ProducerAndConsumersHandOverEveryItem)
{
    VConditionVariable condition;
    VCriticalSection section;
    constexpr int kConsumers = 4;
    constexpr int kItems = 2000;
    int available = 0;  // guarded by the section
    int produced = 0;   // guarded by the section
    std::atomic<int> consumed{0};
    std::vector<std::thread> consumers;
    for (int c = 0; c < kConsumers; ++c) {
        consumers.emplace_back([&] {
            section.Lock();
            for (;;) {
                // Checked in a loop because a broadcast wakes all waiting consumers though it may
                // announce a single item. Whoever comes late finds 0 available and waits again, or
                // leaves once all 2000 are produced.
                while (available == 0 && produced < kItems)
                    condition.Wait(section);
                if (available == 0)
                    break;
                --available;
                ++consumed;
            }
            section.Unlock();
        });
    }
    for (int i = 0; i < kItems; ++i) {
        section.Lock();
        // Both counters change before the broadcast and under the section, so consumers woken by
        // the last item see that production has ended.
        ++available;
        ++produced;
        condition.Broadcast();
        section.Unlock();
    }
    for (std::thread& consumer : consumers)
        consumer.join();
    EXPECT_EQ(consumed.load(), kItems);
}

}  // namespace
}  // namespace vemo

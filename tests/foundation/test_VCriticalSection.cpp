#include "toolbox/foundation/VCriticalSection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/foundation/SyncTestAccess.h"
#include "tests/support/FiberProcessTest.h"
#include "tests/support/TestProcess.h"
#include "toolbox/foundation/SpinLock.h"
#include "toolbox/foundation/VSyncEvent.h"
#include "toolbox/tasks/VProcess.h"

namespace vemo {
namespace {

using Access = VCriticalSectionTestAccess;

class VCriticalSectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::EnsureTaskManager(); }
    void TearDown() override { SpinLock::RestoreDefaults(); }
};

// Whether another task (a new thread) can take the section right now.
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

TEST_F(VCriticalSectionTest, LockedThreeTimesNeedsThreeUnlocks)
{
    VCriticalSection section;
    EXPECT_TRUE(section.Lock());
    EXPECT_TRUE(section.Lock());
    EXPECT_TRUE(section.Lock());

    std::atomic<bool> otherHasIt{false};
    std::thread waiter([&] {
        section.Lock();
        otherHasIt = true;
        section.Unlock();
    });

    for (int remaining = 3; remaining > 0; --remaining) {
        SCOPED_TRACE("levels held: " + std::to_string(remaining));
        EXPECT_FALSE(OtherTaskCanTake(section));
        EXPECT_FALSE(otherHasIt.load());
        EXPECT_EQ(Access::Depth(section), remaining);
        EXPECT_TRUE(section.Unlock());
    }
    waiter.join();
    EXPECT_TRUE(otherHasIt.load());
    EXPECT_TRUE(OtherTaskCanTake(section));
}

TEST_F(VCriticalSectionTest, TryToLockByTheOwnerAddsALevel)
{
    VCriticalSection section;
    EXPECT_TRUE(section.TryToLock());
    EXPECT_TRUE(section.TryToLock());
    EXPECT_TRUE(section.Lock());
    EXPECT_EQ(Access::Depth(section), 3);
    section.Unlock();
    section.Unlock();
    EXPECT_FALSE(OtherTaskCanTake(section));
    section.Unlock();
    EXPECT_TRUE(OtherTaskCanTake(section));
}

TEST_F(VCriticalSectionTest, DestroyingASectionHeldTwiceUnlocksItTwice)
{
    std::optional<VCriticalSection> section;
    section.emplace();
    section->Lock();
    section->Lock();
    // As if a task had had to wait: the section holds the wait event.
    auto* event = new VSyncEvent;
    event->Retain();
    Access::InstallEvent(*section, event);

    section.reset();

    // The last unlock signalled the waiters' event and dropped the section's
    // reference to it.
    EXPECT_TRUE(event->Lock(0));
    EXPECT_EQ(event->GetRefCount(), 1);
    event->Release();
}

TEST_F(VCriticalSectionTest, ThreadWaiterSleepsUntilTheLastUnlockWakesIt)
{
    VCriticalSection section;
    section.Lock();
    section.Lock();
    std::atomic<bool> otherHasIt{false};
    std::thread waiter([&] {
        section.Lock();
        otherHasIt = true;
        section.Unlock();
    });
    // The waiter marks the word and sleeps on it rather than spinning; a
    // thread needs no event.
    ASSERT_TRUE(test::WaitUntil([&] { return Access::IsMarkedWaited(section); }));
    EXPECT_EQ(Access::Event(section), nullptr);
    EXPECT_FALSE(otherHasIt.load());
    section.Unlock();
    EXPECT_FALSE(otherHasIt.load());  // one level is still held
    section.Unlock();
    waiter.join();
    EXPECT_TRUE(otherHasIt.load());
    // The mark lives only for the period of contention.
    EXPECT_EQ(Access::Word(section), 0);
    EXPECT_EQ(Access::Event(section), nullptr);
    EXPECT_EQ(Access::Depth(section), 0);
}

TEST_F(VCriticalSectionTest, SleepersWakeOneAfterAnother)
{
    VCriticalSection section;
    section.Lock();
    constexpr int kWaiters = 4;
    std::atomic<int> done{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            section.Lock();
            ++done;
            section.Unlock();
        });
    }
    ASSERT_TRUE(test::WaitUntil([&] { return Access::IsMarkedWaited(section); }));
    // Each Unlock wakes one sleeper; every one of them gets its turn.
    section.Unlock();
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(done.load(), kWaiters);
    EXPECT_EQ(Access::Word(section), 0);
    EXPECT_TRUE(OtherTaskCanTake(section));
}

TEST(VCriticalSectionWithoutTaskManager, CountsLevelsUnderTaskIDZero)
{
    test::StOwnProcess own;  // no task manager for the test's duration
    ASSERT_EQ(VTaskMgr::Get()->GetCurrentTaskID(), 0);
    VCriticalSection section;
    EXPECT_TRUE(section.Lock());
    EXPECT_TRUE(section.Lock());
    EXPECT_TRUE(section.TryToLock());
    EXPECT_EQ(Access::Depth(section), 3);
    for (int level = 0; level < 3; ++level)
        EXPECT_TRUE(section.Unlock());
    EXPECT_EQ(Access::Depth(section), 0);
    EXPECT_EQ(Access::Word(section), 0);
    // The section is as good as new: locked and unlocked again.
    EXPECT_TRUE(section.Lock());
    EXPECT_TRUE(section.Unlock());
    EXPECT_EQ(Access::Word(section), 0);
}

// With fibers enabled the main thread's task is a fiber: it must not block
// its thread, so it waits on the section's event instead of the lock word.
using VCriticalSectionFiberTest = test::FiberProcessTest;

TEST_F(VCriticalSectionFiberTest, FiberWaiterWaitsOnAnEventThatTheLastUnlockSignals)
{
    ASSERT_TRUE(VTaskMgr::Get()->IsCurrentTaskFiber());
    VCriticalSection section;
    std::atomic<bool> held{false};
    std::atomic<bool> sawEvent{false};
    std::thread owner([&] {
        section.Lock();
        section.Lock();
        held = true;
        // The fiber installs an event and waits on it.
        sawEvent = test::WaitUntil([&] { return Access::Event(section) != nullptr; });
        section.Unlock();
        section.Unlock();
    });
    ASSERT_TRUE(test::WaitUntil([&] { return held.load(); }));
    EXPECT_TRUE(section.Lock());
    owner.join();
    EXPECT_TRUE(sawEvent.load());
    // The event lived only for the period of contention.
    EXPECT_EQ(Access::Event(section), nullptr);
    EXPECT_EQ(Access::Depth(section), 1);
    EXPECT_FALSE(OtherTaskCanTake(section));
    section.Unlock();
    EXPECT_TRUE(OtherTaskCanTake(section));
}

struct ContentionRow {
    const char* settings;
};

class VCriticalSectionContention : public VCriticalSectionTest, public ::testing::WithParamInterface<ContentionRow> {};

TEST_P(VCriticalSectionContention, ExcludesOtherTasksAndCountsLevels)
{
    SpinLock::ConfigureFromText(GetParam().settings);
    constexpr int kThreads = 8;
    constexpr int kRounds = 3000;
    VCriticalSection section;
    int64 counter = 0;  // guarded by the section
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                // Some rounds nest, some try first.
                const bool nested = (i + t) % 3 == 0;
                if (i % 5 == 0) {
                    while (!section.TryToLock())
                        std::this_thread::yield();
                } else {
                    section.Lock();
                }
                if (nested)
                    section.Lock();
                if (inside.fetch_add(1) != 0)
                    overlapped = true;
                ++counter;
                inside.fetch_sub(1);
                if (nested)
                    section.Unlock();
                section.Unlock();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(counter, int64{kThreads} * kRounds);
    EXPECT_EQ(Access::Depth(section), 0);
    EXPECT_EQ(Access::Event(section), nullptr);
    EXPECT_TRUE(OtherTaskCanTake(section));
}

INSTANTIATE_TEST_SUITE_P(SpinModes, VCriticalSectionContention,
                         ::testing::Values(ContentionRow{"{}"}, ContentionRow{R"({"yieldAfterCheckEvent":true})"},
                                           ContentionRow{R"({"mode":"loopMaxSpinsAndYields","maxSpins":20})"},
                                           ContentionRow{R"({"mode":"alwaysSleep"})"}),
                         [](const ::testing::TestParamInfo<ContentionRow>& info) {
                             return "Settings" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace vemo

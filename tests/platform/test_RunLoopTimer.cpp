// Timers on a thread's run loop: they fire only while their thread runs the
// loop, catch up by one, end a run when invalidated from elsewhere, and
// survive a callback that runs the loop again.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/RunLoopTimer.h"

namespace vemo::platform {
namespace {

TEST(RunLoopTimer, FiresOnlyWhileItsThreadRunsTheLoopAndCatchesUpByOne)
{
    std::atomic<int> fired{0};
    auto timer = RunLoopTimer::AddToCurrentRunLoop(0, 1, [&] { ++fired; });
    EXPECT_EQ(CountCurrentRunLoopTimers(), 1);
    // Many periods pass while the loop does not run: nothing fires, and the
    // run then fires once for all of them. The pause only makes the case
    // meaningful; the answers hold whatever its length.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fired.load(), 0);
    // Another thread's loop holds no timer.
    std::thread([] { EXPECT_EQ(RunCurrentRunLoop(0, false), 0); }).join();
    EXPECT_EQ(RunCurrentRunLoop(0, false), 1);
    EXPECT_EQ(fired.load(), 1);
    timer.reset();
    EXPECT_EQ(CountCurrentRunLoopTimers(), 0);
}

TEST(RunLoopTimer, InvalidatedFromAnotherThreadEndsAWaitingRun)
{
    std::atomic<int> fired{0};
    auto timer = RunLoopTimer::AddToCurrentRunLoop(600000, 600000, [&] { ++fired; });
    std::thread other([&] { timer->Invalidate(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCurrentRunLoop(600000, false), 0);
    other.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_FALSE(timer->IsValid());
    EXPECT_EQ(fired.load(), 0);
}

TEST(RunLoopTimer, ACallbackMayRunTheLoopAgainAndEndItsOwnTimer)
{
    std::vector<std::string> calls;
    std::unique_ptr<RunLoopTimer> inner;
    std::unique_ptr<RunLoopTimer> outer;
    outer = RunLoopTimer::AddToCurrentRunLoop(0, 1, [&] {
        calls.push_back("outer");
        inner = RunLoopTimer::AddToCurrentRunLoop(0, 1000, [&] { calls.push_back("inner"); });
        // The nested run fires the new timer, not the one whose callback runs.
        EXPECT_EQ(RunCurrentRunLoop(0, false), 1);
        outer->Invalidate();
    });
    EXPECT_EQ(RunCurrentRunLoop(0, false), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
    EXPECT_FALSE(outer->IsValid());
    EXPECT_EQ(CountCurrentRunLoopTimers(), 1);
    inner.reset();
}

}  // namespace
}  // namespace vemo::platform

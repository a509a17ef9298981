// Fibers: tasks of style 3 without and with fibers enabled, fiber IDs, and
// the no-op scheduler.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/Threads.h"
#include "tests/support/FiberProcessTest.h"
#include "tests/support/WaitUntil.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {
namespace {

VRefPtr<VTask> MakeFiber(std::function<void()> body)
{
    return VRefPtr<VTask>(new VTask(0, eTaskStyleFiber, std::move(body)));
}

TEST(Fibers, DisabledFibersGiveNoPlatformTask)
{
    bool ran = false;
    VRefPtr<VTask> fiber = MakeFiber([&] { ran = true; });
    EXPECT_EQ(fiber->GetPlatformTask(), nullptr);
    EXPECT_EQ(fiber->GetID(), 0);
    EXPECT_FALSE(fiber->Run());
    EXPECT_EQ(fiber->GetState(), TS_CREATED);
    EXPECT_FALSE(ran);
    // Styles other than 1 and 3 get none either.
    VRefPtr<VTask> odd(new VTask(0, static_cast<ETaskStyle>(2), [] {}));
    EXPECT_EQ(odd->GetPlatformTask(), nullptr);
    EXPECT_FALSE(odd->Run());
}

TEST(Fibers, DefaultSchedulerWaitsReturnAtOnce)
{
    int flag = 0;
    const auto start = std::chrono::steady_clock::now();
    VTaskMgr::Get()->CurrentFiberWaitFlag(&flag, 0);
    VTaskMgr::Get()->CurrentFiberWaitFlagWithTimeout(&flag, 0, 60000);
    EXPECT_LT(test::MillisecondsSince(start), 30000);
}

// Runs the tests with a process object that enables fibers.
using FiberProcess = test::FiberProcessTest;

TEST_F(FiberProcess, FiberTaskRunsToItsEndAndHandsBack)
{
    EXPECT_TRUE(VTaskMgr::Get()->IsCurrentTaskFiber());  // the main task
    std::atomic<int32> idInside{0};
    std::atomic<bool> fiberInside{false};
    std::atomic<int32> threadInside{0};
    VRefPtr<VTask> fiber = MakeFiber([&] {
        idInside = VTaskMgr::Get()->GetCurrentTaskID();
        fiberInside = VTaskMgr::Get()->IsCurrentTaskFiber();
        threadInside = platform::CurrentThreadID();
    });
    ASSERT_NE(fiber->GetPlatformTask(), nullptr);
    EXPECT_LT(fiber->GetID(), 0);
    // With the no-op scheduler the fiber runs until its end, then control
    // comes back here.
    ASSERT_TRUE(fiber->Run());
    EXPECT_EQ(fiber->GetState(), TS_DEAD);
    EXPECT_EQ(idInside.load(), fiber->GetID());
    EXPECT_TRUE(fiberInside.load());
    EXPECT_NE(threadInside.load(), platform::CurrentThreadID());
}

TEST_F(FiberProcess, FiberIDsCountDownAndFreedIDsComeBack)
{
    // The IDs go -1, -2, ... over the life of the process; other tests may
    // have taken some already.
    VTaskMgr::Get()->PurgeDeadTasks();
    VRefPtr<VTask> first = MakeFiber([] {});
    const int32 id = first->GetID();
    EXPECT_LT(id, 0);
    ASSERT_TRUE(first->Run());
    VRefPtr<VTask> second = MakeFiber([] {});
    EXPECT_LT(second->GetID(), 0);
    EXPECT_NE(second->GetID(), id);
    VTaskMgr::Get()->PurgeDeadTasks();  // gives the first one's ID back
    VRefPtr<VTask> third = MakeFiber([] {});
    EXPECT_EQ(third->GetID(), id);
}

TEST_F(FiberProcess, HandOverSurvivesAnInterruptedWait)
{
    bool ran = false;
    VRefPtr<VTask> fiber = MakeFiber([&] { ran = true; });
    // The main fiber's wait for control to come back is broken once, as a
    // signal would: it waits again.
    platform::InterruptSemaphoreWaitsForTests(1);
    ASSERT_TRUE(fiber->Run());
    EXPECT_TRUE(ran);
    EXPECT_EQ(fiber->GetState(), TS_DEAD);
    platform::InterruptSemaphoreWaitsForTests(0);
}

}  // namespace
}  // namespace vemo

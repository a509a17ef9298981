// The task manager: the registry and task counts, the kill-all sweep, and a
// shut-down while other tasks still run.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/Threads.h"
#include "tests/support/TaskRunner.h"
#include "tests/support/WaitUntil.h"
#include "tests/tasks/TaskTestHelpers.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {
namespace {

using test::WaitUntil;

// Loops in DoRun until it is killed.
class Worker : public VTask {
public:
    Worker() : VTask(0, eTaskStylePreemptive, {}) {}
    std::atomic<int> fPrepared{0};

protected:
    bool DoRun() override
    {
        VTask::Sleep(1);
        return true;
    }
    void DoPrepareToDie() override { ++fPrepared; }
};

TEST(VTaskMgr, RegistryAndCounts)
{
    VTaskMgr* manager = VTaskMgr::Get();
    manager->PurgeDeadTasks();
    const int32 running = manager->GetTaskCount(false);
    const int32 alive = manager->GetTaskCount(true);
    VRefPtr<Worker> worker(new Worker());
    EXPECT_EQ(manager->GetTaskCount(true), alive);  // not registered before Run
    ASSERT_TRUE(worker->Run());
    ASSERT_TRUE(WaitUntil([&] { return worker->GetState() == TS_RUNNING; }));
    EXPECT_EQ(manager->GetTaskCount(false), running + 1);
    EXPECT_EQ(manager->GetTaskCount(true), alive + 1);
    std::vector<VRefPtr<VTask>> tasks;
    manager->GetTasks(tasks);
    ASSERT_FALSE(tasks.empty());
    EXPECT_EQ(tasks.front().Get(), manager->GetMainTask());
    EXPECT_NE(
        std::find_if(tasks.begin(), tasks.end(), [&](const VRefPtr<VTask>& t) { return t.Get() == worker.Get(); }),
        tasks.end());
    tasks.clear();
    worker->Kill();
    EXPECT_EQ(manager->GetTaskCount(true), alive);  // dying is not below dying
    ASSERT_TRUE(worker->WaitForDeath(60000));
    manager->PurgeDeadTasks();
    EXPECT_EQ(worker->GetRefCount(), 1);  // the registry let it go
}

// Lookups by ID take no lock: a task looked up while it ends and is purged
// is either not found or found whole (retained, with its ID), and the purge
// never destroys a task a lookup is about to retain.
TEST(VTaskMgr, LookupsByIDWhileTasksEndAndArePurged)
{
    VTaskMgr* manager = VTaskMgr::Get();
    std::atomic<int32> target{0};
    std::atomic<bool> done{false};
    std::atomic<int> found{0};
    std::atomic<int> wrong{0};
    VRefPtr<VTask> looker = test::MakeTask([&] {
        while (!done) {
            const int32 id = target.load();
            if (id == 0)
                continue;
            if (VTask* task = manager->RetainTaskByID(id)) {
                if (task->GetID() != id)
                    ++wrong;
                ++found;
                task->Release();
            }
        }
    });
    ASSERT_TRUE(looker->Run());
    for (int round = 0; round < 40; ++round) {
        std::atomic<bool> go{false};
        VRefPtr<VTask> brief = test::MakeTask([&] {
            while (!go)
                platform::YieldProcessor();
        });
        ASSERT_TRUE(brief->Run());
        const int32 id = brief->GetID();
        target = id;
        VTask::Sleep(1);
        go = true;
        ASSERT_TRUE(brief->WaitForDeath(60000));
        manager->PurgeDeadTasks();
        EXPECT_EQ(manager->RetainTaskByID(id), nullptr) << "round " << round;
        target = 0;
        // The registry's reference is gone; lookups hold none by now.
        EXPECT_TRUE(WaitUntil([&] { return brief->GetRefCount() == 1; })) << "round " << round;
    }
    done = true;
    ASSERT_TRUE(looker->WaitForDeath(60000));
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(found.load(), 0);
}

TEST(VTaskMgr, ThreadsThatAreNoTaskHaveTheirKernelID)
{
    int32 first = 0;
    int32 second = 0;
    int32 kernel = 0;
    std::thread([&] {
        first = VTaskMgr::Get()->GetCurrentTaskID();
        second = VTaskMgr::Get()->GetCurrentTaskID();
        kernel = platform::CurrentThreadID();
    }).join();
    EXPECT_EQ(first, kernel);
    EXPECT_EQ(second, kernel);
    EXPECT_NE(first, VTask::GetCurrent()->GetID());
}

TEST(VTaskMgr, KillAllTasksFromTheMainTask)
{
    VRefPtr<Worker> first(new Worker());
    VRefPtr<Worker> second(new Worker());
    ASSERT_TRUE(first->Run());
    ASSERT_TRUE(second->Run());
    ASSERT_TRUE(WaitUntil([&] { return first->GetState() == TS_RUNNING && second->GetState() == TS_RUNNING; }));
    EXPECT_TRUE(VTaskMgr::Get()->KillAllTasks(60000));
    EXPECT_EQ(first->GetState(), TS_DEAD);
    EXPECT_EQ(second->GetState(), TS_DEAD);
    EXPECT_GE(first->fPrepared.load(), 1);
    EXPECT_EQ(VTaskMgr::Get()->GetTaskCount(true), 1);  // the main task
}

TEST(VTaskMgr, KillAllTasksWithoutTimeMakesOnePass)
{
    std::atomic<bool> release{false};
    VRefPtr<VTask> stubborn = test::MakeTask([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(stubborn->Run());
    ASSERT_TRUE(WaitUntil([&] { return stubborn->GetState() == TS_RUNNING; }));
    EXPECT_FALSE(VTaskMgr::Get()->KillAllTasks(0));
    EXPECT_EQ(stubborn->GetState(), TS_DYING);
    release = true;
    ASSERT_TRUE(stubborn->WaitForDeath(60000));
    EXPECT_TRUE(VTaskMgr::Get()->KillAllTasks(0));
}

TEST(VTaskMgr, KillAllTasksFromAnotherTaskKillsNothing)
{
    VRefPtr<Worker> worker(new Worker());
    ASSERT_TRUE(worker->Run());
    ASSERT_TRUE(WaitUntil([&] { return worker->GetState() == TS_RUNNING; }));
    std::atomic<int> result{-1};
    test::RunInTask([&] { result = VTaskMgr::Get()->KillAllTasks(1000) ? 1 : 0; });
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(worker->GetState(), TS_RUNNING);
    EXPECT_EQ(worker->fPrepared.load(), 0);
    worker->Kill();
    ASSERT_TRUE(worker->WaitForDeath(60000));
}

TEST(VTaskMgr, ShutDownWhileATaskStillRuns)
{
    std::atomic<bool> release{false};
    std::atomic<bool> pushed{true};
    VRefPtr<VTask> late = test::MakeTask([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // After the shut-down the thread is no task any more: its errors go
        // nowhere, and its end still reaches the manager's lock.
        pushed = VTask::PushRetainedError(new VErrorBase(VE_DISK_FULL));
    });
    ASSERT_TRUE(late->Run());
    ASSERT_TRUE(WaitUntil([&] { return late->GetState() == TS_RUNNING; }));
    VTaskMgr::DeInit();
    EXPECT_FALSE(VTaskMgr::sInstanceInited.load());
    EXPECT_EQ(VTask::GetCurrent(), nullptr);
    EXPECT_EQ(VTaskMgr::Get()->GetCurrentTaskID(), 0);
    release = true;
    EXPECT_TRUE(WaitUntil([&] { return late->GetState() == TS_DEAD; }));
    EXPECT_FALSE(pushed.load());
    ASSERT_TRUE(VTaskMgr::Init(nullptr));  // the tests go on on a new main task
    ASSERT_NE(VTask::GetCurrent(), nullptr);
    VTaskMgr::Get()->PurgeDeadTasks();
    EXPECT_EQ(late->GetRefCount(), 1);
}

}  // namespace
}  // namespace vemo

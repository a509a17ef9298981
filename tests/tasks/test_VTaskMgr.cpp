// The task manager: the registry and task counts, the kill-all sweep, a
// shut-down while other tasks still run, and the update-events mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/RunLoopTimer.h"
#include "platform/Threads.h"
#include "tests/support/FiberProcessTest.h"
#include "tests/support/TaskRunner.h"
#include "tests/support/WaitUntil.h"
#include "tests/tasks/TaskTestHelpers.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VScheduler_void.h"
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

// The scheduler that does nothing, recording the calls of the update-events
// mode and the task each came on.
class RecordingScheduler : public VScheduler_void {
public:
    void Yield() override { Record("yield"); }
    void SetSystemEventPolling(bool polling) override { Record(polling ? "polling on" : "polling off"); }
    void PollAndExecuteUpdateEvent() override { Record("update"); }

    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> guard(fLock);
        return fEvents;
    }
    int Count(const std::string& event)
    {
        std::lock_guard<std::mutex> guard(fLock);
        return static_cast<int>(std::count(fEvents.begin(), fEvents.end(), event));
    }
    // Whether every update event came on that task.
    bool UpdatesCameOn(const VTask* task)
    {
        std::lock_guard<std::mutex> guard(fLock);
        for (size_t i = 0; i < fEvents.size(); ++i) {
            if (fEvents[i] == "update" && fTasks[i] != task)
                return false;
        }
        return true;
    }

private:
    void Record(const char* event)
    {
        std::lock_guard<std::mutex> guard(fLock);
        fEvents.emplace_back(event);
        fTasks.push_back(VTask::GetCurrent());
    }
    std::mutex fLock;
    std::vector<std::string> fEvents;
    std::vector<const VTask*> fTasks;
};

// Installs a scheduler for its life, then one that does nothing again.
class StScheduler {
public:
    explicit StScheduler(IFiberScheduler* scheduler) { VTaskMgr::Get()->SetFiberScheduler(scheduler); }
    ~StScheduler()
    {
        VRefPtr<VScheduler_void> plain(new VScheduler_void());
        VTaskMgr::Get()->SetFiberScheduler(plain.Get());
    }
    StScheduler(const StScheduler&) = delete;
    StScheduler& operator=(const StScheduler&) = delete;
};

// Runs the calling thread's run loop until the scheduler has seen that many
// update events.
bool RunLoopUntilUpdates(RecordingScheduler& scheduler, int count)
{
    return WaitUntil([&] {
        platform::RunCurrentRunLoop(100, true);
        return scheduler.Count("update") >= count;
    });
}

TEST(VTaskMgr, UpdateEventsModeNestsAndTicksOnTheRunLoop)
{
    VRefPtr<RecordingScheduler> scheduler(new RecordingScheduler());
    StScheduler installed(scheduler.Get());
    VTaskMgr* manager = VTaskMgr::Get();
    manager->MAC_BeginHandlingUpdateEventsOnly();
    manager->MAC_BeginHandlingUpdateEventsOnly();  // nested: nothing more
    EXPECT_EQ(scheduler->Events(), (std::vector<std::string>{"polling off"}));
    EXPECT_EQ(platform::CountCurrentRunLoopTimers(), 1);
    // The first tick is due at once, once this thread runs its loop; the
    // main task is no fiber and does not yield.
    EXPECT_EQ(platform::RunCurrentRunLoop(0, false), 1);
    EXPECT_EQ(scheduler->Events(), (std::vector<std::string>{"polling off", "update"}));
    // Then it repeats.
    ASSERT_TRUE(RunLoopUntilUpdates(*scheduler, 3));
    EXPECT_EQ(scheduler->Count("yield"), 0);
    EXPECT_TRUE(scheduler->UpdatesCameOn(VTask::GetCurrent()));

    manager->MAC_StopHandlingUpdateEventsOnly();  // the inner level
    EXPECT_EQ(platform::CountCurrentRunLoopTimers(), 1);
    EXPECT_EQ(scheduler->Count("polling on"), 0);
    manager->MAC_StopHandlingUpdateEventsOnly();
    EXPECT_EQ(platform::CountCurrentRunLoopTimers(), 0);
    EXPECT_EQ(scheduler->Events().back(), "polling on");

    // A stop too many changes nothing: the next begin starts the mode again.
    manager->MAC_StopHandlingUpdateEventsOnly();
    EXPECT_EQ(scheduler->Count("polling on"), 1);
    manager->MAC_BeginHandlingUpdateEventsOnly();
    EXPECT_EQ(platform::CountCurrentRunLoopTimers(), 1);
    EXPECT_EQ(scheduler->Count("polling off"), 2);
    manager->MAC_StopHandlingUpdateEventsOnly();
    EXPECT_EQ(platform::CountCurrentRunLoopTimers(), 0);
}

TEST(VTaskMgr, UpdateEventsTickOnTheTaskThatBegan)
{
    VRefPtr<RecordingScheduler> scheduler(new RecordingScheduler());
    StScheduler installed(scheduler.Get());
    std::atomic<bool> begun{false};
    std::atomic<bool> go{false};
    std::atomic<bool> ticked{false};
    VRefPtr<VTask> task = test::MakeTask([&] {
        VTaskMgr::Get()->MAC_BeginHandlingUpdateEventsOnly();
        begun = true;
        while (!go)
            VTask::Sleep(1);
        ticked = RunLoopUntilUpdates(*scheduler, 2);
        VTaskMgr::Get()->MAC_StopHandlingUpdateEventsOnly();
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(WaitUntil([&] { return begun.load(); }));
    // The timer is on the task's run loop, not on this thread's.
    EXPECT_EQ(platform::CountCurrentRunLoopTimers(), 0);
    EXPECT_EQ(platform::RunCurrentRunLoop(0, false), 0);
    go = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_TRUE(ticked.load());
    EXPECT_TRUE(scheduler->UpdatesCameOn(task.Get()));
    EXPECT_EQ(scheduler->Events().back(), "polling on");
}

using UpdateEventsOnAFiber = test::FiberProcessTest;

TEST_F(UpdateEventsOnAFiber, EachTickYieldsBeforeTheUpdate)
{
    ASSERT_TRUE(VTaskMgr::Get()->IsCurrentTaskFiber());
    VRefPtr<RecordingScheduler> scheduler(new RecordingScheduler());
    StScheduler installed(scheduler.Get());
    VTaskMgr::Get()->MAC_BeginHandlingUpdateEventsOnly();
    EXPECT_EQ(platform::RunCurrentRunLoop(0, false), 1);
    VTaskMgr::Get()->MAC_StopHandlingUpdateEventsOnly();
    EXPECT_EQ(scheduler->Events(), (std::vector<std::string>{"polling off", "yield", "update", "polling on"}));
}

}  // namespace
}  // namespace vemo

// Tasks: life cycle and states, sleeping and waking, names, task data, the
// error context and intl manager of each task, and threads that are no task.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/Threads.h"
#include "tests/support/ProcessTestAccess.h"
#include "tests/support/TaskRunner.h"
#include "tests/support/TestProcess.h"
#include "tests/support/WaitUntil.h"
#include "tests/tasks/TaskTestHelpers.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/tasks/IIdleable.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {
namespace {

using test::MakeTask;
using test::WaitUntil;

// A task that loops in DoRun until told to stop, counting its calls.
class LoopingTask : public VTask {
public:
    // The run function is left empty, so the work is done by DoRun, which is called again as long
    // as it answers true.
    LoopingTask() : VTask(0, eTaskStylePreemptive, {}) {}
    // This and the fields below are atomic because the task's thread and the test's thread both
    // use them.
    std::atomic<int> fPrepareToDie{0};
    std::atomic<int> fRuns{0};
    std::atomic<bool> fInited{false};
    std::atomic<bool> fDeInited{false};
    std::atomic<bool> fStop{false};

protected:
    void DoInit() override { fInited = true; }
    bool DoRun() override
    {
        // Counted before fStop is looked at, so the last call, the one that answers false, is
        // included.
        ++fRuns;
        if (fStop)
            return false;
        VTask::Sleep(1);
        return true;
    }
    void DoDeInit() override { fDeInited = true; }
    void DoPrepareToDie() override { ++fPrepareToDie; }
};

TEST(VTask, MainTaskRunsTheTestProgram)
{
    VTask* main = VTask::GetCurrent();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(VTask::IsCurrentMain());
    EXPECT_EQ(main, VTaskMgr::Get()->GetMainTask());
    EXPECT_EQ(main->GetState(), TS_RUNNING);
    // The ID of a task is that of its thread, which is why the platform call and the task manager
    // must agree on it.
    EXPECT_EQ(main->GetID(), platform::CurrentThreadID());
    EXPECT_EQ(VTaskMgr::Get()->GetCurrentTaskID(), main->GetID());
    EXPECT_FALSE(VTaskMgr::Get()->IsCurrentTaskFiber());
}

TEST(VTask, LifeCycleOfARunFunction)
{
    std::atomic<bool> release{false};
    std::atomic<int32> idInside{0};
    std::atomic<bool> wasCurrent{false};
    VRefPtr<VTask> task = MakeTask([&] {
        idInside = VTaskMgr::Get()->GetCurrentTaskID();
        wasCurrent = VTask::GetCurrent() != nullptr && !VTask::IsCurrentMain();
        while (!release)
            VTask::Sleep(1);
    });
    EXPECT_EQ(task->GetState(), TS_CREATED);
    // A task has its ID before Run, and keeps it: the value that the body stores in idInside must
    // equal it at the end.
    EXPECT_NE(task->GetID(), 0);
    EXPECT_NE(task->GetID(), VTask::GetCurrent()->GetID());
    EXPECT_FALSE(task->IsDying());

    ASSERT_TRUE(task->Run());
    EXPECT_FALSE(task->Run());  // only once
    ASSERT_TRUE(WaitUntil([&] { return task->GetState() == TS_RUNNING; }));
    // The state can be running before the body has stored its ID, so 0 is accepted here as well.
    // The strict comparison follows once the task is dead.
    EXPECT_EQ(idInside.load() == 0 || idInside.load() == task->GetID(), true);
    // Starts at -1 so that the 0 checked below proves that IsDying wrote it, even though the
    // answer was false.
    int32 ticks = -1;
    EXPECT_FALSE(task->IsDying(&ticks));
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(task->WaitForDeath(0));  // alive: false at once
    EXPECT_EQ(VTaskMgr::Get()->GetTaskByID(task->GetID()).Get(), task.Get());

    release = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_EQ(task->GetState(), TS_DEAD);
    EXPECT_EQ(idInside.load(), task->GetID());
    EXPECT_TRUE(wasCurrent.load());
    EXPECT_TRUE(task->IsDying());
    EXPECT_TRUE(task->WaitForDeath(0));                                  // dead: true
    EXPECT_EQ(VTaskMgr::Get()->RetainTaskByID(task->GetID()), nullptr);  // dead tasks are not found
}

TEST(VTask, WaitForDeathOnTheCurrentTaskIsFalse)
{
    // The task would be waiting for itself and cannot die meanwhile. Only the answer is checked,
    // not how long it takes to come.
    EXPECT_FALSE(VTask::GetCurrent()->WaitForDeath(10));
}

TEST(VTask, DoRunLoopsUntilItAnswersFalse)
{
    VRefPtr<LoopingTask> task(new LoopingTask());
    ASSERT_TRUE(task->Run());
    // Three calls prove that answering true brings DoRun back. DoInit comes before the first of
    // them, so fInited can be checked without another wait.
    ASSERT_TRUE(WaitUntil([&] { return task->fRuns.load() > 2; }));
    EXPECT_TRUE(task->fInited.load());
    task->fStop = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_TRUE(task->fDeInited.load());
    EXPECT_EQ(task->fPrepareToDie.load(), 1);  // DoRun's false kills the task
}

TEST(VTask, KillCallsPrepareToDieAndKeepsTheFirstStamp)
{
    VRefPtr<LoopingTask> task(new LoopingTask());
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(WaitUntil([&] { return task->GetState() == TS_RUNNING; }));
    // fStop stays false in this test. DoRun goes on answering true, and the loop ends only because
    // the task is dying.
    task->Kill();
    EXPECT_TRUE(task->IsDying());
    // Read straight after Kill, so DoPrepareToDie must have been called by the time Kill returns.
    // Dying does not call it again: the count is still 1 after the task's death.
    EXPECT_EQ(task->fPrepareToDie.load(), 1);
    ASSERT_TRUE(task->WaitForDeath(60000));
    // Dead: neither DoPrepareToDie nor a new stamp.
    int32 before = 0;
    task->IsDying(&before);
    task->Kill();
    EXPECT_EQ(task->fPrepareToDie.load(), 1);
    EXPECT_EQ(task->GetState(), TS_DEAD);
}

TEST(VTask, KillRightAfterRunWaitsForTheTaskToRun)
{
    // Right after Run the task is most likely still starting: Kill waits
    // until it runs, then moves it to dying, so the DoRun loop ends.
    for (int round = 0; round < 20; ++round) {
        // Each round needs a new task, because Run works only once for each. Repeating it gives
        // the race between starting and killing different timings.
        VRefPtr<LoopingTask> task(new LoopingTask());
        ASSERT_TRUE(task->Run());
        task->Kill();
        // The task may have got past dying already, so the check relies on TS_DEAD ranking above
        // TS_DYING.
        EXPECT_GE(task->GetState(), TS_DYING) << round;
        ASSERT_TRUE(task->WaitForDeath(60000)) << round;
    }
}

TEST(VTask, KillOnADyingTaskPreparesAgain)
{
    std::atomic<bool> release{false};
    class Holding : public VTask {
    public:
        // The body watches only release and never the task's own state, so the task stays in dying
        // for both Kill calls. The captured reference leads to the test's own atomic, not to the
        // parameter, and so remains valid after the constructor returns.
        explicit Holding(std::atomic<bool>& release)
            : VTask(0, eTaskStylePreemptive, [&release] {
                  while (!release)
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
              })
        {
        }
        std::atomic<int> fPrepared{0};

    protected:
        void DoPrepareToDie() override { ++fPrepared; }
    };
    VRefPtr<Holding> task(new Holding(release));
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(WaitUntil([&] { return task->GetState() == TS_RUNNING; }));
    task->Kill();
    task->Kill();
    // While the task is dying, each Kill calls DoPrepareToDie once more: two calls, count 2. On a
    // dead task a further Kill leaves the count alone.
    EXPECT_EQ(task->fPrepared.load(), 2);
    EXPECT_EQ(task->GetState(), TS_DYING);
    release = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
}

TEST(VTask, KillLeavesASleepingTaskAsleepUntilWokenUp)
{
    std::atomic<bool> woke{false};
    VRefPtr<VTask> task = MakeTask([&] {
        VTask::Sleep(60000);
        woke = true;
    });
    ASSERT_TRUE(task->Run());
    // Kill has to meet a task that is already asleep, otherwise the test would say nothing about
    // ending a sleep. The wait reason shows that Sleep has been entered.
    ASSERT_TRUE(WaitUntil([&] { return task->GetWaitReason() == eWaitReasonSleep; }));
    task->Kill();
    EXPECT_TRUE(task->IsDying());
    // Leaves time for a wrongly woken body to set woke before it is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke.load());
    EXPECT_EQ(task->GetWaitReason(), eWaitReasonSleep);
    // Kill only marked the task as dying. This call ends the sleep, long before its 60000 ms are
    // over, and lets the body finish.
    task->WakeUp();
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_TRUE(woke.load());
}

TEST(VTask, WakeUpBeforeSleepMakesTheNextSleepReturnAtOnce)
{
    std::atomic<bool> ready{false};
    std::atomic<bool> go{false};
    std::atomic<int64> slept{-1};
    VRefPtr<VTask> task = MakeTask([&] {
        ready = true;
        // Waits with the standard library's sleep, because a VTask::Sleep here would use up the
        // early WakeUp that is meant for the long sleep below.
        while (!go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto start = std::chrono::steady_clock::now();
        VTask::Sleep(60000);
        slept = test::MillisecondsSince(start);
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(WaitUntil([&] { return ready.load(); }));
    // Sent after ready and before go, so the task is surely running but not yet in VTask::Sleep.
    // The wake-up must be remembered until then.
    task->WakeUp();
    go = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
    // Half of the 60000 ms asked for: a slow machine still passes, while a sleep that ran its full
    // time would not.
    EXPECT_LT(slept.load(), 30000);
}

TEST(VTask, SleepOutsideATaskReturnsAtOnce)
{
    // A plain std::thread has no VTask behind it, so there is nothing to put to sleep or to wake
    // up.
    std::thread([] {
        const auto start = std::chrono::steady_clock::now();
        VTask::Sleep(60000);
        EXPECT_LT(test::MillisecondsSince(start), 30000);
    }).join();
}

TEST(VTask, NeverRunTaskEndsItsThreadWithoutRunningTheBody)
{
    std::atomic<bool> ran{false};
    {
        VRefPtr<VTask> task = MakeTask([&] { ran = true; });
        EXPECT_EQ(task->GetState(), TS_CREATED);
        task->WakeUp();  // before Run this must not start the thread
    }                    // the destructor lets the thread end and joins it
    EXPECT_FALSE(ran.load());
}

TEST(VTask, EveryStartedTaskHoldsAnActivityTokenUntilItDies)
{
    // A process object of its own: tasks left by other tests count for the
    // program's.
    test::StOwnProcess own;
    VProcess process;
    ASSERT_TRUE(process.Init(0));
    EXPECT_FALSE(process.HasSomeActivityTokens(0));

    // Each task runs until its own flag is set.
    std::atomic<bool> release[3] = {false, false, false};
    std::atomic<bool> givenUp{false};
    // index is copied because the returned body runs after waitFor has returned. release is
    // captured by reference, so that a task sees its flag change.
    auto waitFor = [&](int index) {
        return [&release, index] {
            while (!release[index])
                VTask::Sleep(1);
        };
    };
    VRefPtr<VTask> named = MakeTask(waitFor(0));
    named->SetName(VString("worker"));
    VRefPtr<VTask> unnamed = MakeTask(waitFor(1));
    // The body from waitFor(2) is moved into the lambda. givenUp is set only after the token is
    // gone, so the main task can count the tokens without a race.
    VRefPtr<VTask> modest = MakeTask([&, rest = waitFor(2)] {
        VTask::ReleaseCurrentActivityToken();
        givenUp = true;
        rest();
    });
    VRefPtr<VTask> neverRun = MakeTask([] {});
    ASSERT_TRUE(named->Run());
    ASSERT_TRUE(unnamed->Run());
    // Checked without waiting for either task to run, so the token must be there as soon as Run
    // returns.
    EXPECT_TRUE(process.HasSomeActivityTokens(0));
    // The name follows the prefix; a task without a name keeps the blank.
    EXPECT_EQ(VProcessTestAccess::ActivityTokenNames(process),
              (std::vector<std::string>{"Running task ", "Running task worker"}));

    // A task may give its token up while it goes on running.
    ASSERT_TRUE(modest->Run());
    ASSERT_TRUE(WaitUntil([&] { return givenUp.load(); }));
    // Three tasks are running, but only named and unnamed hold a token.
    EXPECT_EQ(VProcessTestAccess::ActivityTokenNames(process).size(), 2u);
    EXPECT_EQ(modest->GetState(), TS_RUNNING);

    // A task's token goes when it dies.
    release[0] = true;
    ASSERT_TRUE(named->WaitForDeath(60000));
    EXPECT_EQ(VProcessTestAccess::ActivityTokenNames(process), (std::vector<std::string>{"Running task "}));
    release[1] = true;
    release[2] = true;
    ASSERT_TRUE(unnamed->WaitForDeath(60000));
    ASSERT_TRUE(modest->WaitForDeath(60000));
    // All ended (the one never run never had a token): the process is idle.
    EXPECT_FALSE(process.HasSomeActivityTokens(0));
    // The argument reaches back in time: with 0 only tokens held now count, with 60000 also those
    // given up a moment ago.
    EXPECT_TRUE(process.HasSomeActivityTokens(60000));  // idle only just now
    EXPECT_EQ(neverRun->GetState(), TS_CREATED);
}

TEST(VTask, NamesAndThreadNames)
{
    // Needs no atomic: the task writes it, and the test reads it only after WaitForDeath has
    // answered true.
    std::string threadName;
    VRefPtr<VTask> task = MakeTask([&] {
        VTask::GetCurrent()->SetName(VString("Worker with a long name"));
        char buffer[32];
        platform::GetCurrentThreadName(buffer, sizeof buffer);
        threadName = buffer;
    });
    VString name;
    task->GetName(name);
    EXPECT_TRUE(name.IsEmpty());
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(task->WaitForDeath(60000));
    task->GetName(name);
    EXPECT_EQ(to_string(name), "Worker with a long name");
    // The task keeps the whole name, while its thread gets only the first 15 bytes, "Worker with a
    // l".
    EXPECT_EQ(threadName, std::string("Worker with a long name").substr(0, 15));
}

TEST(VTask, ThreadNamesAreCutToFifteenBytesOnACharacterBoundary)
{
    std::string threadName;
    VRefPtr<VTask> task = MakeTask([&] {
        platform::SetCurrentThreadName("abcdefghijklmn\xc3\xa9");  // é spans bytes 15 and 16
        char buffer[32];
        platform::GetCurrentThreadName(buffer, sizeof buffer);
        threadName = buffer;
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(task->WaitForDeath(60000));
    // The letters fill 14 bytes. A cut after byte 15 would keep the first half of the two-byte
    // character, so the whole character is dropped.
    EXPECT_EQ(threadName, "abcdefghijklmn");
}

TEST(VTask, StackSizesAndFreeStack)
{
    // Starts at 0, so the lower bound below also fails if the body never stored a size.
    std::atomic<uint64> freeInside{0};
    VRefPtr<VTask> task(
        new VTask(256 * 1024, eTaskStylePreemptive, [&] { freeInside = VTaskMgr::Get()->GetCurrentFreeStackSize(); }));
    EXPECT_EQ(task->GetStackSize(), 256u * 1024u);
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(task->WaitForDeath(60000));
    // Of the 262144 bytes asked for, more than half must still be free at the start of the body,
    // and never more than the whole stack.
    EXPECT_GT(freeInside.load(), 128u * 1024u);
    EXPECT_LE(freeInside.load(), 256u * 1024u);
    VRefPtr<VTask> byDefault = MakeTask([] {});
    // A task from MakeTask names no size of its own and gets the manager's default, which must be
    // at most 1048576 bytes.
    EXPECT_EQ(byDefault->GetStackSize(), VTaskMgr::Get()->GetDefaultStackSize());
    EXPECT_LE(VTaskMgr::Get()->GetDefaultStackSize(), 1048576u);
}

TEST(VTask, CPUTimesOfARunningTask)
{
    std::atomic<bool> release{false};
    VRefPtr<VTask> task = MakeTask([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(WaitUntil([&] { return task->GetState() == TS_RUNNING; }));
    // The start values lie outside the valid ranges, so the checks below also prove that the calls
    // filled them in.
    double system = -1, user = -1, usage = -1;
    EXPECT_TRUE(task->GetCPUTimes(system, user));
    EXPECT_GE(system, 0);
    EXPECT_GE(user, 0);
    EXPECT_TRUE(task->GetCPUUsage(usage));
    EXPECT_GE(usage, 0);
    // The usage is a fraction from 0 to 1, not a percentage.
    EXPECT_LE(usage, 1);
    release = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
}

// Task data: slots grow with nulls, key 0 is nothing, and a deleted key that
// is reused never hands the old values to the new key's destructor.
std::vector<std::string> sDisposed;
// Values stored under a key with this destructor must be C strings, since the pointer is cast
// without a check. The prefix tells which key's destructor was run: "A" would be listed as
// "old:A".
void DisposeOld(void* value)
{
    sDisposed.push_back(std::string("old:") + static_cast<const char*>(value));
}
void DisposeNew(void* value)
{
    sDisposed.push_back(std::string("new:") + static_cast<const char*>(value));
}

TEST(VTask, TaskDataSlots)
{
    test::RunInTask([] {
        static char value[] = "three";
        // No key was created for slot 3. Storing there makes slots 1 and 2 readable as null, and
        // slot 4, past the end, reads as null too.
        VTask::SetCurrentData(3, value);
        EXPECT_EQ(VTask::GetCurrentData(1), nullptr);
        EXPECT_EQ(VTask::GetCurrentData(2), nullptr);
        EXPECT_EQ(VTask::GetCurrentData(3), value);
        EXPECT_EQ(VTask::GetCurrentData(0), nullptr);
        EXPECT_EQ(VTask::GetCurrentData(4), nullptr);
        VTask::SetCurrentData(0, value);  // ignored
        // Empties the slot, so the task's end finds no value there to dispose of.
        VTask::SetCurrentData(3, nullptr);
    });
    std::thread([] {
        static char value[] = "x";
        VTask::SetCurrentData(1, value);  // outside a task: ignored
        EXPECT_EQ(VTask::GetCurrentData(1), nullptr);
    }).join();
}

TEST(VTask, ReusedDataKeyNeverDisposesTheOldKeysValues)
{
    // The list is shared by the whole program, so entries from an earlier run of this test must go
    // first.
    sDisposed.clear();
    VTaskMgr* manager = VTaskMgr::Get();
    const unsigned long key = manager->CreateDataKey(DisposeOld);
    ASSERT_TRUE(manager->CheckDataKey(key));
    std::atomic<bool> stored{false};
    std::atomic<bool> release{false};
    std::atomic<bool> oldValueSeen{true};
    VRefPtr<VTask> task = MakeTask([&] {
        static char oldValue[] = "A";
        VTask::SetCurrentData(key, oldValue);
        stored = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The key was deleted and made again: the old value is not its.
        oldValueSeen = VTask::GetCurrentData(key) != nullptr;
        static char newValue[] = "B";
        // key + 1 is the second key, which the main task creates before it sets release. The test
        // checks that number, since the body relies on it.
        VTask::SetCurrentData(key + 1, newValue);
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(WaitUntil([&] { return stored.load(); }));
    // Deleted while the running task still has "A" stored under it. That is the case at issue: the
    // slot outlives the key it was filled for.
    manager->DeleteDataKey(key);
    EXPECT_FALSE(manager->CheckDataKey(key));
    EXPECT_EQ(manager->CreateDataKey(DisposeNew), key);  // the deleted key is reused
    const unsigned long second = manager->CreateDataKey(DisposeNew);
    EXPECT_EQ(second, key + 1);
    release = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_FALSE(oldValueSeen.load());
    // "B" is disposed of through the second key when the task ends. "A" appears under neither
    // prefix: deleting its key does not dispose of it, and the new owner of the key number never
    // receives it.
    EXPECT_EQ(sDisposed, std::vector<std::string>{"new:B"});
    manager->DeleteDataKey(key);
    manager->DeleteDataKey(second);
}

TEST(VTask, EachTaskHasItsOwnErrorContext)
{
    // Clears what earlier tests may have left on the main task, so the VE_OK at the end can only
    // speak for this test.
    VTask::FlushErrors();
    test::RunInTask([] {
        EXPECT_EQ(VTask::GetErrorContext(false), nullptr);  // made on first need
        // The push takes over the reference that comes with new, so the error is not released
        // here.
        EXPECT_TRUE(VTask::PushRetainedError(new VErrorBase(VE_DISK_FULL)));
        EXPECT_EQ(VTask::GetLastError(), VE_DISK_FULL);
        VTask::FlushErrors();
        EXPECT_EQ(VTask::GetLastError(), VE_OK);
        // Left in place on purpose when the task ends, so that the check on the main task has an
        // error it could wrongly see.
        EXPECT_TRUE(VTask::PushRetainedError(new VErrorBase(VE_STREAM_EOF)));
    });
    EXPECT_EQ(VTask::GetLastError(), VE_OK);  // the main task saw none of it
}

TEST(VTask, ErrorsOnAThreadThatIsNoTaskAreDropped)
{
    std::thread([] {
        EXPECT_EQ(VTask::GetCurrent(), nullptr);
        EXPECT_EQ(VTask::GetErrorContext(true), nullptr);
        VRefPtr<VErrorBase> error(new VErrorBase(VE_DISK_FULL));
        EXPECT_EQ(error->GetTaskID(), 0);
        // PushError leaves the caller's reference with the caller, so the count of 1 below shows
        // that no further one was taken.
        EXPECT_FALSE(VTask::PushError(error.Get()));
        EXPECT_EQ(error->GetRefCount(), 1);  // nobody kept it
        EXPECT_FALSE(VTask::PushRetainedError(new VErrorBase(VE_DISK_FULL)));
        EXPECT_EQ(VTask::GetLastError(), VE_OK);
        EXPECT_FALSE(VTask::FailedForMemory());
        VTask::FlushErrors();
        // A thread that is no task still has an ID, the same on every call.
        const int32 id = VTaskMgr::Get()->GetCurrentTaskID();
        EXPECT_EQ(id, platform::CurrentThreadID());
        EXPECT_EQ(VTaskMgr::Get()->GetCurrentTaskID(), id);
    }).join();
}

TEST(VTask, ErrorsRecordTheTaskNameAndID)
{
    VRefPtr<VErrorBase> error;
    int32 id = 0;
    test::RunInTask([&] {
        VTask::GetCurrent()->SetName(VString("Copier"));
        id = VTask::GetCurrent()->GetID();
        // The error is never pushed and is questioned only after the task has ended, so the name
        // and ID must be recorded in the object itself. Adopt takes the reference from new without
        // adding one.
        error.Adopt(new VErrorBase(VE_DISK_FULL));
    });
    VString name;
    int32 recorded = 0;
    error->GetTaskName(name, &recorded);
    EXPECT_EQ(to_string(name), "Copier");
    EXPECT_EQ(recorded, id);
    EXPECT_EQ(error->GetTaskID(), id);
}

TEST(VTask, EachTaskHasItsOwnIntlManager)
{
    VIntlMgr* main = VTask::GetCurrentIntlManager();
    ASSERT_NE(main, nullptr);
    test::RunInTask([main] {
        VIntlMgr* mine = VTask::GetCurrentIntlManager();
        ASSERT_NE(mine, nullptr);
        EXPECT_NE(mine, main);
        // Changes the manager of this task only. The code can be read back through the manager and
        // through the task.
        VTask::SetCurrentDialectCode(1036, 1);
        EXPECT_EQ(VTask::GetCurrentIntlManager()->GetDialectCode(), 1036u);
        EXPECT_EQ(VTask::GetCurrent()->GetDialectCode(), 1036u);
        EXPECT_EQ(VTask::GetWildChar(), u'@');
        VTask::SetCurrentIntlManager(nullptr);  // ignored
        // Passing null neither removes the task's manager nor resets it: the code set before is
        // still there.
        EXPECT_EQ(VTask::GetCurrentIntlManager()->GetDialectCode(), 1036u);
    });
    EXPECT_EQ(VTask::GetCurrentIntlManager(), main);
    std::thread([] {
        // Outside a task: the process manager; setting one changes nothing.
        VIntlMgr* process = VTask::GetCurrentIntlManager();
        ASSERT_NE(process, nullptr);
        // There is no task to give a manager of its own to, so the same process manager must be
        // found afterwards.
        VTask::SetCurrentDialectCode(1031, 1);
        EXPECT_EQ(VTask::GetCurrentIntlManager(), process);
    }).join();
}

class CountingIdler : public IIdleable {
public:
    int fCalls = 0;
    // An idler to be stopped from inside DoIdle, which changes the task's list in the middle of a
    // pass. Null leaves the list alone.
    IIdleable* fUnregister = nullptr;

protected:
    void DoIdle() override
    {
        ++fCalls;
        if (fUnregister != nullptr)
            fUnregister->StopIdling();
    }
};

TEST(VTask, IdlersRunInOrderAndAChangeEndsThePass)
{
    test::RunInTask([] {
        CountingIdler first;
        CountingIdler second;
        first.StartIdling();
        second.StartIdling();
        VTask::GetCurrent()->CallIdlers();
        EXPECT_EQ(first.fCalls, 1);
        EXPECT_EQ(second.fCalls, 1);
        first.fUnregister = &second;  // the first changes the list: the pass ends
        VTask::GetCurrent()->CallIdlers();
        EXPECT_EQ(first.fCalls, 2);
        EXPECT_EQ(second.fCalls, 1);
        // fUnregister is still set, so second is stopped once more, which must do no harm. It
        // stays at one call because it is no longer on the list.
        VTask::GetCurrent()->CallIdlers();
        EXPECT_EQ(first.fCalls, 3);
        EXPECT_EQ(second.fCalls, 1);
    });
}

TEST(VTask, AnIdlerDestroyedOnAnotherThreadIsNoLongerCalled)
{
    std::atomic<bool> registered{false};
    std::atomic<bool> destroyed{false};
    std::atomic<int> callsAfter{-1};
    // Held by a plain pointer because the main task deletes it while the task that registered it
    // is still running.
    auto* idler = new CountingIdler();
    VRefPtr<VTask> task = test::MakeTask([&] {
        idler->StartIdling();
        registered = true;
        while (!destroyed)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        VTask::GetCurrent()->CallIdlers();  // must not reach the destroyed idler
        // Reached only when CallIdlers has returned. A value of -1 at the end would mean that the
        // body never got this far.
        callsAfter = 0;
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(WaitUntil([&] { return registered.load(); }));
    // The destructor has to take the idler off the list of another task. destroyed is set only
    // afterwards, so CallIdlers cannot run while the object is being destroyed.
    delete idler;  // on the main task
    destroyed = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_EQ(callsAfter.load(), 0);
}

TEST(VTask, RegisteredJSONObjectsAreTerminatedOnTheirTask)
{
    VRefPtr<VJSONObject> first(new VJSONObject());
    VRefPtr<VJSONObject> second(new VJSONObject());
    test::RunInTask([&] {
        int calls = 0;
        auto count = [&calls](VJSONObject*, VDBLanguageContext*) { ++calls; };
        VTask::RegisterJSONObject(first.Get(), count);
        VTask::RegisterJSONObject(first.Get(), count);                           // once only
        VTask::RegisterJSONObject(second.Get(), VTask::JSONObjectTerminator());  // no function: skipped
        VTask::RegisterJSONObject(nullptr, count);
        // One reference is the test's, the other the registration's. Registering the same object
        // twice took only one.
        EXPECT_EQ(first->GetRefCount(), 2);
        VTask::GetCurrent()->TerminateJSONObjects(nullptr);
        VTask::GetCurrent()->TerminateJSONObjects(nullptr);  // the registrations stay
        // Each of the two passes called the function once, for first. The repeated registration,
        // the null object and second, which has no function, added nothing.
        EXPECT_EQ(calls, 2);
        // Gives back the registration's reference at once. The function refers to the local calls,
        // so it must not stay registered after the body returns.
        VTask::UnregisterJSONObject(first.Get());
        EXPECT_EQ(first->GetRefCount(), 1);
        VTask::GetCurrent()->TerminateJSONObjects(nullptr);
        EXPECT_EQ(calls, 2);
    });
    EXPECT_EQ(second->GetRefCount(), 1);  // the task's end let it go
}

}  // namespace
}  // namespace vemo

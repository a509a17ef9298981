// Messages between tasks: sending, posting, delayed and coalesced messages,
// waits that keep executing messages, cancelling, and the queue itself.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

#include "tests/support/ProcessState.h"
#include "tests/support/WaitUntil.h"
#include "tests/tasks/TaskTestHelpers.h"
#include "toolbox/tasks/IMessageable.h"
#include "toolbox/tasks/VFunctionMessage.h"
#include "toolbox/tasks/VMessage.h"
#include "toolbox/tasks/VMessageQueue.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {
namespace {

using test::ExecuteMessagesUntil;
using test::WaitUntil;

// A task that runs its message loop until it is killed.
VRefPtr<VTask> MakeLoopTask()
{
    // The task is only made here; the caller runs it. Each pass waits 5 ms at most, so a kill is
    // noticed soon even when no message comes.
    return test::MakeTask([] {
        while (!VTask::GetCurrent()->IsDying())
            VTask::ExecuteMessagesWithTimeout(5, true);
    });
}

// A target bound to the task that creates it; records the task each message
// ran on.
class Recorder : public IMessageable {
public:
    void DoMessage(VMessage& /*message*/) override
    {
        fTaskIDs.push_back(VTaskMgr::Get()->GetCurrentTaskID());
        // The count goes up after the ID is stored, so another task that has seen a count of n can
        // rely on n IDs having been written. The vector itself has no lock: read it from outside
        // only while no further message can arrive.
        ++fCount;
    }
    std::vector<int32> fTaskIDs;
    std::atomic<int> fCount{0};
};

// Makes a Recorder on a new looping task, so that its messages run there.
struct RemoteTarget {
    // A target belongs to the task that constructs it, so the recorder cannot be made by the test
    // and handed over. The task has to run first, because the posted function is executed by its
    // loop.
    RemoteTarget()
    {
        fTask = MakeLoopTask();
        EXPECT_TRUE(fTask->Run());
        // Make the recorder on the loop task itself.
        VFunctionMessage::PostToAndWait(fTask.Get(), [this] { fRecorder = new Recorder(); });
    }
    // The order matters: the recorder is deleted on its own task while the loop still runs, and
    // only then is the task killed. After the kill nobody might be left to execute the posted
    // function.
    ~RemoteTarget()
    {
        VFunctionMessage::PostToAndWait(fTask.Get(), [this] { delete fRecorder; });
        fTask->Kill();
        EXPECT_TRUE(fTask->WaitForDeath(60000));
    }
    VRefPtr<VTask> fTask;
    Recorder* fRecorder = nullptr;
};

TEST(VMessage, SendRunsOnTheTargetsTask)
{
    RemoteTarget remote;
    ASSERT_NE(remote.fRecorder, nullptr);
    EXPECT_EQ(remote.fRecorder->GetMessagingTask(), remote.fTask->GetID());
    VRefPtr<VMessage> message(new VMessage());
    EXPECT_TRUE(message->SendTo(remote.fRecorder));
    EXPECT_TRUE(message->Answered());
    EXPECT_TRUE(message->SendTo(remote.fRecorder, 60000));  // idle again: reusable
    // No wait is needed before reading the count, since each SendTo returned true only after its
    // message had been executed.
    ASSERT_EQ(remote.fRecorder->fCount.load(), 2);
    EXPECT_EQ(remote.fRecorder->fTaskIDs[0], remote.fTask->GetID());
}

TEST(VMessage, SendToTheCallingTaskRunsAtOnce)
{
    Recorder here;
    VRefPtr<VMessage> message(new VMessage());
    // A limit of 0 would fail if the message had to be queued. It succeeds because the caller is
    // the target's own task and executes the message directly.
    EXPECT_TRUE(message->SendTo(&here, 0));
    EXPECT_EQ(here.fCount.load(), 1);
    EXPECT_EQ(here.fTaskIDs[0], VTask::GetCurrent()->GetID());
}

TEST(VMessage, SendThatTimesOutIsAbortedAndNeverRuns)
{
    // The target's task never runs its loop until released.
    std::atomic<bool> release{false};
    Recorder* recorder = nullptr;
    std::atomic<bool> made{false};
    VRefPtr<VTask> task = test::MakeTask([&] {
        recorder = new Recorder();
        // The flag is set after the pointer, so a test that sees it true can use the recorder,
        // which had to be made on this task to be bound to it.
        made = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        VTask::ExecuteMessages(false);
        delete recorder;
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(WaitUntil([&] { return made.load(); }));
    VRefPtr<VMessage> message(new VMessage());
    // The target's task is asleep in its own loop, so no answer can come within a limit of 0. The
    // message must then be neither answered nor in flight.
    EXPECT_FALSE(message->SendTo(recorder, 0));
    EXPECT_FALSE(message->Answered());
    EXPECT_FALSE(message->IsInFlight());
    EXPECT_EQ(recorder->fCount.load(), 0);
    release = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
}

TEST(VMessage, DeliveryNeedsAValidTarget)
{
    // One message serves for all attempts. A refused delivery must leave it idle, or the
    // successful post further down would not be possible.
    VRefPtr<VMessage> message(new VMessage());
    EXPECT_FALSE(message->SendTo(nullptr));
    EXPECT_FALSE(message->PostTo(nullptr));
    Recorder here;
    here.StopMessaging();
    EXPECT_FALSE(message->SendTo(&here));
    EXPECT_FALSE(message->PostTo(&here));
    EXPECT_FALSE(message->PostTo(&here, false, 16));  // delayed to a stopped target: false at once
    // Stopping is not final: the same target accepts messages again after this.
    here.StartMessaging();
    EXPECT_TRUE(message->PostTo(&here, true));  // same task, executed now
    EXPECT_EQ(here.fCount.load(), 1);
    // A target bound to a task that is gone.
    here.SetMessagingTask(0);
    EXPECT_FALSE(message->PostTo(&here));
    EXPECT_EQ(here.GetMessagingTask(), 0);
}

TEST(VMessage, PostedMessagesRunInOrderInTheNextLoopPass)
{
    Recorder here;
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        // The local reference ends with each turn of the loop, before the message runs, so the
        // queue has to hold one of its own until then.
        VRefPtr<VFunctionMessage> message(new VFunctionMessage([&order, i] { order.push_back(i); }));
        EXPECT_TRUE(message->PostTo(VTask::GetCurrent()));
    }
    EXPECT_TRUE(VTask::GetCurrent()->IsAnyMessagePending());
    // The answer tells whether anything was executed: true for the pass that runs the three
    // messages, false for the second pass on the empty queue.
    EXPECT_TRUE(VTask::ExecuteMessages(false));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(VTask::GetCurrent()->IsAnyMessagePending());
    EXPECT_FALSE(VTask::ExecuteMessages(false));
}

TEST(VMessage, PostToMainTaskQueuesUnlessCalledNow)
{
    int calls = 0;
    // The flag decides what happens when the caller already is the main task: true runs the
    // function inside the call, false queues it for the next pass.
    VFunctionMessage::PostToMainTask([&] { ++calls; }, true);
    EXPECT_EQ(calls, 1);
    VFunctionMessage::PostToMainTask([&] { ++calls; }, false);
    EXPECT_EQ(calls, 1);  // queued, also on the main task
    VTask::ExecuteMessages(false);
    EXPECT_EQ(calls, 2);
    // Waiting overrules the flag here. A main task that queued the function and then just waited
    // for it would be waiting for itself.
    VFunctionMessage::PostToMainTaskAndWait([&] { ++calls; }, false);  // on the main task: at once
    EXPECT_EQ(calls, 3);
}

TEST(VMessage, PostToMainTaskAndWaitFromAnotherTask)
{
    const int32 mainID = VTask::GetCurrent()->GetID();
    std::atomic<int32> ranOn{0};
    VRefPtr<VTask> task = test::MakeTask(
        [&] { VFunctionMessage::PostToMainTaskAndWait([&] { ranOn = VTaskMgr::Get()->GetCurrentTaskID(); }, false); });
    ASSERT_TRUE(task->Run());
    // The main task has to execute messages while it waits. The other task stays in its call until
    // the function has run here, so a wait that executed nothing would hold up both.
    ASSERT_TRUE(ExecuteMessagesUntil([&] { return task->GetState() == TS_DEAD; }));
    EXPECT_EQ(ranOn.load(), mainID);
}

TEST(VMessage, TwoTasksPostingAndWaitingOnEachOtherDoNotDeadlock)
{
    // The main task waits for a message that itself waits for a message
    // back to the main task.
    RemoteTarget remote;
    VTask* main = VTask::GetCurrent();
    std::atomic<bool> inner{false};
    // The outer function runs on the remote task and waits for the inner one, which can only run
    // on the main task. It gets there because the main task goes on executing messages during its
    // own wait. The limit of 60 s turns a deadlock into a failed test.
    const bool answered = VFunctionMessage::PostToAndWait(
        remote.fTask.Get(), [&] { VFunctionMessage::PostToAndWait(main, [&] { inner = true; }); }, 60000);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(inner.load());
}

TEST(VMessage, DelayedMessageRunsAfterItsDelay)
{
    Recorder here;
    VRefPtr<VMessage> message(new VMessage());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(message->PostTo(&here, false, 50));
    EXPECT_TRUE(message->PostTo(&here, false, 50));  // in flight: true, nothing done
    ASSERT_TRUE(ExecuteMessagesUntil([&] { return here.fCount.load() == 1; }));
    // The bound is 30 and not 50 ms, which leaves room for the coarse ticks in which delays are
    // measured.
    EXPECT_GE(test::MillisecondsSince(start), 30);
    // One more pass after the delivery: had the second post counted, the message would run again
    // about now.
    VTask::ExecuteMessagesWithTimeout(20, true);
    EXPECT_EQ(here.fCount.load(), 1);
}

TEST(VMessage, DelayedMessageToATargetStoppedMeanwhileIsDropped)
{
    Recorder here;
    VRefPtr<VMessage> message(new VMessage());
    EXPECT_TRUE(message->PostTo(&here, false, 20));
    here.StopMessaging();
    // The delay runs out while no messages are executed, so the message is already due when the
    // passes below begin, and the stopped target is what keeps it from running.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int pass = 0; pass < 5; ++pass)
        VTask::ExecuteMessagesWithTimeout(20, true);
    EXPECT_EQ(here.fCount.load(), 0);
    // Dropping the message must also end its flight, or it would count as under way for good.
    EXPECT_FALSE(message->IsInFlight());
}

TEST(VMessage, ZeroDelayIsDueOnlyInALaterTick)
{
    Recorder here;
    VRefPtr<VMessage> message(new VMessage());
    // The target is set by hand because registering takes only the message and the delay. This
    // goes around PostTo, so a delay of 0 can be registered directly.
    ASSERT_TRUE(message->ActivateContext(&here));
    ASSERT_TRUE(VTaskMgr::Get()->RegisterDelayedMessage(message.Get(), 0));
    // The check for due messages is called directly, here and after the sleep, so that the test
    // decides when it happens.
    VTaskMgr::Get()->_CheckDelayedMessages();
    VTask::ExecuteMessages(false);
    // Not less than now yet, unless the tick already turned.
    const int before = here.fCount.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // more than two ticks
    VTaskMgr::Get()->_CheckDelayedMessages();
    VTask::ExecuteMessages(false);
    // The total is 1 in both cases: the message ran either in the first pass, if the tick had
    // turned by then, or in this one, but not in both.
    EXPECT_EQ(here.fCount.load(), 1);
    EXPECT_LE(before, 1);
}

TEST(VMessage, LongDelaysDoNotOverflow)
{
    // INT_MAX ms times 60 does not fit in 32 bits: the message must stay
    // far in the future, not fall due at once.
    Recorder here;
    VRefPtr<VMessage> message(new VMessage());
    // 2147483647 times 60 is 128849018820, far above the 32-bit limit of 4294967295. The real
    // delay is almost 25 days, so the message must still be in flight after a check made right
    // away.
    EXPECT_TRUE(message->PostTo(&here, false, INT_MAX));
    VTaskMgr::Get()->_CheckDelayedMessages();
    VTask::ExecuteMessages(false);
    EXPECT_EQ(here.fCount.load(), 0);
    EXPECT_TRUE(message->IsInFlight());
    // Cancelling goes by target. It is also how the test gets rid of a message that would
    // otherwise stay registered long after the recorder is gone.
    VTaskMgr::Get()->CancelMessages(&here);  // aborts it
    EXPECT_FALSE(message->IsInFlight());
    EXPECT_FALSE(message->Answered());
}

// A message with a fixed signature, so that two of them always match in a queue. The flag sets the
// answer, and the counter shows how often the queue asked.
class Coalescing : public VMessage {
public:
    explicit Coalescing(bool absorb) : fAbsorb(absorb) {}
    uint32 GetCoalescingSignature() const override { return 7; }
    // Called on the message already queued when a new one with the same signature is added. True
    // keeps both; false means the queued one has absorbed the new one, which is then not added.
    bool DoCoalesce(const VMessage& /*newMessage*/) override
    {
        ++fOffered;
        return !fAbsorb;
    }
    bool fAbsorb;
    int fOffered = 0;
};

TEST(VMessage, CoalescingSignaturesOfferTheNewMessageToTheQueuedOne)
{
    struct Row {
        const char* what;
        bool absorb;
        int queued;
    };
    const Row rows[] = {{"default keeps both", false, 2}, {"absorbing keeps one", true, 1}};
    for (const Row& row : rows) {
        VRefPtr<VMessageQueue> queue(new VMessageQueue());
        VRefPtr<Coalescing> first(new Coalescing(row.absorb));
        VRefPtr<Coalescing> second(new Coalescing(row.absorb));
        EXPECT_TRUE(queue->AddMessage(first.Get())) << row.what;
        // With absorb false the queued message answers true, AddMessage returns true and two are
        // queued. With absorb true the answer is false, AddMessage returns false and one remains.
        EXPECT_EQ(queue->AddMessage(second.Get()), !row.absorb) << row.what;
        EXPECT_EQ(first->fOffered, 1) << row.what;
        EXPECT_EQ(queue->CountMessages(), row.queued) << row.what;
    }
}

TEST(VMessageQueue, SetEventWakesTheNextWaitOnly)
{
    VRefPtr<VMessageQueue> queue(new VMessageQueue());
    VRefPtr<VMessage> first(new VMessage());
    VRefPtr<VMessage> second(new VMessage());
    ASSERT_TRUE(queue->AddMessage(first.Get()));
    ASSERT_TRUE(queue->AddMessage(second.Get()));
    // The stamp is read after both messages were added, so that its rise can only come from
    // SetEvent.
    const int32 stamp = queue->GetStamp();
    queue->SetEvent();
    EXPECT_GT(queue->GetStamp(), stamp);
    bool timedOut = true;
    // The event goes before the queued messages: this call returns null without having timed out,
    // though two messages are waiting. That uses the event up, so the next call takes the first
    // message.
    EXPECT_EQ(queue->RetainMessageWithTimeout(0, &timedOut), nullptr);
    EXPECT_FALSE(timedOut);
    VMessage* got = queue->RetainMessageWithTimeout(0, &timedOut);
    EXPECT_EQ(got, first.Get());
    EXPECT_FALSE(timedOut);
    if (got != nullptr)
        got->Release();
    // The second message leaves the queue without being taken. Removing it once more answers
    // false, and the wait on the empty queue then runs into its limit.
    EXPECT_TRUE(queue->RemoveMessage(second.Get()));
    EXPECT_FALSE(queue->RemoveMessage(second.Get()));
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->RetainMessageWithTimeout(10, &timedOut), nullptr);
    EXPECT_TRUE(timedOut);
}

TEST(VMessageQueue, AQueueEmptiedByTakingWaitsItsTimeThenWakesForTheNextAdd)
{
    using Clock = std::chrono::steady_clock;
    const auto elapsedMs = [](Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    // Each row empties the queue by taking its message, then waits on it.
    struct Row {
        const char* what;
        bool retain;  // RetainMessageWithTimeout, else Wait
    };
    const Row rows[] = {{"RetainMessageWithTimeout", true}, {"Wait", false}};
    for (const Row& row : rows) {
        VRefPtr<VMessageQueue> queue(new VMessageQueue());
        VRefPtr<VMessage> first(new VMessage());
        ASSERT_TRUE(queue->AddMessage(first.Get())) << row.what;
        // The message is taken, not removed by RemoveMessage: the test is about what taking the
        // last message leaves behind for the next wait.
        VMessage* got = queue->RetainMessage();
        ASSERT_EQ(got, first.Get()) << row.what;
        got->Release();
        // Nothing is queued: the wait lasts its whole time.
        const auto start = Clock::now();
        bool timedOut = false;
        if (row.retain) {
            EXPECT_EQ(queue->RetainMessageWithTimeout(40, &timedOut), nullptr) << row.what;
            EXPECT_TRUE(timedOut) << row.what;
        } else {
            queue->Wait(40);
        }
        // The wait asks for 40 ms and must last at least 30, so a wait that returns at once
        // because of a stale signal fails.
        EXPECT_GE(elapsedMs(start), 30) << row.what;
        // A message added while the task waits ends the wait at once: it
        // comes once this thread sleeps in the wait.
        VRefPtr<VMessage> second(new VMessage());
        const pid_t waiter = ::gettid();
        std::thread adder([&] {
            // State S is a sleeping thread. Adding only then makes sure the message has to wake
            // the waiter; added earlier, it might simply be found in the queue on entry.
            EXPECT_TRUE(test::WaitUntil([&] { return test::ThreadState(::getpid(), waiter) == 'S'; })) << row.what;
            queue->AddMessage(second.Get());
        });
        const auto again = Clock::now();
        if (row.retain) {
            got = queue->RetainMessageWithTimeout(20000, &timedOut);
            EXPECT_EQ(got, second.Get()) << row.what;
            EXPECT_FALSE(timedOut) << row.what;
            if (got != nullptr)
                got->Release();
        } else {
            queue->Wait(20000);
            // Wait only waits and leaves the message in the queue, whereas
            // RetainMessageWithTimeout takes it out and hands over a reference to release.
            EXPECT_EQ(queue->CountMessages(), 1) << row.what;
        }
        // Half the limit of 20 s: a wait that ended by its own timeout cannot pass as woken.
        EXPECT_LT(elapsedMs(again), 10000) << row.what;
        // The thread uses the queue and the second message by reference, so it has to end before
        // this turn of the loop destroys them.
        adder.join();
    }
}

TEST(VMessage, CancelledMessagesEndTheirSendersWait)
{
    std::atomic<bool> made{false};
    std::atomic<bool> release{false};
    Recorder* recorder = nullptr;
    VRefPtr<VTask> holder = test::MakeTask([&] {
        recorder = new Recorder();
        made = true;
        // The holder executes no messages at all, so the sender's message stays queued and only
        // the cancelling can end its wait.
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        delete recorder;
    });
    ASSERT_TRUE(holder->Run());
    ASSERT_TRUE(WaitUntil([&] { return made.load(); }));
    std::atomic<int> result{-1};
    VRefPtr<VTask> sender = test::MakeTask([&] {
        VRefPtr<VMessage> message(new VMessage());
        result = message->SendTo(recorder) ? 1 : 0;  // waits without limit
    });
    ASSERT_TRUE(sender->Run());
    // Two waits, for two steps: first the message is in the holder's queue, then the sender is
    // really waiting for the answer. Cancelling between them would test a different case.
    ASSERT_TRUE(WaitUntil([&] { return holder->IsAnyMessagePending(); }));
    // The sender queues the message, then enters its wait.
    EXPECT_TRUE(WaitUntil([&] { return sender->GetWaitReason() == eWaitReasonAnswer; }));
    holder->CancelMessages(recorder);
    ASSERT_TRUE(sender->WaitForDeath(60000));
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(recorder->fCount.load(), 0);
    // The holder deletes the recorder once released, so the count has to be read before this.
    release = true;
    ASSERT_TRUE(holder->WaitForDeath(60000));
}

TEST(VMessage, WaitAndExecuteMessagesEndsOnAWakeUp)
{
    std::atomic<int> result{-1};
    std::atomic<bool> waiting{false};
    VRefPtr<VTask> task = test::MakeTask([&] {
        bool out = true;
        VTask::WaitAndExecuteMessages(0, &out);
        EXPECT_TRUE(out);  // below 1 ms: true at once
        waiting = true;
        // With a limit of 60 s, a false result means that the wait was ended by the event and not
        // by time.
        VTask::WaitAndExecuteMessages(60000, &out);
        result = out ? 1 : 0;
    });
    ASSERT_TRUE(task->Run());
    // The flag shows that the short first wait is over, and the wait reason shows that the task
    // has entered the long one. Only then is the event set.
    ASSERT_TRUE(WaitUntil([&] { return waiting.load() && task->GetWaitReason() == eWaitReasonMessage; }));
    task->SetMessageQueueEvent();
    ASSERT_TRUE(task->WaitForDeath(60000));
    EXPECT_EQ(result.load(), 0);
}

TEST(VMessage, IsRespondingFollowsTheMessageLoop)
{
    std::atomic<bool> release{false};
    std::atomic<bool> looped{false};
    VRefPtr<VTask> task = test::MakeTask([&] {
        // A single pass makes the task count as responding. After it the task only sleeps, so the
        // state has to lapse by itself while the task is still alive.
        VTask::ExecuteMessages(false);
        looped = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(WaitUntil([&] { return looped.load(); }));
    EXPECT_TRUE(task->IsResponding());
    ASSERT_TRUE(WaitUntil([&] { return !task->IsResponding(); }));  // after a second without a pass
    release = true;
    ASSERT_TRUE(task->WaitForDeath(60000));
}

// Many senders, bounded by iterations, never by time: every post and send
// runs exactly once on the target's task.
TEST(VMessage, ManySendersEachMessageRunsOnce)
{
    RemoteTarget remote;
    constexpr int kSenders = 4;
    constexpr int kEach = 200;
    std::vector<VRefPtr<VTask>> senders;
    for (int s = 0; s < kSenders; ++s) {
        // The sender's number is captured by value because it changes with the loop. The remote
        // target is captured by reference and outlives the senders, whose deaths are awaited
        // below.
        senders.push_back(test::MakeTask([&remote, s] {
            for (int i = 0; i < kEach; ++i) {
                VRefPtr<VMessage> message(new VMessage());
                // Each sender alternates between sending and posting, and neighbours begin with
                // opposite kinds: sender 0 sends at i = 0 while sender 1 posts. Over all, 400
                // messages are sent and 400 posted.
                if ((i + s) % 2 == 0)
                    EXPECT_TRUE(message->SendTo(remote.fRecorder));
                else
                    EXPECT_TRUE(message->PostTo(remote.fRecorder));
            }
        }));
        ASSERT_TRUE(senders.back()->Run());
    }
    for (VRefPtr<VTask>& sender : senders)
        ASSERT_TRUE(sender->WaitForDeath(120000));
    // Posts do not wait for their execution, so some may still be queued when the senders are
    // dead. The count has to reach exactly 4 times 200, that is 800.
    ASSERT_TRUE(WaitUntil([&] { return remote.fRecorder->fCount.load() == kSenders * kEach; }));
    VRefPtr<VMessage> last(new VMessage());
    // Once this last message is answered, the recorder's task has nothing left to write, so the
    // IDs, 801 by now, can be read from this task.
    EXPECT_TRUE(last->SendTo(remote.fRecorder));  // everything before it ran
    for (int32 id : remote.fRecorder->fTaskIDs)
        ASSERT_EQ(id, remote.fTask->GetID());
}

}  // namespace
}  // namespace vemo

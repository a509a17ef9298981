// One shared JSON graph used by several tasks at once: uses taken and
// ended in turn, changes made only under the use, reads without it.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "tests/support/TaskRunner.h"
#include "tests/support/WaitUntil.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONUser.h"
#include "toolbox/json/VStorageLocker.h"

namespace vemo {
namespace {

using test::MakeTask;

// Puts load on one shared graph from several tasks and checks that uses exclude each other. In the
// first test tasks add to a counter and an array under the use, mixing waiting, trying and nested
// uses with reads made outside any use. The other two hold the use on the test's own task, and
// check that another task can change nothing meanwhile and that killing a waiting task ends its
// wait. Results cross between tasks through atomics and are checked once the work is over.
constexpr int kTasks = 8;
constexpr int kRounds = 200;

TEST(VJSONSharingThreads, EightTasksUseAndEndUseOfOneSharedGraph)
{
    // root {"count": n, "items": [ {...}, ... ], "self": root}
    VRefPtr<VJSONObject> root(new VJSONObject(nullptr, nullptr, true));
    {
        // Needed while the graph is built, as changes to a shared object are refused without the
        // use. The array is created shared because an unshared one could not be stored here.
        VJSONUser user(root.Get(), false);
        VRefPtr<VJSONArray> items(new VJSONArray(true));
        ASSERT_TRUE(root->SetProperty("count", VJSONValue(0.0)));
        ASSERT_TRUE(root->SetProperty("items", VJSONValue(items.Get())));
        ASSERT_TRUE(root->SetProperty("self", VJSONValue(root.Get())));  // a loop in the shared graph
    }
    std::atomic<int> refused{0};
    // Counts bad reads: a count that is no number, or a Stringify() that fails or gives too short
    // a text. Additions lost between tasks show in the final count instead.
    std::atomic<int> lostUpdates{0};
    std::vector<VRefPtr<VTask>> tasks;
    for (int t = 0; t < kTasks; ++t) {
        tasks.push_back(MakeTask([&, t] {
            StErrorContextInstaller errors(false, true);
            for (int round = 0; round < kRounds; ++round) {
                if (round % 3 == 0) {
                    // A read without the use, and a change refused without it.
                    const VJSONValue count = root->GetProperty("count");
                    if (!count.IsNumber())
                        ++lostUpdates;
                    VJSONValue items = root->GetProperty("items");
                    if (items.GetArray() != nullptr && items.GetArray()->GetCount() > 0)
                        (void)items.GetArray()->GetAt(0);
                    // Inside the branch for multiples of 3 this holds in rounds 0, 60, 120 and
                    // 180, so four times per task.
                    if (round % 60 == 0) {
                        // The writer reads the shared graph as it is now.
                        VString text;
                        // Even an empty array gives "[]", so a text shorter than 2 characters
                        // cannot be right.
                        if (items.Stringify(text, 0) != VE_OK || text.GetLength() < 2)
                            ++lostUpdates;
                    }
                }
                // Rounds 4, 9, 14 and so on only try to get the use, 40 of the 200 rounds. The
                // others wait for it.
                VJSONUser user(root.Get(), round % 5 == 4);
                if (!user.IsInUse()) {
                    // tryOnly found it busy: wait for it properly.
                    VJSONUser again(root.Get(), false);
                    ASSERT_TRUE(again.IsInUse());
                    const double count = root->GetProperty("count").GetNumber();
                    // Reading the count and storing it plus one are two steps. The use held across
                    // both keeps another task from adding in between, which would lose one of the
                    // additions.
                    root->SetProperty("count", VJSONValue(count + 1));
                    VRefPtr<VJSONObject> item(new VJSONObject(nullptr, nullptr, true));
                    item->SetProperty("task", VJSONValue(static_cast<double>(t)));
                    root->GetProperty("items").GetArray()->Push(VJSONValue(item.Get()));
                    continue;
                }
                const double count = root->GetProperty("count").GetNumber();
                {
                    // The inner use ends with this block and must leave the outer one in place,
                    // because the push below still relies on it.
                    VJSONUser nested(root.Get(), false);  // nested use of the same task
                    root->SetProperty("count", VJSONValue(count + 1));
                }
                VRefPtr<VJSONObject> item(new VJSONObject(nullptr, nullptr, true));
                item->SetProperty("task", VJSONValue(static_cast<double>(t)));
                if (!root->GetProperty("items").GetArray()->Push(VJSONValue(item.Get())))
                    ++refused;
            }
        }));
    }
    for (VRefPtr<VTask>& task : tasks)
        ASSERT_TRUE(task->Run());
    for (VRefPtr<VTask>& task : tasks)
        ASSERT_TRUE(task->WaitForDeath(120000));
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(lostUpdates.load(), 0);
    // Each round adds exactly one on either path, so 8 * 200 = 1600 is expected. The array must
    // have grown by the same number of items.
    EXPECT_EQ(root->GetProperty("count").GetNumber(), kTasks * kRounds);
    VJSONValue items = root->GetProperty("items");
    ASSERT_NE(items.GetArray(), nullptr);
    EXPECT_EQ(items.GetArray()->GetCount(), static_cast<size_t>(kTasks * kRounds));
    EXPECT_EQ(root->GetStorageLocker()->GetOwnerTask(), 0);
    // Every item joined the root's locker.
    EXPECT_EQ(items.GetArray()->GetAt(0).GetObject()->GetStorageLocker().Get(), root->GetStorageLocker().Get());
    // The removal that breaks the loop is a change like the others, so it needs the use. Without
    // it the root would keep referring to itself.
    VJSONUser user(root.Get(), false);
    root->RemoveProperty("self");
}

TEST(VJSONSharingThreads, AnotherTaskCannotChangeWhatItDoesNotUse)
{
    VRefPtr<VJSONObject> shared(new VJSONObject(nullptr, nullptr, true));
    VRefPtr<VStorageLocker> locker = shared->GetStorageLocker();
    ASSERT_TRUE(locker->Use());
    // Both flags start at the value the checks below reject, so a task body that never ran could
    // not pass for a success.
    std::atomic<bool> changed{true};
    std::atomic<bool> read{false};
    test::RunInTask([&] {
        StErrorContextInstaller errors(false, true);
        changed = shared->SetProperty("x", VJSONValue(1.0));
        read = shared->GetProperty("__LockerID").IsNumber();
    });
    locker->EndUse();
    EXPECT_FALSE(changed.load());
    EXPECT_TRUE(read.load());
    EXPECT_FALSE(shared->HasOwnProperty("x"));
}

TEST(VJSONSharingThreads, ADyingTaskStopsWaitingForTheUse)
{
    VRefPtr<VJSONObject> shared(new VJSONObject(nullptr, nullptr, true));
    VRefPtr<VStorageLocker> locker = shared->GetStorageLocker();
    // Held until the other task is dead, so that its wait can end only through Kill() and not by
    // getting the use.
    ASSERT_TRUE(locker->Use());
    std::atomic<bool> waiting{false};
    std::atomic<bool> inUse{true};
    std::atomic<bool> changed{true};
    VRefPtr<VTask> task = MakeTask([&] {
        StErrorContextInstaller errors(false, true);
        // Set just before the use is asked for, so it cannot prove that the task is already
        // waiting. The short sleep after WaitUntil() gives it time to get there.
        waiting = true;
        VJSONUser user(shared.Get(), false);
        inUse = user.IsInUse();
        // Still reached after the kill: the user comes back without the use, and the change is
        // then refused as for any task that does not own the object.
        changed = shared->SetProperty("x", VJSONValue(1.0));
    });
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(test::WaitUntil([&] { return waiting.load(); }));
    VTask::Sleep(20);
    task->Kill();
    ASSERT_TRUE(task->WaitForDeath(60000));
    // Comes after the task's death on purpose. Ended earlier, the use could pass to the waiting
    // task and inUse would become true.
    locker->EndUse();
    EXPECT_FALSE(inUse.load());
    EXPECT_FALSE(changed.load());
    EXPECT_FALSE(shared->HasOwnProperty("x"));
    EXPECT_EQ(locker->GetOwnerTask(), 0);
}

}  // namespace
}  // namespace vemo

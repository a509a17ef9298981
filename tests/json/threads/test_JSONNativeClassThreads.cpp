// The native classes "Blob" and "Vector" met for the first time by several
// tasks at once: one class each in the store, and every object of it.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "tests/json/JSONClassFixture.h"
#include "tests/support/TaskRunner.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/json/VJSONBlob.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONVector.h"

namespace vemo {
namespace {

using test::MakeTask;

// Races the first creation of blobs and vectors in a fresh class store. The tasks spin on one
// flag, then create objects in rounds and note the class object that each one reports. After the
// tasks have died, the test's own task looks the two classes up in the store and compares them
// with the noted addresses.
constexpr int kTasks = 8;
constexpr int kRounds = 50;

class JSONNativeClassThreads : public test::JSONClassTest {};

TEST_F(JSONNativeClassThreads, FirstUsesOnEightTasksRegisterOneClassEach)
{
    // The fresh store holds neither class yet.
    ASSERT_FALSE(fStore->GetClassObject(VString("Blob"), false));
    ASSERT_FALSE(fStore->GetClassObject(VString("Vector"), false));
    // Sized up front so that the tasks write into fixed slots and nothing reallocates under them.
    // The pointers hold no reference and only their addresses are compared.
    std::vector<VJSONObject*> blobClasses(kTasks * kRounds, nullptr);
    std::vector<VJSONObject*> vectorClasses(kTasks * kRounds, nullptr);
    std::atomic<bool> go{false};
    std::vector<VRefPtr<VTask>> tasks;
    for (int t = 0; t < kTasks; ++t) {
        tasks.push_back(MakeTask([&, t] {
            StErrorContextInstaller errors(false, true);
            // Spins instead of sleeping, so that the tasks leave the loop nearly together and
            // their first creations overlap.
            while (!go.load()) {
            }
            const uint8 bytes[] = {1, 2, 3};
            for (int round = 0; round < kRounds; ++round) {
                VRefPtr<VJSONObject> blob(VJSONBlob::Create(bytes, sizeof(bytes)));
                VRefPtr<VJSONObject> vector(VJSONVector::Create({1.0, 2.0}));
                // Each task writes only its own range of slots, so no lock is needed: task 2 in
                // round 3 writes slot 2 * 50 + 3 = 103.
                blobClasses[t * kRounds + round] = blob->GetClassObject();
                vectorClasses[t * kRounds + round] = vector->GetClassObject();
            }
        }));
    }
    for (VRefPtr<VTask>& task : tasks)
        ASSERT_TRUE(task->Run());
    go = true;
    for (VRefPtr<VTask>& task : tasks)
        ASSERT_TRUE(task->WaitForDeath(120000));
    VRefPtr<VJSONObject> blobClass = fStore->GetClassObject(VString("Blob"), false);
    VRefPtr<VJSONObject> vectorClass = fStore->GetClassObject(VString("Vector"), false);
    ASSERT_TRUE(blobClass && vectorClass);
    EXPECT_EQ(fStore->GetCount(), 5u);
    for (size_t i = 0; i < blobClasses.size(); ++i) {
        EXPECT_EQ(blobClasses[i], blobClass.Get()) << i;
        EXPECT_EQ(vectorClasses[i], vectorClass.Get()) << i;
    }
}

}  // namespace
}  // namespace vemo

// Shared containers: lockers, uses, the store rules between lockers and the
// ownership checks of changes.

#include <gtest/gtest.h>

#include <atomic>

#include "tests/support/TaskRunner.h"
#include "tests/support/WaitUntil.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONUser.h"
#include "toolbox/json/VStorageLocker.h"
#include "toolbox/tasks/VProcess.h"

namespace vemo {
namespace {

using test::MakeTask;

// Exercises the rules that bind shared JSON containers to lockers. A shared container starts under
// a provisional locker of its own, and once that locker is adopted the container accepts other
// shared containers only while theirs are still provisional. Changes go through a use held by the
// calling task, taken with VJSONUser or with Use() and EndUse(), while reads go without one. Tests
// that expect a refusal install a StErrorContextInstaller first, then check both the last error
// and that the container kept its content. The last tests look at whole graphs which the importer
// or the cloner puts under one locker.
VRefPtr<VJSONObject> NewShared()
{
    return VRefPtr<VJSONObject>(new VJSONObject(nullptr, nullptr, true));
}

TEST(VStorageLocker, NewSharedObjectReadsANegativeLockerIDThatTurnsPositiveOnceAdopted)
{
    VRefPtr<VJSONObject> shared = NewShared();
    // Has to be read before the store below, since adoption flips the sign and keeps the
    // magnitude: a provisional -7 would read 7 afterwards.
    const double provisional = shared->GetProperty("__LockerID").GetNumber();
    EXPECT_LT(provisional, 0);
    EXPECT_TRUE(shared->HasOwnProperty("__LockerID"));
    VJSONUser user(shared.Get(), false);
    VRefPtr<VJSONObject> inner = NewShared();
    // This store alone adopts the outer locker, as the test never calls Adopt(). It succeeds
    // because the user above holds the use of the outer object.
    ASSERT_TRUE(shared->SetProperty("inner", VJSONValue(inner.Get())));
    EXPECT_EQ(shared->GetProperty("__LockerID").GetNumber(), -provisional);
    // The inner object moved under the outer locker.
    EXPECT_EQ(inner->GetStorageLocker().Get(), shared->GetStorageLocker().Get());
    // The reserved name stores nothing and pushes nothing.
    StErrorContextInstaller errors(false, true);
    EXPECT_FALSE(shared->SetProperty("__LockerID", VJSONValue(3.0)));
    EXPECT_EQ(errors.GetLastError(), VE_OK);
}

TEST(VStorageLocker, LockerIDIsAnOrdinaryNameOnUnsharedObjects)
{
    VRefPtr<VJSONObject> plain(new VJSONObject());
    EXPECT_TRUE(plain->GetProperty("__LockerID").IsUndefined());
    // No VJSONUser is needed here: an unshared object has no locker, so its changes are not tied
    // to a use.
    EXPECT_TRUE(plain->SetProperty("__LockerID", VJSONValue(3.0)));
    EXPECT_EQ(plain->GetProperty("__LockerID").GetNumber(), 3.0);
}

TEST(VStorageLocker, StoresBetweenLockersFollowTheirRules)
{
    struct Row {
        const char* what;
        bool valueShared;
        bool adoptValueLocker;  // the value's locker adopted elsewhere first
        bool expected;
        VError error;
    };
    const Row rows[] = {
        {"unshared into shared", false, false, false, VE_JSON_UNSHARED_INTO_SHARED},
        {"provisional into adopted", true, false, true, VE_OK},
        {"other adopted locker", true, true, false, VE_JSON_OBJECT_OF_OTHER_LOCKER},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Installed anew for each row, so that the error compared below belongs to this row and
        // not to an earlier refusal.
        StErrorContextInstaller errors(false, true);
        VRefPtr<VJSONObject> container = NewShared();
        VJSONUser user(container.Get(), false);
        VRefPtr<VStorageLocker> locker = container->GetStorageLocker();
        // Adopted by hand so that the container's side is the same in the three rows and only the
        // value's side varies.
        locker->Adopt();
        VRefPtr<VJSONObject> value(row.valueShared ? new VJSONObject(nullptr, nullptr, true) : new VJSONObject());
        // Only a row with valueShared set may ask for this, because an unshared value has no
        // locker to call Adopt() on.
        if (row.adoptValueLocker)
            value->GetStorageLocker()->Adopt();
        EXPECT_EQ(container->SetProperty("v", VJSONValue(value.Get())), row.expected);
        EXPECT_EQ(errors.GetLastError(), row.error);
        EXPECT_EQ(container->HasOwnProperty("v"), row.expected);
    }
}

TEST(VStorageLocker, AnAdoptedArrayOfAnotherLockerIsRefused)
{
    StErrorContextInstaller errors(false, true);
    VRefPtr<VJSONArray> container(new VJSONArray(true));
    container->GetStorageLocker()->Adopt();
    VRefPtr<VJSONArray> other(new VJSONArray(true));
    other->GetStorageLocker()->Adopt();
    // With the use held, the refusal below comes from the foreign locker and not from a missing
    // use, which would report VE_JSON_ARRAY_NOT_OWNED.
    VJSONUser user(container.Get(), false);
    EXPECT_FALSE(container->Push(VJSONValue(other.Get())));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_ARRAY_OF_OTHER_LOCKER);
    EXPECT_EQ(container->GetCount(), 0u);
}

TEST(VStorageLocker, ChangesNeedTheUseWhileReadsDoNot)
{
    StErrorContextInstaller errors(false, true);
    VRefPtr<VJSONObject> shared = NewShared();
    {
        // The use ends with this block. "a" is left at 1.0, and the changes tried after it are
        // made without a use.
        VJSONUser user(shared.Get(), false);
        ASSERT_TRUE(shared->SetProperty("a", VJSONValue(1.0)));
    }
    EXPECT_FALSE(shared->SetProperty("a", VJSONValue(2.0)));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_OBJECT_NOT_OWNED);
    EXPECT_EQ(shared->GetProperty("a").GetNumber(), 1.0);
    // The call's result is not looked at. That the refused removal had no effect shows only in the
    // property still being there.
    shared->RemoveProperty("a");
    EXPECT_TRUE(shared->HasOwnProperty("a"));

    VRefPtr<VJSONArray> array(new VJSONArray(true));
    EXPECT_FALSE(array->Push(VJSONValue(1.0)));
    EXPECT_EQ(errors.GetLastError(), VE_JSON_ARRAY_NOT_OWNED);
    EXPECT_EQ(array->GetCount(), 0u);
}

TEST(VStorageLocker, GetClassNameOfSharedAndUnsharedObjects)
{
    VString name;
    // The process's class store gives every object the class "Object".
    NewShared()->GetClassName(name);
    EXPECT_EQ(to_string(name), "Object");
    // Without one, objects have no class: a shared one says so.
    VProcess* process = VProcess::Get();
    ASSERT_NE(process, nullptr);
    VRefPtr<VJSONClassStore> store;
    // Keeps the store in hand while the process has none, so that it can be put back at the end.
    // Tests that run later in the same process would otherwise find objects without classes.
    store.Set(process->GetClassStore());
    process->SetClassStore(nullptr);
    NewShared()->GetClassName(name);
    EXPECT_EQ(to_string(name), "Shared Object");
    VRefPtr<VJSONObject>(new VJSONObject())->GetClassName(name);
    EXPECT_EQ(to_string(name), "Object");
    process->SetClassStore(store.Get());
}

TEST(VStorageLocker, NestedUsesMustAllEndBeforeAnotherTaskGetsTheUse)
{
    VRefPtr<VJSONObject> shared = NewShared();
    VRefPtr<VStorageLocker> locker = shared->GetStorageLocker();
    // Uses of one task are counted: two calls of Use() need two of EndUse() before another task
    // can get in.
    ASSERT_TRUE(locker->Use());
    ASSERT_TRUE(locker->Use());
    std::atomic<int> tries{0};
    std::atomic<bool> tryOnlyFailed{false};
    std::atomic<bool> got{false};
    VRefPtr<VTask> other = MakeTask([&] {
        {
            // With true the user only tries. It comes back without the use instead of waiting,
            // since the test's task still holds the locker twice.
            VJSONUser attempt(shared.Get(), true);
            tryOnlyFailed = !attempt.IsInUse();
        }
        ++tries;
        VJSONUser user(shared.Get(), false);  // waits
        got = user.IsInUse();
        shared->SetProperty("by", VJSONValue(VString("other")));
    });
    ASSERT_TRUE(other->Run());
    // Waits until the try is over, so that it surely ran while both uses were held. Ending one
    // earlier would blur what tryOnlyFailed shows.
    ASSERT_TRUE(test::WaitUntil([&] { return tries.load() == 1; }));
    locker->EndUse();
    // Gives the other task time to get in if a single EndUse() were wrongly enough. A slow machine
    // can hide such an error but cannot make a right result fail.
    VTask::Sleep(50);
    EXPECT_FALSE(got.load());  // one use is still held
    locker->EndUse();
    ASSERT_TRUE(other->WaitForDeath(60000));
    EXPECT_TRUE(tryOnlyFailed.load());
    EXPECT_TRUE(got.load());
    // "other" has 5 characters, so the length shows that the second task's change went through
    // once it had the use.
    EXPECT_EQ(shared->GetProperty("by").GetInlineString().fLength, 5);
    // The other task's VJSONUser gave the use back when it went out of scope; 0 stands for no
    // owner.
    EXPECT_EQ(locker->GetOwnerTask(), 0);
}

TEST(VStorageLocker, ParserSharedGraphOptionPutsEveryContainerUnderOneLocker)
{
    VJSONValue value;
    // With 0x100 the four containers of this text, the root, the array, {"b":2} and {}, come out
    // shared. The same parser given 0 below yields an object without a locker.
    ASSERT_EQ(VJSONImporter::ParseString("{\"a\":[1,{\"b\":2}],\"c\":{}}", value, 0x100), VE_OK);
    VJSONObject* root = value.GetObject();
    ASSERT_NE(root, nullptr);
    VRefPtr<VStorageLocker> locker = root->GetStorageLocker();
    ASSERT_TRUE(locker);
    VJSONValue a = root->GetProperty("a");
    EXPECT_EQ(a.GetArray()->GetStorageLocker().Get(), locker.Get());
    EXPECT_EQ(a.GetArray()->GetAt(1).GetObject()->GetStorageLocker().Get(), locker.Get());
    EXPECT_EQ(root->GetProperty("c").GetObject()->GetStorageLocker().Get(), locker.Get());
    VJSONValue plain;
    ASSERT_EQ(VJSONImporter::ParseString("{\"a\":1}", plain, 0), VE_OK);
    EXPECT_FALSE(plain.GetObject()->GetStorageLocker());
}

TEST(VStorageLocker, ClonerModes)
{
    VRefPtr<VJSONObject> root(new VJSONObject());
    VRefPtr<VJSONObject> shared = NewShared();
    root->SetProperty("shared", VJSONValue(shared.Get()));
    // The root now refers to itself, which tests that the cloner copes with loops. The reference
    // has to be removed at the end, or the root would keep itself alive.
    root->SetProperty("self", VJSONValue(root.Get()));
    {
        // Mode 1 copies unshared objects but keeps shared ones by reference. The copy's "self"
        // must lead to the copy, not back to the original root.
        VJSONCloner keep(1);
        VJSONValue copy;
        ASSERT_EQ(keep.CloneObject(root.Get(), copy), VE_OK);
        EXPECT_NE(copy.GetObject(), root.Get());
        EXPECT_EQ(copy.GetObject()->GetProperty("shared").GetObject(), shared.Get());
        EXPECT_EQ(copy.GetObject()->GetProperty("self").GetObject(), copy.GetObject());
        copy.GetObject()->RemoveProperty("self");  // frees the copy's loop
    }
    {
        // Mode 0 copies shared objects as well, so "shared" in the copy is a different object.
        VJSONCloner all(0);
        VJSONValue copy;
        ASSERT_EQ(all.CloneObject(root.Get(), copy), VE_OK);
        EXPECT_NE(copy.GetObject()->GetProperty("shared").GetObject(), shared.Get());
        copy.GetObject()->RemoveProperty("self");
    }
    {
        // Mode 2 puts the whole copy, the formerly unshared root included, under the cloner's own
        // locker.
        VJSONCloner into(2);
        VJSONValue copy;
        ASSERT_EQ(into.CloneObject(root.Get(), copy), VE_OK);
        VStorageLocker* locker = into.GetStorageLockerAndAssignIfNecessary();
        EXPECT_EQ(copy.GetObject()->GetStorageLocker().Get(), locker);
        EXPECT_EQ(copy.GetObject()->GetProperty("shared").GetObject()->GetStorageLocker().Get(), locker);
        EXPECT_FALSE(locker->IsProvisional());
        // The copy is shared now, so without this use the removal of "self" would be refused and
        // the loop would stay.
        VJSONUser user(copy.GetObject(), false);
        copy.GetObject()->RemoveProperty("self");
    }
    VJSONCloner none;
    // Starts as a number so that the change to undefined can be seen: a null source is no error,
    // but it does overwrite the output.
    VJSONValue out(1.0);
    EXPECT_EQ(none.CloneObject(nullptr, out), VE_OK);
    EXPECT_TRUE(out.IsUndefined());
    root->RemoveProperty("self");
}

}  // namespace
}  // namespace vemo

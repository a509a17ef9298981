// The progress manager: registration by identifier, lookups, bag
// descriptions and snapshots of every indicator.

#include <gtest/gtest.h>

#include <vector>

#include "tests/logging/progress/ProgressTestSupport.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/logging/VProgressIndicator.h"
#include "toolbox/logging/VRefCountedSessionInfo.h"
#include "toolbox/values/VBagArray.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {
namespace {

using ProgressManagerTest = test::ProgressTest;

TEST_F(ProgressManagerTest, InitAndDeinitAreIdempotent)
{
    VProgressManager* first = VProgressManager::Get();
    ASSERT_NE(first, nullptr);  // started by the process object
    // A repeated Init reports success and keeps the existing manager, so pointers obtained from
    // Get stay valid.
    EXPECT_TRUE(VProgressManager::Init());
    EXPECT_EQ(VProgressManager::Get(), first);
    VRefPtr<VProgressIndicator> indicator(new VProgressIndicator);
    EXPECT_TRUE(VProgressManager::Deinit());
    EXPECT_TRUE(VProgressManager::Deinit());
    // Without a manager the static calls answer with nullptr, even for an indicator that is still
    // alive and was registered before.
    EXPECT_EQ(VProgressManager::RetainProgress(indicator->GetIdentifier()), nullptr);
    EXPECT_EQ(VProgressManager::CreateStdProgress(0, 0), nullptr);
    indicator.Clear();  // outlives the manager harmlessly
    // The manager is shared by the whole process, so it has to be started again for whatever uses
    // it afterwards.
    EXPECT_TRUE(VProgressManager::Init());
}

TEST_F(ProgressManagerTest, TheFirstIndicatorOfAnIdentifierStays)
{
    VRefPtr<VProgressIndicator> first(new VProgressIndicator);
    // The second argument is the session version to start from. The identifier is already
    // registered, so the new indicator works but does not take over the entry.
    VRefPtr<VProgressIndicator> second(new VProgressIndicator(first->GetIdentifier(), 3));
    EXPECT_EQ(second->GetSessionVersion(), 3);
    VRefPtr<VProgressIndicator> found(VProgressManager::RetainProgress(first->GetIdentifier()));
    EXPECT_EQ(found.Get(), first.Get());
    found.Clear();
    second.Clear();  // unregisters the entry of the identifier
    // The entry is removed by identifier, not by object, so the end of the second indicator also
    // hides the first one, which is still alive.
    EXPECT_EQ(VProgressManager::RetainProgress(first->GetIdentifier()), nullptr);
}

TEST_F(ProgressManagerTest, LookupsByUserInfoAndBagDescriptions)
{
    VRefPtr<VProgressIndicator> copy(new VProgressIndicator);
    copy->SetUserInfo(VString("Copy"));
    copy->SetTitle(VString("Copying"));
    VRefPtr<VProgressIndicator> scan(new VProgressIndicator);
    scan->SetUserInfo(VString("Scan"));
    scan->BeginSession(10, VString("outer"));
    scan->BeginSession(5, VString("inner"));

    VProgressManager* manager = VProgressManager::Get();
    VRefPtr<VProgressIndicator> found(manager->_RetainProgressIndicator(VString("copy")));  // case ignored
    EXPECT_EQ(found.Get(), copy.Get());
    EXPECT_EQ(manager->_RetainProgressIndicator(VString("none")), nullptr);

    VRefPtr<VValueBag> all(new VValueBag());
    // A null name selects every registered indicator, including the one without a session, hence 2
    // descriptions. A name narrows the result to the indicators with that user info.
    manager->_GetProgressInfo(*all, nullptr);
    ASSERT_NE(all->GetElements("ProgressInfo"), nullptr);
    EXPECT_EQ(all->GetElements("ProgressInfo")->GetCount(), 2);

    VRefPtr<VValueBag> one(new VValueBag());
    const VString name("Scan");
    manager->_GetProgressInfo(*one, &name);
    ASSERT_EQ(one->GetElements("ProgressInfo")->GetCount(), 1);
    // Elements of a bag array are counted from 1, so GetNth(1) is the first.
    const VValueBag* described = one->GetElements("ProgressInfo")->GetNth(1);
    int32 count = 0;
    described->GetLong("SessionCount", count);
    EXPECT_EQ(count, 2);
    ASSERT_NE(described->GetElements("SessionInfo"), nullptr);
    EXPECT_EQ(described->GetElements("SessionInfo")->GetCount(), 2);
    VString message;
    // Sessions are described from the outermost inwards, so the second element is the inner one.
    described->GetElements("SessionInfo")->GetNth(2)->GetString("fMessage", message);
    EXPECT_EQ(to_string(message), "inner");
}

// An indicator contributes only if it has a session and a snapshot. The first request finds one
// snapshot, that of the undetermined session, which collected as it began. The second finds two,
// and the idle indicator is left out both times.
TEST_F(ProgressManagerTest, AllProgressInfoSkipsIdleAndUncollectedIndicators)
{
    VRefPtr<VProgressIndicator> idle(new VProgressIndicator);
    VRefPtr<VProgressIndicator> uncollected(new VProgressIndicator);
    uncollected->BeginSession(10, VString("not yet"));
    VRefPtr<VProgressIndicator> collected(new VProgressIndicator);
    collected->BeginUndeterminedSession(VString("collected"));

    std::vector<VRefPtr<VRefCountedSessionInfo>> snapshots;
    VProgressManager::Get()->GetAllProgressInfo(snapshots);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(to_string(snapshots[0]->GetRecords()[0]->GetRawMessage()), "collected");
    // The request made the worker collect at its next call.
    uncollected->Progress(1);
    // Emptied so that the size checked next counts the second request alone.
    snapshots.clear();
    VProgressManager::Get()->GetAllProgressInfo(snapshots);
    EXPECT_EQ(snapshots.size(), 2u);
}

}  // namespace
}  // namespace vemo

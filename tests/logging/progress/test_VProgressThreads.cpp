// Readers on other tasks follow a working task through snapshots, the
// manager's lookups and the remote sender, never waiting for the worker.
// Bounded by iterations.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "tests/logging/progress/ProgressTestSupport.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/logging/VProgressIndicator.h"
#include "toolbox/logging/VProgressSessionInfo.h"
#include "toolbox/logging/VRefCountedSessionInfo.h"
#include "toolbox/logging/VRemoteProgressSessionInfo.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {
namespace {

using ProgressThreadsTest = test::ProgressTest;

// Runs progress readers against a task that keeps opening and closing sessions. The worker sets a
// done flag as its last step, and the other tasks loop until they see it, so the amount of work
// bounds the tests and not a clock. The first test checks snapshots and lookups of a living
// indicator, the second lookups of indicators that are being released, the third a relay that
// copies one indicator's state into another.
constexpr int kSteps = 20000;

TEST_F(ProgressThreadsTest, ReadersTakeSnapshotsWhileTheWorkerSets)
{
    VRefPtr<VProgressIndicator> indicator(new VProgressIndicator);
    std::atomic<bool> done{false};
    std::atomic<int> seen{0};
    VRefPtr<VTask> worker(new VTask(0, eTaskStylePreemptive, [&] {
        indicator->BeginSession(kSteps, VString("outer"));
        for (int i = 1; i <= kSteps; ++i) {
            // Opens and closes an inner session in every step, so a reader may meet one open
            // session or two.
            indicator->BeginSession(4, VString("inner"));
            for (int j = 1; j <= 4; ++j)
                indicator->Progress(j);
            indicator->EndSession();
            indicator->Progress(i);
        }
        indicator->EndSession();
        done.store(true);
    }));
    std::vector<VRefPtr<VTask>> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back(new VTask(0, eTaskStylePreemptive, [&, r] {
            // Kept across passes by the reader that takes summaries. The outer value rises from 0
            // to 20000 within one session, so a snapshot below the last one seen would be torn or
            // stale.
            int64 last = 0;
            while (!done.load()) {
                if (r == 0) {
                    VProgressSessionInfo summary;
                    // False is an accepted answer, as the reader may look before the first session
                    // has begun or after the last one has ended. The checks apply only to a filled
                    // summary.
                    if (indicator->GetProgressInfo(summary)) {
                        EXPECT_GE(summary.fSessionCount, 1);
                        EXPECT_LE(summary.fSessionCount, 2);
                        EXPECT_GE(summary.fOuter.GetValue(), last);  // the outer value only grows
                        last = summary.fOuter.GetValue();
                        seen.fetch_add(1);
                    }
                } else if (r == 1) {
                    std::vector<VRefPtr<VRefCountedSessionInfo>> all;
                    VProgressManager::Get()->GetAllProgressInfo(all);
                    for (const auto& snapshot : all)
                        EXPECT_FALSE(snapshot->GetRecords().empty());
                } else {
                    // RetainProgress() hands over a reference, which found gives back at the end
                    // of the pass. The indicator outlives the readers, so this lookup must succeed
                    // in every pass, with or without an open session.
                    VRefPtr<VProgressIndicator> found(VProgressManager::RetainProgress(indicator->GetIdentifier()));
                    EXPECT_EQ(found.Get(), indicator.Get());
                }
                VTaskMgr::Yield();
            }
        }));
    }
    // The readers start before the worker, so that they can be looking already when the first
    // session opens.
    for (auto& reader : readers)
        ASSERT_TRUE(reader->Run());
    ASSERT_TRUE(worker->Run());
    ASSERT_TRUE(worker->WaitForDeath(600000));
    for (auto& reader : readers)
        ASSERT_TRUE(reader->WaitForDeath(600000));
    EXPECT_EQ(indicator->GetSessionCount(), 0);
}

TEST_F(ProgressThreadsTest, LookupsNeverFindAnIndicatorBeingDestroyed)
{
    constexpr int kIndicators = 2000;
    std::atomic<bool> done{false};
    std::vector<VUUID> identifiers(kIndicators, VUUID(true));
    VRefPtr<VTask> maker(new VTask(0, eTaskStylePreemptive, [&] {
        for (int i = 0; i < kIndicators; ++i) {
            VProgressIndicator* indicator = new VProgressIndicator(identifiers[i], 0);
            // Drops the maker's only reference right after construction. Unless the finder has
            // retained the indicator in between, it is destroyed here, which is the moment the
            // lookups are meant to hit.
            indicator->Release();
        }
        done.store(true);
    }));
    VRefPtr<VTask> finder(new VTask(0, eTaskStylePreemptive, [&] {
        int i = 0;
        while (!done.load()) {
            VProgressIndicator* found = VProgressManager::RetainProgress(identifiers[i]);
            if (found != nullptr) {
                // A found indicator carries the finder's own reference, so its count must be above
                // 0. One already on its way to destruction must come back as null instead.
                EXPECT_GT(found->GetRefCount(), 0);
                EXPECT_EQ(found->GetSessionCount(), 0);
                // If the maker has let go by now, this is the last reference and the indicator is
                // destroyed on the finder's task.
                found->Release();
            }
            i = (i + 1) % kIndicators;
        }
    }));
    ASSERT_TRUE(finder->Run());
    ASSERT_TRUE(maker->Run());
    ASSERT_TRUE(maker->WaitForDeath(600000));
    ASSERT_TRUE(finder->WaitForDeath(600000));
}

TEST_F(ProgressThreadsTest, TheRemoteSenderOnlyTriesTheLock)
{
    VRefPtr<VProgressIndicator> sender(new VProgressIndicator);
    VRefPtr<VProgressIndicator> receiver(new VProgressIndicator);
    std::atomic<bool> done{false};
    VRefPtr<VTask> worker(new VTask(0, eTaskStylePreemptive, [&] {
        for (int i = 0; i < kSteps / 4; ++i) {
            sender->BeginSession(2, VString("a"));
            sender->BeginSession(3, VString("b"));
            sender->EndSession();
            sender->EndSession();
        }
        done.store(true);
    }));
    VRefPtr<VTask> relay(new VTask(0, eTaskStylePreemptive, [&] {
        while (!done.load()) {
            VRemoteProgressSessionInfo out;
            // May fail while the worker is busy with the sender. The pass then skips the update
            // and the receiver keeps the state it had.
            if (sender->GetProgressInfo(out, nullptr))
                receiver->UpdateFromRemoteInfo(out);
            VProgressSessionInfo summary;
            receiver->GetProgressInfo(summary);
        }
        VRemoteProgressSessionInfo last;
        // The worker no longer touches the sender once done is set, so this attempt must succeed.
        // It also carries the final state, without sessions, to the receiver, which could
        // otherwise be left showing one from an earlier snapshot.
        ASSERT_TRUE(sender->GetProgressInfo(last, nullptr));
        receiver->UpdateFromRemoteInfo(last);
    }));
    ASSERT_TRUE(relay->Run());
    ASSERT_TRUE(worker->Run());
    ASSERT_TRUE(worker->WaitForDeath(600000));
    ASSERT_TRUE(relay->WaitForDeath(600000));
    EXPECT_EQ(receiver->GetSessionCount(), 0);
}

}  // namespace
}  // namespace vemo

// Progress records in value bags, both ways, and remote progress mirrored
// on top of local sessions.

#include <gtest/gtest.h>

#include "tests/logging/progress/ProgressTestSupport.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/logging/VProgressIndicator.h"
#include "toolbox/logging/VRemoteProgressSessionInfo.h"
#include "toolbox/values/VBagArray.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VUUID.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {
namespace {

using ProgressRemoteTest = test::ProgressTest;

VProgressIndicatorInfo Record(const char* message, int64 value, int64 max)
{
    VProgressIndicatorInfo record;
    record.SetRawMessage(VString(message));
    record.SetValue(value);
    record.SetMax(max);
    return record;
}

int32 Flags(const VValueBag& bag)
{
    // The start value -1 matches no expected result, whereas 0 is a real answer meaning that
    // nothing changed.
    int32 flags = -1;
    bag.GetLong("fUpdateFlags", flags);
    return flags;
}

TEST_F(ProgressRemoteTest, ARecordRoundTripsThroughItsBag)
{
    VProgressIndicatorInfo record = Record("copying", 7, 20);
    record.SetCanInterrupt(false);
    record.SetAttribute(VString("file"), VLong(3));
    VRefPtr<VValueBag> bag(new VValueBag());
    VString kind;
    record.SaveToBag(*bag, kind);
    EXPECT_EQ(to_string(kind), "VProgressIndicatorInfo");
    // Saved without a previous record, the form is complete and carries 0x400 alone. Saved against
    // a previous record, the flags are bits for the parts that changed.
    EXPECT_EQ(Flags(*bag), 0x400);

    VProgressIndicatorInfo loaded;
    loaded.LoadFromBag(*bag);
    EXPECT_EQ(to_string(loaded.GetRawMessage()), "copying");
    EXPECT_EQ(loaded.GetValue(), 7);
    EXPECT_EQ(loaded.GetMax(), 20);
    EXPECT_EQ(loaded.GetStartTime(), record.GetStartTime());
    EXPECT_FALSE(loaded.CanInterrupt());
    // The version of the extra attributes travels with them, so the loaded record can later be
    // compared with the original.
    EXPECT_EQ(loaded.GetExtraInfoVersion(), record.GetExtraInfoVersion());
    VRefPtr<VValueBag> extra(loaded.RetainExtraInfoBag());
    ASSERT_NE(extra.Get(), nullptr);
    int32 file = 0;
    EXPECT_TRUE(extra->GetLong("file", file));
    EXPECT_EQ(file, 3);
    EXPECT_FALSE(loaded.GetIdentifier() == record.GetIdentifier());  // not part of the form
}

// Saving against a previous record marks only what differs. A new value gives 0x02, a new message
// and maximum together give 0x05, and changed attributes give 0x60, of which 0x40 says that the
// bag contains the ExtraInfo element. Messages are compared without regard to case, so COPYING
// against copying counts as no change.
TEST_F(ProgressRemoteTest, ChangesAgainstAPreviousRecord)
{
    struct Row {
        const char* fCase;
        void (*fChange)(VProgressIndicatorInfo&);
        int32 fFlags;
    } const rows[] = {
        {"nothing", [](VProgressIndicatorInfo&) {}, 0},
        {"value", [](VProgressIndicatorInfo& r) { r.SetValue(8); }, 0x02},
        {"case of the message only", [](VProgressIndicatorInfo& r) { r.SetRawMessage(VString("COPYING")); }, 0},
        {"message and max",
         [](VProgressIndicatorInfo& r) {
             r.SetRawMessage(VString("moving"));
             r.SetMax(30);
         },
         0x05},
        {"extra attributes", [](VProgressIndicatorInfo& r) { r.SetAttribute(VString("n"), VLong(2)); }, 0x60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fCase);
        VProgressIndicatorInfo previous = Record("copying", 7, 20);
        previous.SetAttribute(VString("n"), VLong(1));
        // The copy starts out identical to the previous record, so the flags reflect nothing but
        // the row's own change.
        VProgressIndicatorInfo current(previous);
        row.fChange(current);
        VRefPtr<VValueBag> bag(new VValueBag());
        VString kind;
        current.SaveToBag(*bag, kind, &previous);
        EXPECT_EQ(Flags(*bag), row.fFlags);
        EXPECT_EQ(bag->GetElements("ExtraInfo") != nullptr, (row.fFlags & 0x40) != 0);

        // A bag of changes is meaningful only on top of the record it was made against. In the
        // value row the bag brings the 8, and the maximum of 20 comes from the copy of the
        // previous record.
        VProgressIndicatorInfo loaded(previous);
        loaded.LoadFromBag(*bag);
        EXPECT_EQ(loaded.GetValue(), current.GetValue());
        EXPECT_EQ(loaded.GetMax(), current.GetMax());
    }
}

TEST_F(ProgressRemoteTest, IdentificationInABagAndAStream)
{
    VRefPtr<VProgressIndicator> indicator(new VProgressIndicator(VUUID(true), 5));
    VRefPtr<VValueBag> bag(new VValueBag());
    VString kind;
    indicator->WriteInfoForRemote(*bag, kind);
    EXPECT_EQ(to_string(kind), "VProgressIndicator");
    int32 version = 0;
    bag->GetLong("version", version);
    EXPECT_EQ(version, 5);
    VUUID uuid;
    EXPECT_TRUE(bag->GetAttribute("uuid", uuid));
    EXPECT_TRUE(uuid == indicator->GetIdentifier());

    VPtrStream stream;
    ASSERT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(indicator->WriteInfoForRemote(stream), VE_OK);
    stream.CloseWriting();
    // The stream form has a fixed size of 22 bytes, 16 of them for the identifier, so a change of
    // its layout shows up here.
    EXPECT_EQ(stream.GetDataSize(), 2u + 16u + 4u);
}

// What the sender gives, through its bag form, to the receiver.
void Send(const VProgressIndicator& sender, VProgressIndicator& receiver, VRemoteProgressSessionInfo* previous,
          bool* sent = nullptr)
{
    VRemoteProgressSessionInfo out;
    // With a previous state the sender reports only differences and returns false if there are
    // none. With nullptr it gives the complete stack.
    const bool changed = sender.GetProgressInfo(out, previous);
    if (sent != nullptr)
        *sent = changed;
    // Leaves the previous state untouched, so it still describes what the receiver last got.
    if (!changed)
        return;
    VRefPtr<VValueBag> bag(new VValueBag());
    VString kind;
    // The bag is written against the same previous state that was used to find the changes, so
    // both steps agree on what is left out.
    out.SaveToBag(*bag, kind, previous);
    EXPECT_EQ(to_string(kind), "DistantSessionInfo");
    VRemoteProgressSessionInfo received;
    received.LoadFromBag(*bag);
    receiver.UpdateFromRemoteInfo(received);
    // Moved forward only after the receiver has been updated. Done earlier, the bag would be
    // written against the new state itself and would lose the changes.
    if (previous != nullptr)
        *previous = out;
}

TEST_F(ProgressRemoteTest, RemoteSessionsAreMirroredAndEnded)
{
    Metrics().Start(0, 1u << kMetricsKindProgress);
    VRefPtr<VProgressIndicator> sender(new VProgressIndicator);
    VRefPtr<VProgressIndicator> receiver(new VProgressIndicator);
    sender->BeginSession(4, VString("remote outer"));
    sender->Progress(1);
    sender->BeginSession(100, VString("remote inner"));
    sender->Progress(50);

    VRemoteProgressSessionInfo previous;
    VRemoteProgressSessionInfo first;
    // The first transfer has no previous state and carries both sessions. The result then becomes
    // the baseline for the calls of Send below.
    ASSERT_TRUE(sender->GetProgressInfo(first, nullptr));
    VRefPtr<VValueBag> bag(new VValueBag());
    VString kind;
    first.SaveToBag(*bag, kind);
    VRemoteProgressSessionInfo received;
    received.LoadFromBag(*bag);
    receiver->UpdateFromRemoteInfo(received);
    previous = first;
    EXPECT_TRUE(receiver->IsRemoteMode());
    EXPECT_EQ(receiver->GetSessionCount(), 2);
    EXPECT_EQ(receiver->GetCurrentValue(), 50);
    // The mirrored stack gives the same fraction as the sender's: 1/4 + (50/100)/4 = 0.375.
    EXPECT_FLOAT_EQ(receiver->ComputePercentDone(), 0.375f);

    // Nothing changed: nothing to send.
    bool sent = true;
    Send(*sender, *receiver, &previous, &sent);
    EXPECT_FALSE(sent);

    // Only the current record goes, as changes.
    sender->Progress(75);
    Send(*sender, *receiver, &previous, &sent);
    EXPECT_TRUE(sent);
    EXPECT_EQ(receiver->GetCurrentValue(), 75);

    // The remote side ends everything: so does the mirror.
    Metrics().Reset();
    // Reset also ends admission, so the metrics have to be started again before the sessions end.
    Metrics().Start(0, 1u << kMetricsKindProgress);
    sender->EndSession();
    sender->EndSession();
    // Having no sessions left is itself a change against the previous state with two, so it is
    // sent, and the receiver ends its mirrored sessions and leaves remote mode.
    Send(*sender, *receiver, &previous);
    EXPECT_EQ(receiver->GetSessionCount(), 0);
    EXPECT_FALSE(receiver->IsRemoteMode());
    // Ending a mirrored session reports a metric just as a local end does. Both indicators are
    // still alive here, so the reports made when an indicator goes are not among the four.
    EXPECT_EQ(Metrics().Collect()->GetCount(), 2u + 2u);  // two on each side
    Metrics().Reset();
}

// Mirrored sessions are stacked on top of the local ones, which makes 2 + 2 = 4. Updates and the
// final close touch only the mirrored part, so the local values 4 and 3 come back unchanged.
TEST_F(ProgressRemoteTest, RemoteUpdatesNeverOverwriteLocalRecords)
{
    VRefPtr<VProgressIndicator> receiver(new VProgressIndicator);
    receiver->BeginSession(10, VString("local outer"));
    receiver->Progress(3);
    receiver->BeginSession(20, VString("local inner"));
    receiver->Progress(4);

    VRefPtr<VProgressIndicator> sender(new VProgressIndicator);
    sender->BeginSession(4, VString("remote outer"));
    sender->BeginSession(8, VString("remote inner"));
    VRemoteProgressSessionInfo previous;
    Send(*sender, *receiver, nullptr);
    ASSERT_TRUE(sender->GetProgressInfo(previous, nullptr));
    ASSERT_EQ(receiver->GetSessionCount(), 4);

    // A stack update with new values reaches only the mirrored records.
    sender->Progress(6);
    VRemoteProgressSessionInfo stack;
    ASSERT_TRUE(sender->GetProgressInfo(stack, nullptr));
    // A complete stack arrives a second time, but the mirrored sessions already exist and are
    // updated in place: the innermost value becomes 6.
    receiver->UpdateFromRemoteInfo(stack);
    EXPECT_EQ(receiver->GetCurrentValue(), 6);

    // Closes the mirrored sessions together, from 4 down to 2, and brings back the local record
    // that was current before the mirror began.
    receiver->_CloseRemoteSession();
    EXPECT_EQ(receiver->GetSessionCount(), 2);
    VString message;
    receiver->GetMessage(message);
    EXPECT_EQ(to_string(message), "local inner");
    EXPECT_EQ(receiver->GetCurrentValue(), 4);
    receiver->EndSession();
    receiver->GetMessage(message);
    EXPECT_EQ(to_string(message), "local outer");
    EXPECT_EQ(receiver->GetCurrentValue(), 3);
}

// A stop request can be added from the remote side but not withdrawn by it. The flag says that the
// update carries the abort state, yet a false value leaves the local stop in force.
TEST_F(ProgressRemoteTest, ALocalStopSurvivesARemoteUpdate)
{
    VRefPtr<VProgressIndicator> receiver(new VProgressIndicator);
    receiver->Stop();
    VRemoteProgressSessionInfo remote;
    remote.fFlags = VRemoteProgressSessionInfo::kUserAbortFlag;
    remote.fUserAbort = false;
    receiver->UpdateFromRemoteInfo(remote);
    EXPECT_TRUE(receiver->IsAbortRequested());

    VRefPtr<VProgressIndicator> asked(new VProgressIndicator);
    remote.fUserAbort = true;
    asked->UpdateFromRemoteInfo(remote);
    EXPECT_TRUE(asked->IsAbortRequested());
    // The request came before this session and still applies to it, so the first Progress call
    // already answers false.
    asked->BeginSession(2, VString("work"));
    EXPECT_FALSE(asked->Progress(1));
}

TEST_F(ProgressRemoteTest, RemoteBagsWithMissingParts)
{
    VRefPtr<VValueBag> bag(new VValueBag());
    VRemoteProgressSessionInfo loaded;
    // A leftover value that loading has to overwrite, since the same object may be loaded more
    // than once.
    loaded.fSessionCount = 9;
    loaded.LoadFromBag(*bag);  // no "fFlags": flags 0, every field 0
    EXPECT_EQ(loaded.fFlags, 0u);
    EXPECT_EQ(loaded.fSessionCount, 0);

    bag->SetLong("fFlags", 0x41);  // a current record announced but absent
    loaded.LoadFromBag(*bag);
    // The count stays in step with the records actually found: without the announced record, both
    // the count and the list are empty.
    EXPECT_EQ(loaded.fSessionCount, 0);
    EXPECT_TRUE(loaded.fRecords.empty());
}

}  // namespace
}  // namespace vemo

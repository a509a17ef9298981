// Progress sessions: nesting, values, fraction done, message texts, the
// JSON form, snapshots and the metrics of ended sessions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/logging/progress/ProgressTestSupport.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/logging/IProgressInfoCollector.h"
#include "toolbox/logging/VProgressIndicator.h"
#include "toolbox/logging/VProgressSessionInfo.h"
#include "toolbox/logging/VRefCountedSessionInfo.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VLong.h"

namespace vemo {
namespace {

using test::ProgressTest;

// The object's own property names in their order.
std::vector<std::string> PropertyNames(const VJSONObject& object)
{
    std::vector<std::string> names;
    // The ordered iterator walks the properties in the object's own order, so the result can be
    // compared with a list whose sequence matters, as the JSON form test does.
    for (VJSONPropertyConstOrderedIterator it(&object, 0); it.IsValid(); ++it)
        names.push_back(to_string(it.GetName()));
    return names;
}

std::string Text(const VString& text)
{
    return to_string(text);
}

// Every number comes back as a double. The integers compared here are small and 1.5 is a binary
// fraction, so plain equality is exact.
double Number(const VJSONObject& object, const char* name)
{
    return object.GetProperty(VString(name)).GetNumber();
}

std::string String(const VJSONObject& object, const char* name)
{
    VString text;
    object.GetProperty(VString(name)).GetString(text);
    return Text(text);
}

using ProgressIndicatorTest = ProgressTest;

TEST_F(ProgressIndicatorTest, ProgressWithoutSessionChangesNothing)
{
    VRefPtr<VProgressIndicator> indicator(new VProgressIndicator);
    // The return value of Progress answers whether the work may go on, not whether the value was
    // stored. Without a session the answer is still true, while the 5 is dropped and the change
    // counter does not move.
    EXPECT_TRUE(indicator->Progress(5));
    EXPECT_EQ(indicator->GetCurrentValue(), 0);
    EXPECT_EQ(indicator->GetMaxValue(), 0);
    EXPECT_EQ(indicator->GetChangeCounter(), 0);
    indicator->EndSession();  // nothing to end, nothing reported
    EXPECT_EQ(indicator->GetSessionCount(), 0);
}

// The session version counts the moves between idle and busy. The outer begin takes the session
// count from 0 to 1 and the version to 1, the inner begin and end leave it alone, and the last end
// takes it to 2.
TEST_F(ProgressIndicatorTest, NestedSessionsComeBackWhole)
{
    VRefPtr<VProgressIndicator> indicator(new VProgressIndicator);
    indicator->BeginSession(100, VString("outer"));
    EXPECT_EQ(indicator->GetSessionVersion(), 1);
    indicator->Progress(30);
    indicator->BeginSession(10, VString("inner"));
    EXPECT_EQ(indicator->GetSessionCount(), 2);
    EXPECT_EQ(indicator->GetSessionVersion(), 1);  // only 0 <-> 1 moves it
    indicator->Progress(5);
    VString message;
    indicator->GetMessage(message);
    EXPECT_EQ(Text(message), "inner");
    indicator->EndSession();
    indicator->GetMessage(message);
    EXPECT_EQ(Text(message), "outer");
    // Ending the inner session brings back the whole outer record, so the value is 30 of 100 again
    // and nothing of the inner 5 of 10 is carried over.
    EXPECT_EQ(indicator->GetCurrentValue(), 30);
    EXPECT_EQ(indicator->GetMaxValue(), 100);
    indicator->EndSession();
    EXPECT_EQ(indicator->GetSessionCount(), 0);
    EXPECT_EQ(indicator->GetSessionVersion(), 2);
}

// Each session adds its value divided by its own maximum and by the maximums of all sessions
// around it. For 1 of 4 with 50 of 100 inside, that is 1/4 + (50/100)/4 = 0.25 + 0.125 = 0.375.
// The result is not clamped, so 150 of 100 gives 1.5. A lone session with maximum -1 yields its
// raw value, here 7, and an outer maximum of 0 makes the whole result 0 instead of dividing by it.
TEST_F(ProgressIndicatorTest, FractionDone)
{
    struct Row {
        const char* fCase;
        std::vector<std::pair<int64, int64>> fSessions;  // maximum, value, outermost first
        float fExpected;
    } const rows[] = {
        {"no session", {}, 0.0f},
        {"outer value 0", {{100, 0}, {10, 5}}, 0.005f},
        {"one of four, half of the inner", {{4, 1}, {100, 50}}, 0.375f},
        {"undetermined", {{-1, 7}}, 7.0f},
        {"beyond the maximum", {{100, 150}}, 1.5f},
        {"stacked maximum 0", {{0, 3}, {10, 5}}, 0.0f},
        {"three levels", {{2, 1}, {5, 2}, {10, 5}}, 0.5f + 0.2f + 0.05f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fCase);
        VRefPtr<VProgressIndicator> indicator(new VProgressIndicator);
        for (const auto& [max, value] : row.fSessions) {
            // The value of a session has to be set before the next one begins, because Progress
            // applies to the innermost session only. With {4, 1} and {100, 50} the 1 goes to the
            // outer record and the 50 to the inner one.
            indicator->BeginSession(max, VString("step"));
            EXPECT_TRUE(indicator->Progress(value));
        }
        // The sum is built from rounded float quotients, so the comparison allows the few units in
        // the last place that EXPECT_FLOAT_EQ tolerates.
        EXPECT_FLOAT_EQ(indicator->ComputePercentDone(), row.fExpected);
    }
}

// The rate is the value as a percentage of the maximum: 3 of 12 gives 100 * 3 / 12 = 25. A maximum
// of 0 or -1 has no meaningful rate and prints 0. An unknown placeholder vanishes together with
// its braces, so the text around it closes up.
TEST_F(ProgressIndicatorTest, MessagePlaceholders)
{
    struct Row {
        const char* fMessage;
        int64 fMax;
        int64 fValue;
        const char* fExpected;
    } const rows[] = {
        {"{curValue} of {maxValue}", 12, 3, "3 of 12"},
        {"{rateValue}%", 12, 3, "25%"},
        {"{rateValue}%", 0, 3, "0%"},
        {"{rateValue}%", -1, 3, "0%"},
        {"a{unknownName}b", 10, 1, "ab"},
        {"plain", 10, 1, "plain"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fMessage);
        VProgressIndicatorInfo record;
        // The raw text goes in before the numbers it mentions, which works because the
        // placeholders are filled in when GetMessage is called, not when the text is set.
        record.SetRawMessage(VString(row.fMessage));
        record.SetMax(row.fMax);
        record.SetValue(row.fValue);
        VString out;
        record.GetMessage(out);
        EXPECT_EQ(Text(out), row.fExpected);
    }
    VProgressIndicatorInfo empty;
    // A record without a message leaves the output string as it was instead of clearing it. A
    // caller that reuses one string for several records therefore still sees the earlier text.
    VString kept("kept");
    empty.GetMessage(kept);
    EXPECT_EQ(Text(kept), "kept");
}

// Stands in for a client that adds its own properties to a session. It counts its calls, which
// shows when a snapshot is really built, and its message property has the same name as one in the
// record's JSON form, so merging the two has a conflict to resolve.
class FixedCollector : public IProgressInfoCollector {
public:
    // Returns a newly allocated object and keeps no pointer to it, so the reference passes to the
    // caller. The indicator argument is ignored, which is why a direct call with nullptr works.
    VJSONObject* CollectProgressInfo(VProgressIndicator*, bool outermost) override
    {
        ++fCalls;
        auto* object = new VJSONObject();
        object->SetProperty(VString("outermost"), VJSONValue(outermost ? JSON_true : JSON_false));
        object->SetProperty(VString("message"), VJSONValue(VString("from the collector")));
        return object;
    }
    int fCalls = 0;
};

TEST_F(ProgressIndicatorTest, JSONFormInOrderWithTheCollectedInfoMerged)
{
    VProgressIndicatorInfo record;
    record.SetRawMessage(VString("{curValue}/{maxValue}"));
    record.SetMax(8);
    record.SetValue(2);
    VRefPtr<VJSONObject> object(new VJSONObject());
    // This property is missing from the names expected below: GetJSONObject empties the object it
    // is given before filling it, so a reused object carries nothing over.
    object->SetProperty(VString("stale"), VJSONValue(1.0));
    record.GetJSONObject(*object);
    const std::vector<std::string> names = {"message", "maxValue", "currentValue", "interruptible", "remote",
                                            "uuid",    "taskId",   "startTime",    "duration"};
    EXPECT_EQ(PropertyNames(*object), names);
    EXPECT_EQ(String(*object, "message"), "2/8");
    EXPECT_EQ(Number(*object, "maxValue"), 8);
    EXPECT_EQ(Number(*object, "currentValue"), 2);
    EXPECT_TRUE(object->GetProperty(VString("interruptible")).GetBool());
    EXPECT_FALSE(object->GetProperty(VString("remote")).GetBool());
    VString uuid;
    record.GetIdentifier().GetString(uuid);
    EXPECT_EQ(String(*object, "uuid"), Text(uuid));
    // The record was created in the task that runs the test, and that task's ID is the one
    // expected here.
    EXPECT_EQ(Number(*object, "taskId"), VTaskMgr::GetCurrentTask()->GetID());

    FixedCollector collector;
    // The collected object goes straight to the record and no reference is kept here. Its
    // properties are merged at the next GetJSONObject call.
    record.AdoptCollectedInfo(collector.CollectProgressInfo(nullptr, true));
    record.GetJSONObject(*object);
    EXPECT_EQ(String(*object, "message"), "from the collector");  // replaced in place
    EXPECT_EQ(PropertyNames(*object).front(), "message");
    // A collected property that the record does not have itself is added alongside the record's
    // own.
    EXPECT_TRUE(object->GetProperty(VString("outermost")).GetBool());
}

// GetProgressInfo hands out the last snapshot and leaves a request for a new one. The worker
// answers that request at its next Progress call, so a reader sees the state of an earlier moment
// and the collector runs only in the worker's calls. The counter follows this: 0 after the first
// request, then 1, 2 and 3 for the three Progress calls that found a request waiting.
TEST_F(ProgressIndicatorTest, SnapshotsAreBuiltOnlyOnRequestByTheWorker)
{
    FixedCollector collector;
    VRefPtr<VProgressIndicator> indicator(new VProgressIndicator);
    VProgressSessionInfo summary;
    indicator->BeginSession(4, VString("outer"), &collector);
    EXPECT_FALSE(indicator->GetProgressInfo(summary));  // asked; the worker has not run since
    EXPECT_EQ(collector.fCalls, 0);
    indicator->Progress(1);
    EXPECT_EQ(collector.fCalls, 1);
    ASSERT_TRUE(indicator->GetProgressInfo(summary));  // asks again
    EXPECT_EQ(summary.fSessionCount, 1);
    indicator->BeginSession(100, VString("inner"));
    indicator->Progress(50);
    EXPECT_EQ(collector.fCalls, 2);
    ASSERT_TRUE(indicator->GetProgressInfo(summary));
    EXPECT_EQ(summary.fSessionCount, 2);
    EXPECT_EQ(summary.fShownCount, 2u);
    EXPECT_EQ(Text(summary.fOuter.GetRawMessage()), "outer");
    EXPECT_EQ(Text(summary.fMiddle.GetRawMessage()), "inner");
    // With two sessions only the outer and middle slots are filled, so the inner slot still has
    // the value 0 of a fresh record.
    EXPECT_EQ(summary.fInner.GetValue(), 0);
    // Collected as the call began: the inner value was still 0.
    EXPECT_FLOAT_EQ(summary.fPercentDone, 0.25f);
    ASSERT_NE(summary.fOuter.GetCollectedInfo(), nullptr);
    // The collector was given to the outermost session and was told so through its second
    // argument.
    EXPECT_TRUE(summary.fOuter.GetCollectedInfo()->GetProperty(VString("outermost")).GetBool());

    indicator->Progress(60);  // answers the last request
    EXPECT_EQ(collector.fCalls, 3);
    indicator->Progress(70);  // nobody asked: no snapshot
    EXPECT_EQ(collector.fCalls, 3);
    VRefPtr<VRefCountedSessionInfo> snapshot(indicator->RetainSessionsInfos());
    ASSERT_EQ(snapshot->GetRecords().size(), 2u);
    // The snapshot was taken at the start of Progress(60), before 60 was stored, so it shows 50.
    // Progress(70) found no request and left it unchanged.
    EXPECT_EQ(snapshot->GetRecords()[1]->GetValue(), 50);
}

// Unlike BeginSession, which waits for a request and a later call, this begin leaves a snapshot
// behind by itself. The maximum of -1 marks the session as undetermined.
TEST_F(ProgressIndicatorTest, BeginUndeterminedSessionCollectsAtOnce)
{
    VRefPtr<VProgressIndicator> indicator(new VProgressIndicator);
    indicator->BeginUndeterminedSession(VString("waiting"));
    VRefPtr<VRefCountedSessionInfo> snapshot(indicator->RetainSessionsInfos());
    ASSERT_NE(snapshot.Get(), nullptr);
    ASSERT_EQ(snapshot->GetRecords().size(), 1u);
    EXPECT_EQ(snapshot->GetRecords()[0]->GetMax(), -1);
}

TEST_F(ProgressIndicatorTest, AKilledTaskIsToldToStopWhenInterruptible)
{
    for (bool interruptible : {true, false}) {
        SCOPED_TRACE(interruptible);
        bool answer = true;
        VRefPtr<VProgressIndicator> indicator(new VProgressIndicator);
        // Set before a session exists, the setting still governs the one begun later inside the
        // task.
        indicator->SetCanInterrupt(interruptible);
        VRefPtr<VTask> task(new VTask(0, eTaskStylePreemptive, [&] {
            indicator->BeginSession(10, VString("work"));
            // The task kills itself and keeps running: Kill only leaves a request, which Progress
            // reports by returning false. If the indicator may not be interrupted, Progress keeps
            // answering true.
            VTaskMgr::GetCurrentTask()->Kill();
            answer = indicator->Progress(1);
            indicator->EndSession();
        }));
        ASSERT_TRUE(task->Run());
        // The task's function captures the locals by reference, so the answer is read only after
        // the task has ended.
        ASSERT_TRUE(task->WaitForDeath(60000));
        EXPECT_EQ(answer, !interruptible);
    }
}

TEST_F(ProgressIndicatorTest, MetricsOfEndedSessions)
{
    // A minimum duration of 0 admits even sessions that end at once, and the mask has one bit for
    // each kind, here only the bit for progress.
    Metrics().Start(0, 1u << kMetricsKindProgress);
    {
        VRefPtr<VProgressIndicator> indicator(new VProgressIndicator);
        indicator->SetTitle(VString("Copy"));
        indicator->BeginSession(10, VString("outer {curValue}"));
        indicator->Progress(4);
        indicator->BeginSession(3, VString("inner"));
        // The attribute belongs to the inner record. The first metric describes the outer record
        // restored by the end, so its extraInfo is undefined below.
        indicator->SetAttribute(VString("file"), VLong(7));
        indicator->EndSession();  // reports the outer record, restored
        indicator->EndSession();
    }
    VRefPtr<VJSONArray> metrics = Metrics().Collect();
    // Two ends, then the manager's report when the indicator went.
    ASSERT_EQ(metrics->GetCount(), 3u);
    const VJSONObject* first = metrics->GetAt(0).GetObject();
    EXPECT_EQ(Number(*first, "activityKind"), 4);
    const VJSONObject* data = first->GetProperty(VString("activityData")).GetObject();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(String(*data, "title"), "Copy");
    // Both texts have the placeholder filled in with 4, the outer session's value at the time of
    // the report.
    EXPECT_EQ(String(*data, "infoMessage"), "outer 4");
    EXPECT_EQ(String(*data, "message"), "outer 4");
    EXPECT_TRUE(data->GetProperty(VString("extraInfo")).IsUndefined());
    Metrics().Reset();
}

// An activity is kept only if its kind is in the mask and its duration reaches the minimum: with a
// minimum of 1000, 999 is dropped and 1500 is kept. The collected duration is the pushed one
// divided by 1000, so 1500 reads as 1.5.
TEST_F(ProgressIndicatorTest, MetricsManagerAdmitsByKindAndDuration)
{
    VMetricsManager& metrics = Metrics();
    metrics.Push(kMetricsKindProgress, 1500, nullptr);  // nothing admitted yet
    EXPECT_EQ(metrics.Collect()->GetCount(), 0u);
    metrics.Start(1000, 1u << kMetricsKindProgress);
    metrics.Push(static_cast<EMetricsKind>(3), 1500, nullptr);  // kind not in the mask
    metrics.Push(kMetricsKindProgress, 999, nullptr);           // too short
    VRefPtr<VJSONObject> data(new VJSONObject());
    data->SetProperty(VString("k"), VJSONValue(1.0));
    metrics.Push(kMetricsKindProgress, 1500, data.Get());
    data->SetProperty(VString("k"), VJSONValue(2.0));  // the metric keeps the same object
    // Collecting does not drain the manager, so the second round finds the same single metric.
    for (int round = 0; round < 2; ++round) {
        VRefPtr<VJSONArray> collected = metrics.Collect();
        ASSERT_EQ(collected->GetCount(), 1u);
        const VJSONObject* metric = collected->GetAt(0).GetObject();
        EXPECT_EQ(Number(*metric, "activityKind"), 4);
        EXPECT_EQ(Number(*metric, "activityDuration"), 1.5);
        const VJSONObject* copied = metric->GetProperty(VString("activityData")).GetObject();
        ASSERT_NE(copied, nullptr);
        // What comes out is a copy, although the stored metric shares the pushed object. That is
        // why the copy shows the 2 set after the push.
        EXPECT_NE(copied, data.Get());
        EXPECT_EQ(Number(*copied, "k"), 2);
    }
    // Reset drops the stored metrics and also ends admission: the next push is ignored until Start
    // is called again.
    metrics.Reset();
    EXPECT_EQ(metrics.Collect()->GetCount(), 0u);
    metrics.Push(kMetricsKindProgress, 1500, nullptr);
    EXPECT_EQ(metrics.Collect()->GetCount(), 0u);
}

}  // namespace
}  // namespace vemo

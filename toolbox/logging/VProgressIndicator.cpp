/*
 * Tracks the nested progress sessions of a working task and lets other tasks read them. The
 * innermost session is in fCurrent and the ones around it in fStack, outermost first, so with n
 * sessions open the stack holds n - 1 records. The progress calls change these live records
 * without fLock; readers raise a request, and the working task answers it with a copied snapshot
 * that is exchanged under fSnapshotLock. In remote mode the records on top of the local ones
 * mirror the sessions of another indicator and change through UpdateFromRemoteInfo.
 */
#include "toolbox/logging/VProgressIndicator.h"

#include <vector>

#include "toolbox/files/VStream.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/logging/IProgressInfoCollector.h"
#include "toolbox/logging/VMetricsManager.h"
#include "toolbox/logging/VProgressManager.h"
#include "toolbox/logging/VProgressSessionInfo.h"
#include "toolbox/logging/VRefCountedSessionInfo.h"
#include "toolbox/logging/VRemoteProgressSessionInfo.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/mac/XTaskMgrMutexImpl.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VBoolean.h"
#include "toolbox/values/VLong.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

using StSectionLocker = StLocker<VCriticalSection>;

// The fraction done of records outermost first, the last one current.
float PercentDone(const VProgressIndicatorInfo* const* stacked, size_t count, const VProgressIndicatorInfo& current)
{
    // Without a range, as in an undetermined session whose maximum is -1, the raw value is the
    // answer and the outer records do not count.
    if (current.GetMax() < 1)
        return static_cast<float>(current.GetValue());
    float product = 1;
    float sum = 0;
    // Each inner range fills one step of the record around it. An outer record at 3 of 10 and a
    // current one at 2 of 4 give 3/10 + 2/(4*10) = 0.35; an outer record without a range makes the
    // whole answer 0.
    for (size_t i = 0; i < count; ++i) {
        if (stacked[i]->GetMax() < 1)
            return 0;
        product *= static_cast<float>(stacked[i]->GetMax());
        sum += static_cast<float>(stacked[i]->GetValue()) / product;
    }
    return static_cast<float>(current.GetValue()) / (static_cast<float>(current.GetMax()) * product) + sum;
}

}  // namespace

VProgressIndicator::VProgressIndicator() : fIdentifier(true)
{
    VProgressManager::RegisterProgress(this);
}

VProgressIndicator::VProgressIndicator(const VUUID& identifier, int32 version)
    : fIdentifier(identifier), fSessionVersion(version)
{
    VProgressManager::RegisterProgress(this);
}

VProgressIndicator::~VProgressIndicator()
{
    VProgressManager::UnregisterProgress(this);
    if (fSnapshot != nullptr)
        fSnapshot->Release();
}

int32 VProgressIndicator::Release(const char* tag) const
{
    // The lookup lock is held while the count drops, so a lookup under the same lock cannot pick
    // up an indicator whose last reference is just going. When this is the last reference, the
    // destructor runs inside the lock too.
    VProgressManager::StLookupLock lookups;
    return IRefCountable::Release(tag);
}

void VProgressIndicator::_Init()
{
    fSessionCount.store(0, std::memory_order_release);
    fRemoteMode = false;
    fRemoteBaseCount = 0;
    fInterruptible = true;
    fSessionVersion = 0;
    fAbortRequest.store(0, std::memory_order_relaxed);
    fChangeCounter.store(0, std::memory_order_relaxed);
    fDefaultCollector = nullptr;
    StSectionLocker snapshot(fSnapshotLock);
    if (fSnapshot != nullptr)
        fSnapshot->Release();
    fSnapshot = nullptr;
}

// Both hooks do nothing here. They get the number of the session concerned: with two open, a third
// is announced as 3 when it begins and again as 3 when it ends, since DoEndSession runs before the
// count is lowered.
void VProgressIndicator::DoBeginSession(int32) {}

void VProgressIndicator::DoEndSession(int32) {}

bool VProgressIndicator::DoProgress()
{
    VTaskMgr::Yield();
    return fAbortRequest.load(std::memory_order_relaxed) != 1;
}

// ---------------------------------------------------------------------------
// Sessions

void VProgressIndicator::BeginSession(int64 max, int64 value, const VString& message, bool interruptible,
                                      IProgressInfoCollector* collector)
{
    StSectionLocker lock(fLock);
    _Changed();
    const int32 count = _Count();
    // The outermost session starts a new session version and falls back to the default collector;
    // a nested one given null has none. Only a session already open is pushed, which keeps the
    // stack one shorter than the count.
    if (count == 0) {
        ++fSessionVersion;
        if (collector == nullptr)
            collector = fDefaultCollector;
    } else if (count > 0) {
        fStack.push_back(fCurrent);
    }
    fCurrent.SetRawMessage(message);
    fCurrent.SetValue(value);
    fCurrent.SetMax(max);
    fCurrent.SetCanInterrupt(interruptible);
    fCurrent._ResetStartTime();
    fCurrent.SetCollector(collector);
    fCurrent.AdoptCollectedInfo(nullptr);
    fSessionCount.store(count + 1, std::memory_order_release);
    DoBeginSession(count + 1);
}

void VProgressIndicator::BeginSession(int64 max, const VString& message)
{
    BeginSession(max, 0, message, fInterruptible, fDefaultCollector);
}

void VProgressIndicator::BeginSession(int64 max, const VString& message, IProgressInfoCollector* collector)
{
    BeginSession(max, 0, message, fInterruptible, collector);
}

void VProgressIndicator::BeginSession(int64 max, const VString& message, bool interruptible,
                                      IProgressInfoCollector* collector)
{
    BeginSession(max, 0, message, interruptible, collector);
}

void VProgressIndicator::BeginUndeterminedSession(const VString& message)
{
    BeginUndeterminedSession(message, fInterruptible, fDefaultCollector);
}

void VProgressIndicator::BeginUndeterminedSession(const VString& message, bool interruptible,
                                                  IProgressInfoCollector* collector)
{
    // Held across the three calls and taken again inside BeginSession, so fLock has to let the
    // same task in more than once. The request is answered right here: readers see the session
    // without waiting for a progress call.
    StSectionLocker lock(fLock);
    BeginSession(-1, 0, message, interruptible, collector);
    UpdateSessionsInfos();
    _Collect();
}

void VProgressIndicator::EndSession()
{
    StSectionLocker lock(fLock);
    // Mirrored sessions go before the local one: with one local session and two mirrored ones the
    // count falls from 3 to 1, and the next test then ends the local session too.
    if (fRemoteMode)
        _CloseRemoteSession();
    if (_Count() > 0)
        _EndOneSession();
}

// Needs at least one open session. A pending request is answered first, while the ending session
// is still fCurrent. After the outermost session the stack is empty and fCurrent keeps its record.
void VProgressIndicator::_EndOneSession()
{
    _CollectIfRequested();
    _Changed();
    if (!fStack.empty()) {
        fCurrent = fStack.back();
        fStack.pop_back();
    }
    const int32 count = _Count();
    DoEndSession(count);
    fSessionCount.store(count - 1, std::memory_order_release);
    // The version rises when the outermost session begins and again when it ends: from 0, the
    // first one runs as version 1 and leaves 2.
    if (count - 1 == 0)
        ++fSessionVersion;
    DoMetrics();
}

void VProgressIndicator::Reset(const VString& message, int64 max, int64 value)
{
    StSectionLocker lock(fLock);
    if (_Count() == 0)
        return;
    // Restarts the current session in place: count, stack and version stay, but the collector is
    // dropped and the session becomes interruptible whatever it was before.
    fCurrent.SetRawMessage(message);
    fCurrent.SetValue(value);
    fCurrent.SetMax(max);
    fCurrent.SetCanInterrupt(true);
    fCurrent._ResetStartTime();
    fCurrent.SetCollector(nullptr);
    fCurrent.AdoptCollectedInfo(nullptr);
}

// ---------------------------------------------------------------------------
// Progress

bool VProgressIndicator::_Advance(int64 value)
{
    // A requested snapshot is taken before the value changes, so a reader gets the state the last
    // step left.
    _CollectIfRequested();
    if (_Count() <= 0)
        return true;
    _Changed();
    fCurrent.SetValue(value);
    bool result = DoProgress();
    // This is the indicator's own setting, not that of the current session: a dying task stops the
    // work only while it is on, whereas an abort request stops it either way.
    if (fInterruptible) {
        const VTask* task = VTaskMgr::GetCurrentTask();
        if (task != nullptr && task->GetState() >= TS_DYING)
            result = false;
    }
    return result;
}

bool VProgressIndicator::Progress(int64 value)
{
    return _Advance(value);
}

bool VProgressIndicator::Increment(int64 delta)
{
    return _Advance(fCurrent.GetValue() + delta);
}

bool VProgressIndicator::Decrement(int64 delta)
{
    return _Advance(fCurrent.GetValue() - delta);
}

void VProgressIndicator::SetMessageAndValue(const VString& message, int64 value)
{
    _CollectIfRequested();
    if (_Count() <= 0)
        return;
    _Changed();
    fCurrent.SetRawMessage(message);
    fCurrent.SetValue(value);
    DoProgress();
}

void VProgressIndicator::SetMessageAndIncrementValue(const VString& message, int64 delta)
{
    SetMessageAndValue(message, fCurrent.GetValue() + delta);
}

void VProgressIndicator::SetMessage(const VString& message)
{
    _CollectIfRequested();
    if (_Count() <= 0)
        return;
    _Changed();
    fCurrent.SetRawMessage(message);
}

void VProgressIndicator::SetMaxValue(int64 max)
{
    if (_Count() <= 0)
        return;
    _Changed();
    fCurrent.SetMax(max);
}

int64 VProgressIndicator::GetMaxValue() const
{
    return _Count() > 0 ? fCurrent.GetMax() : 0;
}

void VProgressIndicator::SetCanInterrupt(bool interruptible, bool forCurrentSession)
{
    // Without forCurrentSession the setting applies to later sessions begun without an explicit
    // one and to the dying-task test of _Advance; the current record keeps its own.
    if (!forCurrentSession) {
        fInterruptible = interruptible;
    } else if (_Count() > 0) {
        _Changed();
        fCurrent.SetCanInterrupt(interruptible);
    }
}

void VProgressIndicator::SetAttribute(const VString& name, const VValueSingle& value)
{
    if (_Count() <= 0)
        return;
    _Changed();
    fCurrent.SetAttribute(name, value);
}

void VProgressIndicator::RemoveAttribute(const VString& name)
{
    if (_Count() <= 0)
        return;
    _Changed();
    fCurrent.RemoveAttribute(name);
}

void VProgressIndicator::SetProgressInfoCollector(IProgressInfoCollector* collector, IProgressInfoCollector** previous)
{
    if (_Count() <= 0)
        return;
    // Written only when a session is open; without one the caller's pointer keeps its old content.
    if (previous != nullptr)
        *previous = fCurrent.GetCollector();
    fCurrent.SetCollector(collector);
}

void VProgressIndicator::GetMessage(VString& out) const
{
    if (_Count() > 0)
        fCurrent.GetMessage(out);
}

// ---------------------------------------------------------------------------
// Snapshots and readers

void VProgressIndicator::_CollectIfRequested()
{
    // A request is pending while the two stamps differ, so a progress call that no reader is
    // waiting on costs two atomic reads.
    if (fRequestStamp.load(std::memory_order_acquire) == fCollectedStamp.load(std::memory_order_relaxed))
        return;
    _Collect();
}

void VProgressIndicator::_Collect()
{
    if (fRequestStamp.load(std::memory_order_acquire) == fCollectedStamp.load(std::memory_order_relaxed) ||
        _Count() <= 0)
        return;
    // The records are copied outermost first, so the last is the current one; GetProgressInfo
    // relies on this order. Each collector is asked before its record is copied, and only the one
    // of the outermost session is told it is the first.
    std::vector<VProgressIndicatorInfo*> records;
    records.reserve(fStack.size() + 1);
    bool first = true;
    for (VProgressIndicatorInfo& record : fStack) {
        if (IProgressInfoCollector* collector = record.GetCollector(); collector != nullptr)
            record.AdoptCollectedInfo(collector->CollectProgressInfo(this, first));
        records.push_back(new VProgressIndicatorInfo(record));
        first = false;
    }
    if (IProgressInfoCollector* collector = fCurrent.GetCollector(); collector != nullptr)
        fCurrent.AdoptCollectedInfo(collector->CollectProgressInfo(this, fStack.empty()));
    records.push_back(new VProgressIndicatorInfo(fCurrent));
    auto* snapshot = new VRefCountedSessionInfo(std::move(records));
    StSectionLocker lock(fSnapshotLock);
    if (fSnapshot != nullptr)
        fSnapshot->Release();
    fSnapshot = snapshot;
    fCollectedStamp.store(fRequestStamp.load(std::memory_order_acquire), std::memory_order_relaxed);
}

void VProgressIndicator::UpdateSessionsInfos()
{
    // Only asks for a snapshot; the working task makes it at its next call that collects.
    if (GetSessionCount() > 0)
        _RequestSnapshot();
}

VRefCountedSessionInfo* VProgressIndicator::RetainSessionsInfos() const
{
    StSectionLocker lock(fSnapshotLock);
    if (fSnapshot != nullptr)
        fSnapshot->Retain();
    return fSnapshot;
}

float VProgressIndicator::_ComputePercentDone() const
{
    if (_Count() == 0)
        return 0;
    std::vector<const VProgressIndicatorInfo*> stacked;
    for (const VProgressIndicatorInfo& record : fStack)
        stacked.push_back(&record);
    return PercentDone(stacked.data(), stacked.size(), fCurrent);
}

bool VProgressIndicator::GetProgressInfo(VProgressSessionInfo& out)
{
    if (fRemoteMode) {
        // In remote mode the live records are read directly, so the lock is needed; a busy one
        // answers false instead of making the reader wait.
        if (!fLock.TryToLock())
            return false;
        const int32 count = _Count();
        if (count <= 0) {
            fLock.Unlock();
            return false;
        }
        out.fOuter = static_cast<const VProgressIndicatorInfo*>(nullptr);
        out.fMiddle = static_cast<const VProgressIndicatorInfo*>(nullptr);
        out.fInner = static_cast<const VProgressIndicatorInfo*>(nullptr);
        if (count == 1) {
            out.fOuter = fCurrent;
        } else if (count == 2) {
            out.fOuter = fStack.front();
            out.fMiddle = fCurrent;
        } else {
            // Past three sessions only the outermost and the two innermost are shown: of five, the
            // first, fourth and fifth.
            out.fOuter = fStack.front();
            out.fMiddle = fStack.back();
            out.fInner = fCurrent;
        }
        out.fSessionCount = count;
        out.fShownCount = static_cast<uint32>(std::min(count, 3));
        out.fPercentDone = _ComputePercentDone();
        out.fChangeCounter = static_cast<uint32>(GetChangeCounter());
        fLock.Unlock();
        return true;
    }
    // The request is served by the working task later, so the snapshot taken here may be the one
    // made for an earlier call; before there is one the answer is false.
    UpdateSessionsInfos();
    VRefCountedSessionInfo* snapshot = RetainSessionsInfos();
    if (snapshot == nullptr)
        return false;
    const std::vector<VProgressIndicatorInfo*>& records = snapshot->GetRecords();
    const size_t n = records.size();
    out.fOuter = n >= 1 ? records[0] : nullptr;
    out.fMiddle = n >= 2 ? records[n == 2 ? 1 : n - 2] : nullptr;
    out.fInner = n >= 3 ? records[n - 1] : nullptr;
    out.fSessionCount = static_cast<int32>(n);
    out.fShownCount = static_cast<uint32>(std::min<size_t>(n, 3));
    // From the snapshot: the live records belong to the working task.
    out.fPercentDone = n == 0 ? 0 : PercentDone(records.data(), n - 1, *records.back());
    out.fChangeCounter = static_cast<uint32>(GetChangeCounter());
    snapshot->Release();
    return true;
}

bool VProgressIndicator::GetProgressInfo(const VUUID& identifier, VProgressIndicatorInfo& out) const
{
    StSectionLocker lock(fLock);
    if (fCurrent.GetIdentifier() == identifier) {
        out = fCurrent;
        return true;
    }
    for (auto record = fStack.rbegin(); record != fStack.rend(); ++record) {
        if (record->GetIdentifier() == identifier) {
            out = *record;
            return true;
        }
    }
    return false;
}

void VProgressIndicator::SetProgressInfo(const VProgressIndicatorInfo& info)
{
    StSectionLocker lock(fLock);
    if (_Count() == 0)
        return;
    _Changed();
    fCurrent = info;
}

// ---------------------------------------------------------------------------
// Metrics

void VProgressIndicator::DoMetrics()
{
    const uint32 elapsed = fCurrent.GetElapsed();
    VProcess* process = VProcess::Get();
    VMetricsManager* metrics = process != nullptr ? process->GetMetricsManager() : nullptr;
    // The mask is tested first so that no payload is built for nothing; progress is bit 2, mask
    // value 4. The shortest duration is left to Push.
    if (metrics == nullptr || (metrics->GetKindMask() & (1u << kMetricsKindProgress)) == 0)
        return;
    auto* object = new VJSONObject();
    fCurrent.GetJSONObject(*object);
    object->SetProperty(VString("title"), VJSONValue(fTitle));
    VString message;
    fCurrent.GetMessage(message);
    object->SetProperty(VString("infoMessage"), VJSONValue(message.IsNull() ? VString("") : message));
    if (VValueBag* extra = fCurrent.RetainExtraInfoBag(); extra != nullptr) {
        VError error = VE_OK;
        VJSONObject* converted = extra->BuildJSONObject(error);
        if (converted != nullptr && error == VE_OK)
            object->SetProperty(VString("extraInfo"), VJSONValue(converted));
        if (converted != nullptr)
            converted->Release();
        extra->Release();
    }
    if (VJSONObject* collected = fCurrent.GetCollectedInfo(); collected != nullptr) {
        // Copied, so that later changes to the record's collected info do not reach the stored
        // metric; if that fails, the property is left out.
        VJSONCloner cloner;
        VJSONValue copy(collected);
        if (cloner.CloneValue(copy) == VE_OK)
            object->SetProperty(VString("subOperations"), copy);
    }
    metrics->Push(kMetricsKindProgress, elapsed, object);
    object->Release();
}

// ---------------------------------------------------------------------------
// Bags and remote progress

VError VProgressIndicator::SaveInfoToBag(VValueBag& bag)
{
    StSectionLocker lock(fLock);
    bag.SetString("UserInfo", fUserInfo);
    bag.SetAttribute("SessionCount", VLong(_Count()));
    bag.SetString("Title", fTitle);
    bag.SetAttribute("CanInterrupt", VBoolean(fInterruptible));
    VString kind;
    // Each session becomes one SessionInfo element, outermost first and the current one last, so
    // their order gives the nesting. The kind filled in by SaveToBag is not used.
    auto add = [&bag, &kind](const VProgressIndicatorInfo& record) {
        VValueBag* element = new VValueBag();
        record.SaveToBag(*element, kind);
        bag.AddElement("SessionInfo", element);
        element->Release();
    };
    for (const VProgressIndicatorInfo& record : fStack)
        add(record);
    if (_Count() > 0)
        add(fCurrent);
    return VE_OK;
}

VError VProgressIndicator::WriteInfoForRemote(VStream& stream)
{
    // Order and widths are the format of the stream: a 16-bit 1, the identifier, then the 32-bit
    // session version. A reader has to take them in the same order.
    stream.Put(int16{1});
    stream.PutValue(fIdentifier, false);
    return stream.Put(int32{fSessionVersion});
}

void VProgressIndicator::WriteInfoForRemote(VValueBag& bag, VString& kind)
{
    bag.SetAttribute("uuid", fIdentifier);
    bag.SetAttribute("version", VLong(fSessionVersion));
    kind = VString("VProgressIndicator");
}

bool VProgressIndicator::GetProgressInfo(VRemoteProgressSessionInfo& out, VRemoteProgressSessionInfo* previous) const
{
    // A busy lock answers false just as an unchanged counter does below, so false does not prove
    // that nothing has changed.
    if (!fLock.TryToLock())
        return false;
    out.fFlags = 0;
    const int32 count = _Count();
    const bool abort = fAbortRequest.load(std::memory_order_relaxed) != 0;
    bool withStack = true;
    if (previous != nullptr) {
        if (GetChangeCounter() == previous->fChangesVersion) {
            fLock.Unlock();
            return false;
        }
        if (abort != previous->fUserAbort) {
            out.fUserAbort = abort;
            out.fFlags |= VRemoteProgressSessionInfo::kUserAbortFlag;
        }
        if (fInterruptible != previous->fCanInterrupt) {
            out.fCanInterrupt = fInterruptible;
            out.fFlags |= VRemoteProgressSessionInfo::kCanInterruptFlag;
        }
        // The same count and the same start time of the innermost session are taken as the same
        // nesting, so the current record is enough. If an inner session has ended and another
        // begun, the count matches but the start time differs and the whole stack goes along.
        if (count == previous->fSessionCount &&
            (count == 0 ||
             (!previous->fRecords.empty() && fCurrent.GetStartTime() == previous->fRecords.back().GetStartTime())))
            withStack = false;
    } else {
        out.fUserAbort = abort;
        out.fCanInterrupt = fInterruptible;
        out.fFlags |= VRemoteProgressSessionInfo::kUserAbortFlag | VRemoteProgressSessionInfo::kCanInterruptFlag;
    }
    out.FromProgressInfo(count > 0 ? &fCurrent : nullptr, withStack ? &fStack : nullptr, count,
                         static_cast<uint32>(GetChangeCounter()), static_cast<uint32>(fSessionVersion),
                         static_cast<uint32>(fMasterSessionVersion));
    fLock.Unlock();
    return true;
}

void VProgressIndicator::_EndMirroredSessions()
{
    // Ends from the top down to the number of sessions open when mirroring began, with the hooks
    // and metrics of a normal end; local sessions below stay.
    while (_Count() > fRemoteBaseCount)
        _EndOneSession();
}

void VProgressIndicator::_CloseRemoteSession()
{
    StSectionLocker lock(fLock);
    if (fRemoteMode)
        _EndMirroredSessions();
    fRemoteMode = false;
}

void VProgressIndicator::_CleanRemoteSession()
{
    StSectionLocker lock(fLock);
    if (fRemoteMode)
        _EndMirroredSessions();
}

void VProgressIndicator::_PushRemoteRecords(const VRemoteProgressSessionInfo& remote)
{
    // The records come outermost first and go on top of what is open: with local A and remote X
    // and Y, the stack becomes A, X, fCurrent is Y and the count is 3.
    for (const VProgressIndicatorInfo& record : remote.fRecords) {
        const int32 count = _Count();
        if (count > 0)
            fStack.push_back(fCurrent);
        fCurrent = record;
        fSessionCount.store(count + 1, std::memory_order_release);
        DoBeginSession(count + 1);
    }
}

void VProgressIndicator::UpdateFromRemoteInfo(const VRemoteProgressSessionInfo& remote)
{
    StSectionLocker lock(fLock);
    // A remote abort is taken only while no request is set here, so the remote side can raise one
    // but not withdraw it.
    if ((remote.fFlags & VRemoteProgressSessionInfo::kUserAbortFlag) != 0 &&
        fAbortRequest.load(std::memory_order_relaxed) == 0)
        fAbortRequest.store(remote.fUserAbort ? 1 : 0, std::memory_order_relaxed);
    if ((remote.fFlags & VRemoteProgressSessionInfo::kCanInterruptFlag) != 0)
        fInterruptible = remote.fCanInterrupt;

    const bool stack = (remote.fFlags & VRemoteProgressSessionInfo::kStackFlag) != 0;
    const bool current = (remote.fFlags & VRemoteProgressSessionInfo::kCurrentFlag) != 0;
    if (!fRemoteMode) {
        // Mirroring starts only with a full stack: a lone current record would lack the sessions
        // around it.
        if (stack && remote.fSessionCount != 0) {
            fRemoteMode = true;
            fRemoteBaseCount = _Count();
            if (_Count() == 0)
                fSessionVersion = static_cast<int32>(remote.fSessionVersion);
            fMasterSessionVersion = static_cast<int32>(remote.fSessionVersion);
            fChangeCounter.store(remote.fChangesVersion, std::memory_order_relaxed);
            _PushRemoteRecords(remote);
        }
        return;
    }
    if (remote.fSessionCount == 0) {
        _EndMirroredSessions();
        fRemoteMode = false;
        return;
    }
    if (fRemoteBaseCount == 0 || fMasterSessionVersion == fSessionVersion) {
        const bool mirrored = _Count() > fRemoteBaseCount;
        if (current) {
            // A matching counter means the update is already in place. Without a mirrored record
            // fCurrent would be a local one, which must not be overwritten.
            if (GetChangeCounter() != remote.fChangesVersion && !remote.fRecords.empty() && mirrored)
                fCurrent.UpdateFromRemoteInfo(remote.fRecords.back(), remote.fCurrentUpdateFlags);
            fChangeCounter.store(remote.fChangesVersion, std::memory_order_relaxed);
        } else if (stack) {
            if (fMasterSessionVersion != static_cast<int32>(remote.fSessionVersion)) {
                _EndMirroredSessions();
                // Set after the mirrored sessions have ended, because ending the outermost one
                // raises the version itself.
                fSessionVersion = static_cast<int32>(remote.fSessionVersion);
                fChangeCounter.store(remote.fChangesVersion, std::memory_order_relaxed);
                _PushRemoteRecords(remote);
            } else if (GetChangeCounter() != remote.fChangesVersion && !remote.fRecords.empty() && mirrored) {
                fCurrent = remote.fRecords.back();
                // Only the mirrored records above the local ones take the
                // remote stack: the local sessions stay as they are.
                const size_t first = static_cast<size_t>(fRemoteBaseCount);
                // With one local session A and the stack A, X, an update X2, Y2 puts Y2 into
                // fCurrent and X2 into slot 1. The last remote record is skipped by the loop as it
                // is the current one.
                for (size_t i = 0; i + 1 < remote.fRecords.size() && first + i < fStack.size(); ++i)
                    fStack[first + i] = remote.fRecords[i];
                fChangeCounter.store(remote.fChangesVersion, std::memory_order_relaxed);
            }
        }
        return;
    }
    _EndMirroredSessions();
    fRemoteMode = false;
}

}  // namespace vemo

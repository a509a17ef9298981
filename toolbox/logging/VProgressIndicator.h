#pragma once
// The progress of a long operation as a stack of nested sessions. The task
// that does the work begins, advances and ends sessions; a false answer
// from Progress, Increment or Decrement asks it to stop. Readers on other
// tasks never wait for the worker: they raise a request stamp and read the
// snapshot that the worker builds at its next progress call. Each ended
// session is reported to the process's metrics manager.
//
// Streams report what they move through an indicator attached to them.
//
// An indicator can mirror the sessions of a remote one on top of its own
// (remote mode, fed through UpdateFromRemoteInfo); the mirrored sessions
// never replace the local records below them.

#include <atomic>
#include <deque>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/logging/VProgressIndicatorInfo.h"
#include "toolbox/values/VUUID.h"

namespace vemo {

class IProgressInfoCollector;
class VRefCountedSessionInfo;
class VRemoteProgressSessionInfo;
class VStream;
class VValueBag;
class VValueSingle;
struct VProgressSessionInfo;

class VProgressIndicator : public VObject, public IRefCountable {
public:
    // Registered with the progress manager when it runs; one reference.
    VProgressIndicator();
    VProgressIndicator(const VUUID& identifier, int32 version);
    VProgressIndicator(const VProgressIndicator&) = delete;
    VProgressIndicator& operator=(const VProgressIndicator&) = delete;

    // The last reference goes under the progress manager's lock, so that a
    // lookup never hands out an indicator that is being destroyed.
    int32 Release(const char* tag = nullptr) const override;

    virtual VError SaveInfoToBag(VValueBag& bag);
    virtual bool IsManagerValid() const { return true; }

    void Lock() const { fLock.Lock(); }
    void Unlock() const { fLock.Unlock(); }
    void _Init();

    const VUUID& GetIdentifier() const { return fIdentifier; }
    const VString& GetTitle() const { return fTitle; }
    void SetTitle(const VString& title) { fTitle = title; }
    const VString& GetUserInfo() const { return fUserInfo; }
    void SetUserInfo(const VString& info) { fUserInfo = info; }
    void SetDefaultCollector(IProgressInfoCollector* collector) { fDefaultCollector = collector; }
    int32 GetSessionVersion() const { return fSessionVersion; }
    int32 GetChangeCounter() const { return fChangeCounter.load(std::memory_order_relaxed); }
    bool IsRemoteMode() const { return fRemoteMode; }
    // Asks the work to stop: its next progress call answers false.
    void Stop() { fAbortRequest.store(1, std::memory_order_relaxed); }
    bool IsAbortRequested() const { return fAbortRequest.load(std::memory_order_relaxed) == 1; }

    // ---- Sessions (the worker's task) ---------------------------------
    void BeginSession(int64 max, int64 value, const VString& message, bool interruptible,
                      IProgressInfoCollector* collector);
    void BeginSession(int64 max, const VString& message);
    void BeginSession(int64 max, const VString& message, IProgressInfoCollector* collector);
    void BeginSession(int64 max, const VString& message, bool interruptible, IProgressInfoCollector* collector);
    void BeginUndeterminedSession(const VString& message);
    void BeginUndeterminedSession(const VString& message, bool interruptible, IProgressInfoCollector* collector);
    void EndSession();
    int32 GetSessionCount() const { return fSessionCount.load(std::memory_order_acquire); }
    void Reset(const VString& message, int64 max, int64 value);

    bool Progress(int64 value);
    bool Increment(int64 delta = 1);
    bool Decrement(int64 delta = 1);
    void SetMessageAndValue(const VString& message, int64 value);
    void SetMessageAndIncrementValue(const VString& message, int64 delta = 1);
    void SetMessage(const VString& message);
    void SetMaxValue(int64 max);
    int64 GetMaxValue() const;
    int64 GetCurrentValue() const { return fCurrent.GetValue(); }
    void SetCanInterrupt(bool interruptible, bool forCurrentSession = false);
    void SetAttribute(const VString& name, const VValueSingle& value);
    void RemoveAttribute(const VString& name);
    void SetProgressInfoCollector(IProgressInfoCollector* collector, IProgressInfoCollector** previous = nullptr);
    void GetMessage(VString& out) const;

    // ---- Readers (any task) -------------------------------------------
    void UpdateSessionsInfos();
    // Raises the request stamp without looking at the sessions (for the
    // manager, which has checked them).
    void _RequestSnapshot() { fRequestStamp.fetch_add(1, std::memory_order_acq_rel); }
    // Retained; null before the first snapshot.
    VRefCountedSessionInfo* RetainSessionsInfos() const;
    bool GetProgressInfo(VProgressSessionInfo& out);
    bool GetProgressInfo(const VUUID& identifier, VProgressIndicatorInfo& out) const;
    void SetProgressInfo(const VProgressIndicatorInfo& info);
    float ComputePercentDone() const { return _ComputePercentDone(); }
    float _ComputePercentDone() const;

    // ---- Remote progress ------------------------------------------------
    bool GetProgressInfo(VRemoteProgressSessionInfo& out, VRemoteProgressSessionInfo* previous) const;
    void UpdateFromRemoteInfo(const VRemoteProgressSessionInfo& remote);
    VError WriteInfoForRemote(VStream& stream);
    void WriteInfoForRemote(VValueBag& bag, VString& kind);
    void _CloseRemoteSession();
    void _CleanRemoteSession();

    // Reports the current record to the metrics manager (progress kind).
    void DoMetrics();

protected:
    ~VProgressIndicator() override;

    // Hooks of a subclass that shows progress.
    virtual void DoBeginSession(int32 sessionCount);
    virtual void DoEndSession(int32 sessionCount);
    virtual bool DoProgress();

private:
    void _CollectIfRequested();
    void _Collect();
    void _EndOneSession();
    void _EndMirroredSessions();
    void _PushRemoteRecords(const VRemoteProgressSessionInfo& remote);
    bool _Advance(int64 value);
    int32 _Count() const { return fSessionCount.load(std::memory_order_relaxed); }
    void _Changed() { fChangeCounter.fetch_add(1, std::memory_order_relaxed); }

    VUUID fIdentifier;
    mutable VCriticalSection fLock;
    std::deque<VProgressIndicatorInfo> fStack;
    VProgressIndicatorInfo fCurrent;
    std::atomic<int32> fSessionCount{0};
    bool fRemoteMode = false;
    int32 fMasterSessionVersion = 0;
    int32 fRemoteBaseCount = 0;
    bool fInterruptible = true;
    VString fTitle;
    int32 fSessionVersion = 0;
    std::atomic<int32> fAbortRequest{0};
    std::atomic<int32> fChangeCounter{0};
    VString fUserInfo;
    IProgressInfoCollector* fDefaultCollector = nullptr;
    mutable VCriticalSection fSnapshotLock;
    VRefCountedSessionInfo* fSnapshot = nullptr;  // one reference
    std::atomic<int32> fCollectedStamp{-1};
    std::atomic<int32> fRequestStamp{0};
};

}  // namespace vemo

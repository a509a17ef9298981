#pragma once
// The record of one progress session: message, value, maximum (below 1:
// undetermined), start time on the monotonic clock, whether it may be
// interrupted, optional extra attributes and what its collector last said.
// Records are values: copied onto the session stack, into snapshots and
// across to remote sides through their bag form.

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/values/VUUID.h"

namespace vemo {

class IProgressInfoCollector;
class VJSONObject;
class VValueBag;
class VValueSingle;

class VProgressIndicatorInfo : public VObject {
public:
    // Update flags of the bag form.
    static constexpr uint32 kMessageFlag = 0x01;
    static constexpr uint32 kValueFlag = 0x02;
    static constexpr uint32 kMaxFlag = 0x04;
    static constexpr uint32 kStartTimeFlag = 0x08;
    static constexpr uint32 kCanInterruptFlag = 0x10;
    static constexpr uint32 kExtraVersionFlag = 0x20;
    static constexpr uint32 kExtraInfoFlag = 0x40;
    static constexpr uint32 kCompleteFlag = 0x400;

    // The current task's ID, a new identifier, started now.
    VProgressIndicatorInfo();
    VProgressIndicatorInfo(const VProgressIndicatorInfo& other);
    ~VProgressIndicatorInfo() override;
    // Keeps its own remote flag.
    VProgressIndicatorInfo& operator=(const VProgressIndicatorInfo& other);
    // Null empties the record.
    VProgressIndicatorInfo& operator=(const VProgressIndicatorInfo* other);

    void Reset();
    void _ResetStartTime();

    int32 GetTaskID() const { return fTaskID; }
    const VUUID& GetIdentifier() const { return fIdentifier; }
    const VString& GetRawMessage() const { return fMessage; }
    void SetRawMessage(const VString& message) { fMessage = message; }
    int64 GetValue() const { return fValue; }
    void SetValue(int64 value) { fValue = value; }
    int64 GetMax() const { return fMax; }
    void SetMax(int64 max) { fMax = max; }
    uint32 GetStartTime() const { return fStartTime; }
    bool CanInterrupt() const { return fInterruptible; }
    void SetCanInterrupt(bool interruptible) { fInterruptible = interruptible; }
    bool IsRemote() const { return fRemote; }
    void SetRemote(bool remote) { fRemote = remote; }
    int32 GetExtraInfoVersion() const { return fExtraVersion; }
    IProgressInfoCollector* GetCollector() const { return fCollector; }
    void SetCollector(IProgressInfoCollector* collector) { fCollector = collector; }
    // Borrowed; null when none.
    VJSONObject* GetCollectedInfo() const { return fCollected; }
    // Takes over the caller's reference.
    void AdoptCollectedInfo(VJSONObject* info);

    void SetAttribute(const VString& name, const VValueSingle& value);
    void RemoveAttribute(const VString& name);
    // Retained, or null.
    VValueBag* RetainExtraInfoBag() const;

    // The message with "{maxValue}", "{curValue}", "{rateValue}",
    // "{startTime}" and "{duration}" filled in and unknown names removed;
    // `out` stays as it was when the message is empty.
    void GetMessage(VString& out) const;
    void GetJSONObject(VJSONObject& out) const;
    // Milliseconds since the start, on the 32-bit monotonic clock.
    uint32 GetElapsed() const;

    // The bag form: complete without a previous record, else only what
    // differs from it.
    VError SaveToBag(VValueBag& bag, VString& kind, const VProgressIndicatorInfo* previous = nullptr) const;
    VError LoadFromBag(const VValueBag& bag);
    void UpdateFromRemoteInfo(const VProgressIndicatorInfo& other, uint32 flags);

private:
    void _CopyFrom(const VProgressIndicatorInfo& other);
    void _SetExtra(VValueBag* retained);
    void _SetCollected(VJSONObject* info);

    int32 fTaskID;
    VUUID fIdentifier;
    VString fMessage;
    int64 fValue = 0;
    int64 fMax = 0;
    uint32 fStartTime;
    bool fInterruptible = true;
    bool fRemote = false;
    VValueBag* fExtra = nullptr;  // one reference
    int32 fExtraVersion = 1;
    IProgressInfoCollector* fCollector = nullptr;
    VJSONObject* fCollected = nullptr;  // one reference
};

}  // namespace vemo

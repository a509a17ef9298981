#pragma once
// The sessions of an indicator as sent to a remote side: counters and
// versions, the stop request and interruptibility, and either the whole
// stack of records or only the current one (as changes, when the previous
// message is known). Each field is valid when its flag is set.

#include <deque>

#include "toolbox/foundation/VObject.h"
#include "toolbox/logging/VProgressIndicatorInfo.h"

namespace vemo {

class VValueBag;

class VRemoteProgressSessionInfo : public VObject {
public:
    static constexpr uint32 kSessionCountFlag = 0x01;
    static constexpr uint32 kChangesVersionFlag = 0x02;
    static constexpr uint32 kSessionVersionFlag = 0x04;
    static constexpr uint32 kMasterVersionFlag = 0x08;
    static constexpr uint32 kUserAbortFlag = 0x10;
    static constexpr uint32 kCanInterruptFlag = 0x20;
    static constexpr uint32 kCurrentFlag = 0x40;
    static constexpr uint32 kStackFlag = 0x80;

    VRemoteProgressSessionInfo() = default;
    // A copy, or empty for null.
    explicit VRemoteProgressSessionInfo(const VRemoteProgressSessionInfo* other);
    VRemoteProgressSessionInfo(const VRemoteProgressSessionInfo& other);
    // Every field but the current update flags.
    VRemoteProgressSessionInfo& operator=(const VRemoteProgressSessionInfo& other);

    void Reset();
    VError SaveToBag(VValueBag& bag, VString& kind, const VRemoteProgressSessionInfo* previous = nullptr) const;
    VError LoadFromBag(const VValueBag& bag);
    void FromProgressInfo(const VProgressIndicatorInfo* current, const std::deque<VProgressIndicatorInfo>* stack,
                          int32 sessionCount, uint32 changeCounter, uint32 sessionVersion, uint32 masterVersion);

    int32 fSessionCount = 0;
    std::deque<VProgressIndicatorInfo> fRecords;
    int32 fChangesVersion = 0;
    int32 fMasterSessionVersion = 0;
    uint32 fSessionVersion = 0;
    bool fUserAbort = false;
    bool fCanInterrupt = false;
    uint32 fFlags = 0;
    uint32 fCurrentUpdateFlags = 0;
};

}  // namespace vemo

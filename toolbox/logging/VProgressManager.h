#pragma once
// The registry of the live progress indicators of the process, by their
// identifiers: other code finds an indicator here, takes snapshots of all
// of them or has them described in a value bag. The process object starts
// it and stops it; indicators made outside that span are not registered.

#include <atomic>
#include <map>
#include <vector>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/values/VUUID.h"

namespace vemo {

class VProgressIndicator;
class VRefCountedSessionInfo;
class VString;
class VValueBag;

// Makes the indicators of CreateStdProgress.
class IStdProgressFactory {
public:
    virtual ~IStdProgressFactory() = default;
    virtual VProgressIndicator* CreateStdProgress(int32 kind, uint32 flags) = 0;
};

class VProgressManager : public VObject {
public:
    static bool Init();
    static bool Deinit();
    static VProgressManager* Get() { return sProgressManager.load(std::memory_order_acquire); }

    static void RegisterProgress(VProgressIndicator* indicator);
    static void UnregisterProgress(VProgressIndicator* indicator);
    // Retained, or null.
    static VProgressIndicator* RetainProgress(const VUUID& identifier);
    static VProgressIndicator* CreateStdProgress(int32 kind, uint32 flags);

    // Holds the manager's lock (when there is a manager) for its scope:
    // the last reference of an indicator goes under it, so no lookup can
    // find an indicator whose destruction has begun.
    class StLookupLock {
    public:
        StLookupLock();
        ~StLookupLock();
        StLookupLock(const StLookupLock&) = delete;
        StLookupLock& operator=(const StLookupLock&) = delete;

    private:
        VProgressManager* fManager;
    };

    void _RegisterProgress(VProgressIndicator* indicator);
    void _UnregisterProgress(VProgressIndicator* indicator);
    VProgressIndicator* _RetainProgress(const VUUID& identifier);
    // The first indicator (identifier order) with that user info, retained.
    VProgressIndicator* _RetainProgressIndicator(const VString& userInfo);
    // A "ProgressInfo" element per indicator described (all, or the first
    // with that user info).
    VError _GetProgressInfo(VValueBag& bag, const VString* userInfo);
    // The last snapshot of every indicator with an open session; asks each
    // for a fresh one at its next progress call.
    VError GetAllProgressInfo(std::vector<VRefPtr<VRefCountedSessionInfo>>& out);

private:
    VProgressManager() = default;
    ~VProgressManager() override = default;

    static std::atomic<VProgressManager*> sProgressManager;

    VCriticalSection fLock;
    std::map<VUUID, VProgressIndicator*> fIndicators;  // not retained
    IStdProgressFactory* fFactory = nullptr;
};

// Adds an empty "ProgressInfo" element to the bag and lets the indicator
// fill it.
void _ProgressInfoToBag(VValueBag& bag, VProgressIndicator* indicator);

}  // namespace vemo

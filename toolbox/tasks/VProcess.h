#pragma once
// The process object: the one instance of a program, registered as
// VProcess::sInstance while it runs. For now it carries the process intl
// manager (of the system language), whether fibers are enabled and the
// metrics manager; its start-up and shut-down start and stop the progress
// manager.

#include <atomic>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VIntlMgr;
class VMetricsManager;

class VProcess : public VObject {
public:
    // Bit of the Init flags that enables fibers.
    static constexpr uint32 kFibersFlag = 0x2;

    // Makes the metrics manager.
    VProcess();
    ~VProcess() override;
    VProcess(const VProcess&) = delete;
    VProcess& operator=(const VProcess&) = delete;

    // The registered process object, or null.
    static VProcess* Get() { return sInstance.load(std::memory_order_acquire); }

    // Registers this object as the process object, makes the intl manager
    // of the system language and starts the progress manager. False when
    // another one is registered or the intl manager cannot be made.
    bool Init(uint32 flags);
    void DeInit();

    // Borrowed; null before Init.
    VIntlMgr* GetIntlManager() const { return fIntlMgr; }
    bool IsFibered() const { return fFibered; }
    // Owned by the process object, for its whole life.
    VMetricsManager* GetMetricsManager() const { return fMetricsMgr; }

private:
    static std::atomic<VProcess*> sInstance;

    VIntlMgr* fIntlMgr = nullptr;  // one reference
    bool fFibered = false;
    VMetricsManager* fMetricsMgr;  // owned
};

}  // namespace vemo

#pragma once
// The process object: the one instance of a program, registered as
// VProcess::sInstance while it runs. For now it carries the process intl
// manager (of the system language) and whether fibers are enabled.

#include <atomic>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VIntlMgr;

class VProcess : public VObject {
public:
    // Bit of the Init flags that enables fibers.
    static constexpr uint32 kFibersFlag = 0x2;

    VProcess() = default;
    ~VProcess() override;
    VProcess(const VProcess&) = delete;
    VProcess& operator=(const VProcess&) = delete;

    // The registered process object, or null.
    static VProcess* Get() { return sInstance.load(std::memory_order_acquire); }

    // Registers this object as the process object and makes the intl manager
    // of the system language. False when another one is registered or the
    // manager cannot be made.
    bool Init(uint32 flags);
    void DeInit();

    // Borrowed; null before Init.
    VIntlMgr* GetIntlManager() const { return fIntlMgr; }
    bool IsFibered() const { return fFibered; }

private:
    static std::atomic<VProcess*> sInstance;

    VIntlMgr* fIntlMgr = nullptr;  // one reference
    bool fFibered = false;
};

}  // namespace vemo

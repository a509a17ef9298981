#pragma once
// The platform half of VSleepNotifier: listens to the system's sleep and
// wake-up events (platform/PowerEvents.h) and tells its owner.

#include <atomic>
#include <memory>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

namespace platform {
class PowerWatch;
}

class VSleepNotifier;

class XMacSleepNotifier {
public:
    XMacSleepNotifier();
    // Stops listening.
    ~XMacSleepNotifier();
    XMacSleepNotifier(const XMacSleepNotifier&) = delete;
    XMacSleepNotifier& operator=(const XMacSleepNotifier&) = delete;

    // Starts listening; pushes and answers vemo 1150 when the system refuses.
    VError Init();
    void SetOwner(VSleepNotifier* owner);

private:
    void _Deliver(bool goingToSleep);

    std::atomic<VSleepNotifier*> fOwner{nullptr};
    std::unique_ptr<platform::PowerWatch> fWatch;
};

}  // namespace vemo

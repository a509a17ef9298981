#pragma once
// Tells registered handlers that the computer is about to sleep or has woken
// up. The process object with command line (VProcessIPC) makes one at
// start-up; its platform half (XMacSleepNotifier) listens to the system's
// power events. Handlers are called outside the lock, on a copy of the set,
// so a handler may register or unregister handlers.

#include <memory>
#include <set>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class XMacSleepNotifier;

class VSleepNotifier : public VObject {
public:
    class ISleepHandler : public IRefCountable {
    public:
        virtual void DoSystemWillSleep() = 0;
        virtual void DoSystemHasWokenUp() = 0;
        virtual VString GetSleepHandlerName() = 0;
    };

    VSleepNotifier();
    ~VSleepNotifier() override;
    VSleepNotifier(const VSleepNotifier&) = delete;
    VSleepNotifier& operator=(const VSleepNotifier&) = delete;

    // Registers with the system's power events; the error is pushed and
    // answered when that fails.
    VError Init();

    // VE_INVALID_PARAMETER for null (not pushed). A handler is held once,
    // with one reference.
    VError RegisterSleepHandler(ISleepHandler* handler);
    VError UnregisterSleepHandler(ISleepHandler* handler);
    VError UnregisterSleepHandlers();

    // Called by the platform half: logs the event, then tells each handler.
    void HaveSleepNotification();
    void HaveWakeupNotification();

    // The notifier of the process object (VProcessIPC), or null.
    static VSleepNotifier* Instance();

private:
    void _Dispatch(bool sleep);

    std::unique_ptr<XMacSleepNotifier> fPlatform;
    VCriticalSection fLock;
    std::set<ISleepHandler*> fHandlers;  // one reference each
};

}  // namespace vemo

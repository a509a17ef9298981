/*
 * Passes sleep and wake-up events from a platform::PowerWatch to the owner. Init starts the watch,
 * whose callback runs _Deliver; the owner sits in an atomic because SetOwner and the listening
 * thread both use it.
 */
#include "toolbox/tasks/mac/XMacSleepNotifier.h"

#include "platform/PowerEvents.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VSleepNotifier.h"

namespace vemo {

XMacSleepNotifier::XMacSleepNotifier() = default;

XMacSleepNotifier::~XMacSleepNotifier()
{
    fWatch.reset();  // waits for the listening thread
}

VError XMacSleepNotifier::Init()
{
    fWatch = platform::PowerWatch::Start([this](bool goingToSleep) { _Deliver(goingToSleep); });
    if (!fWatch) {
        const VError error = MakeVError(kSIGNATURE_VEMO, 1150);
        _ThrowError(error);
        return error;
    }
    return VE_OK;
}

void XMacSleepNotifier::SetOwner(VSleepNotifier* owner)
{
    fOwner.store(owner, std::memory_order_release);
}

void XMacSleepNotifier::_Deliver(bool goingToSleep)
{
    VSleepNotifier* owner = fOwner.load(std::memory_order_acquire);
    // Events that arrive before SetOwner are dropped.
    if (owner == nullptr)
        return;
    if (goingToSleep)
        owner->HaveSleepNotification();
    else
        owner->HaveWakeupNotification();
}

}  // namespace vemo

/*
 * Passes the system's sleep and wake-up events on to the registered handlers. The platform object
 * reports an event to its owner, and both kinds meet in _Dispatch, which logs the event, adjusts
 * the fiber scheduler and then calls the handlers. fLock guards the handler set, and a handler's
 * reference is held from registration to unregistration.
 */
#include "toolbox/tasks/VSleepNotifier.h"

#include <vector>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/IFiberScheduler.h"
#include "toolbox/tasks/VProcessIPC.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/tasks/mac/XMacSleepNotifier.h"

namespace vemo {

VSleepNotifier::VSleepNotifier() : fPlatform(std::make_unique<XMacSleepNotifier>()) {}

VSleepNotifier::~VSleepNotifier()
{
    UnregisterSleepHandlers();
    fPlatform.reset();  // stops listening before the lock and the handlers go
}

VError VSleepNotifier::Init()
{
    if (fPlatform == nullptr) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    const VError error = fPlatform->Init();
    if (error != VE_OK) {
        _ThrowError(error);
        return error;
    }
    // The owner is set only after the platform's Init has succeeded; on failure this object is not
    // made known to it.
    fPlatform->SetOwner(this);
    return VE_OK;
}

VError VSleepNotifier::RegisterSleepHandler(ISleepHandler* handler)
{
    if (handler == nullptr)
        return VE_INVALID_PARAMETER;
    fLock.Lock();
    // The insertion fails for a handler already in the set, so a second registration takes no
    // second reference and one unregistration is enough.
    if (fHandlers.insert(handler).second) {
        handler->Retain();
        (void)handler->GetSleepHandlerName();
    }
    fLock.Unlock();
    return VE_OK;
}

VError VSleepNotifier::UnregisterSleepHandler(ISleepHandler* handler)
{
    if (handler == nullptr)
        return VE_INVALID_PARAMETER;
    fLock.Lock();
    // The reference is given back only if the handler was in the set; unregistering an unknown
    // handler changes nothing and still answers VE_OK.
    if (fHandlers.erase(handler) != 0) {
        (void)handler->GetSleepHandlerName();
        handler->Release();
    }
    fLock.Unlock();
    return VE_OK;
}

VError VSleepNotifier::UnregisterSleepHandlers()
{
    fLock.Lock();
    std::set<ISleepHandler*> handlers;
    // The set is emptied under the lock but released outside it, because the last Release may run
    // a handler's destructor, which may call back into this object.
    handlers.swap(fHandlers);
    fLock.Unlock();
    for (ISleepHandler* handler : handlers)
        handler->Release();
    return VE_OK;
}

void VSleepNotifier::HaveSleepNotification()
{
    _Dispatch(true);
}

void VSleepNotifier::HaveWakeupNotification()
{
    _Dispatch(false);
}

void VSleepNotifier::_Dispatch(bool sleep)
{
    if (VProcess* process = VProcess::Get()) {
        if (VLogger* logger = process->GetLogger())
            logger->LogMessage(EML_Information,
                               VString(sleep ? "System is going to sleep" : "System woke up from sleep"),
                               VString("sleepNotifications"));
    }
    if (IFiberScheduler* scheduler =
            VTaskMgr::sInstanceInited.load() ? VTaskMgr::Get()->RetainFiberScheduler() : nullptr) {
        // The scheduler gets true on the way to sleep and false on waking, in both cases before a
        // handler runs.
        scheduler->SetSystemCallCFRunloop(sleep);
        scheduler->Release();
    }
    // Each handler of the copy is retained for its call, so that one
    // unregistered by an earlier handler of this dispatch is still alive.
    fLock.Lock();
    std::vector<ISleepHandler*> handlers(fHandlers.begin(), fHandlers.end());
    for (ISleepHandler* handler : handlers)
        handler->Retain();
    fLock.Unlock();
    for (ISleepHandler* handler : handlers) {
        if (sleep)
            handler->DoSystemWillSleep();
        else
            handler->DoSystemHasWokenUp();
        (void)handler->GetSleepHandlerName();
        handler->Release();
    }
}

// Null both without a process object and before its Init has made the notifier, so callers have to
// test the result.
VSleepNotifier* VSleepNotifier::Instance()
{
    VProcessIPC* process = VProcessIPC::Get();
    return process != nullptr ? process->GetSleepNotifier() : nullptr;
}

}  // namespace vemo

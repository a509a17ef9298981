#include "toolbox/logging/VProgressIndicator.h"

#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

void VProgressIndicator::BeginSession(int64 maximum, const VString& title)
{
    fInSession = true;
    fMaximum = maximum;
    fValue = 0;
    fTitle = title;
    fStopRequested.store(false, std::memory_order_relaxed);
}

void VProgressIndicator::EndSession()
{
    fInSession = false;
}

bool VProgressIndicator::Progress(int64 value)
{
    if (!fInSession)
        return true;
    fValue = value;
    // Only cooperative tasks need a turn given to them; threads run anyway.
    if (VTaskMgr::sInstanceInited.load() && VTaskMgr::Get()->IsCurrentTaskFiber())
        VTaskMgr::YieldNow();
    return !fStopRequested.load(std::memory_order_relaxed);
}

}  // namespace vemo

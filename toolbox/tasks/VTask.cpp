#include "toolbox/tasks/VTask.h"

#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

void VTask::Sleep(int32 milliseconds)
{
    if (milliseconds < 1) {
        VTaskMgr::YieldNow();
        return;
    }
    if (VTaskMgr::Get()->CurrentThreadHasTask())
        VSystem::Delay(milliseconds);
}

}  // namespace vemo

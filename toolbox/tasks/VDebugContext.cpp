#include "toolbox/tasks/VDebugContext.h"

#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

VDebugContext* VDebugContext::GetCurrent()
{
    if (!VTaskMgr::Get()->CurrentThreadHasTask())
        return nullptr;
    thread_local VDebugContext context;
    return &context;
}

}  // namespace vemo

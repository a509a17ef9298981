/*
 * Looks up the debug context held by the current task; the pointer is borrowed.
 */
#include "toolbox/tasks/VDebugContext.h"

#include "toolbox/tasks/VTask.h"

namespace vemo {

VDebugContext* VDebugContext::GetCurrent()
{
    VTask* task = VTask::GetCurrent();
    return task != nullptr ? &task->GetDebugContext() : nullptr;
}

}  // namespace vemo

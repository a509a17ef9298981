/*
 * Looks up the current task's intl manager once, at construction.
 */
#include "toolbox/values/VCompareOptions.h"

#include "toolbox/tasks/VTask.h"

namespace vemo {

VCompareOptions::VCompareOptions() : fIntlMgr(VTask::GetCurrentIntlManager()) {}

}  // namespace vemo

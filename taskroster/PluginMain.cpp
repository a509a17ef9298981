// taskroster's entry from the host: its twelve commands over the
// applications of the user's session.
#include "platform/plugins/RunningApplications.h"
#include "plugin_api/PluginEntry.h"
#include "taskroster/Commands.h"

void PluginMain(int32_t selector, PluginBlock* block)
{
    RunCommand(selector, block, vemo::platform::SystemApplications());
}

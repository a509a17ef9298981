#pragma once
// taskroster's twelve commands over the applications of the session.

#include <cstdint>

#include "plugin_api/PluginTypes.h"

namespace vemo::platform {
class ApplicationRegistry;
}

// Runs command 1 to 12 on the registry; any other selector does nothing.
// Nothing thrown inside a command reaches the caller.
void RunCommand(int32_t selector, PluginBlock* block, vemo::platform::ApplicationRegistry& apps);

#pragma once
// Everything a plug-in calls on its host.

#include "plugin_api/PluginApplication.h"
#include "plugin_api/PluginArrays.h"
#include "plugin_api/PluginEntry.h"
#include "plugin_api/PluginObjects.h"
#include "plugin_api/PluginProcesses.h"
#include "plugin_api/PluginStructure.h"
#include "plugin_api/PluginTypes.h"
#include "plugin_api/PluginVariables.h"
#include "plugin_api/PluginWindows.h"

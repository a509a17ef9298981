#pragma once
// Member methods of host objects and collections, called by name.

#include "plugin_api/PluginTypes.h"

// parameters: count consecutive records (null with count 0).
PA_Variable PA_ExecuteObjectMethod(PA_ObjectRef o, const PA_Unichar* method, PA_Variable* parameters, int32_t count);
PA_Variable PA_ExecuteCollectionMethod(PA_CollectionRef c, const PA_Unichar* method, PA_Variable* parameters,
                                       int32_t count);

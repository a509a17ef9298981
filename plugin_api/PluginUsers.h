#pragma once
// The host's users and groups.

#include "plugin_api/PluginTypes.h"

void PA_GetUserName(PA_Unichar* name);
int32_t PA_GetCurrentUserID();
// The host fills the array record; answers names.
PA_Variable* PA_GetUsersArray(PA_Variable* names, int32_t* a, int32_t* b);
PA_Variable* PA_GetGroupsArray(PA_Variable* names, int32_t* a, int32_t* b);
int32_t PA_CountConnectedUsers();

#pragma once
// The records of a plug-in area event: what the host passes with the event
// and the replies the plug-in writes back.

#include "plugin_api/PluginTypes.h"
#include "plugin_api/PluginWindows.h"

int16_t PA_GetAreaEvent(PluginBlock* block);
PA_WindowRect PA_GetAreaRect(PluginBlock* block);
void* PA_GetAreaName(PluginBlock* block);
void* PA_GetAreaObjectName(PluginBlock* block);
void PA_SetAreaReference(PluginBlock* block, void* reference);
void* PA_GetAreaReference(PluginBlock* block);
void* PA_GetHDC(PluginBlock* block);
void PA_DontTakeEvent(PluginBlock* block);
void* PA_GetAdvancedProperties(PA_PluginProperties* properties, int32_t* size);

void PA_GetPluginProperties(PluginBlock* block, PA_PluginProperties* out);
void PA_SetAdvancedProperties(PluginBlock* block, void* data, int32_t size);
void* PA_GetAdvancedPropertiesToDispose(PluginBlock* block);
void PA_SetAdvancedPropertiesEditable(PluginBlock* block, char editable);
void PA_SetMenuIcon(PluginBlock* block, int16_t icon);
void PA_SetAreaFocusable(PluginBlock* block, char focusable);
bool PA_IsActivated(PluginBlock* block);
bool PA_IsDeActivated(PluginBlock* block);
void PA_AcceptSelect(PluginBlock* block, char accept);
void PA_AcceptDeselect(PluginBlock* block, char accept);
void PA_CustomizeDesignMode(PluginBlock* block);
void PA_CallPluginAreaMethod(PluginBlock* block);
void PA_GotoNextField(PluginBlock* block);
void PA_GotoPreviousField(PluginBlock* block);
void PA_GetClick(PluginBlock* block, int16_t* a, int16_t* b);
int16_t PA_GetMouseWheelIncrement(PluginBlock* block);
void PA_GetPageChange(PluginBlock* block, int16_t* a, int16_t* b);
void PA_RequestRedraw(PluginBlock* block);
bool PA_IsAreaVisible(PluginBlock* block);
void PA_PublishWebPicture(PluginBlock* block, char publish);
// The reply word goes at offset 18, over bytes 4 and 5 of the 8-byte value
// stored at 14: that is where the host reads it.
void PA_SendHTML(PluginBlock* block, void* a, int64_t b, int32_t c);
void PA_SendWebPicture(PluginBlock* block, void* a, int64_t b, int32_t c, int16_t d);
void* PA_GetWebDataToDispose(PluginBlock* block);

void PA_RedrawArea(PluginBlock* block, char a, int64_t b);
PA_WindowRect PA_GetAreaPortBounds(PluginBlock* block);
char PA_GetKey(PluginBlock* block, int16_t* a, int32_t* b, char* c, char* d, char* e);

// Turn the area's drawing context to a y axis pointing up (Quartz) or down
// (Quickdraw) from the area's port, and give the area's origin and size in
// that axis. Only the drawing events (6, 28, 29) and design mode (26) carry
// a context; any other event, or a null context, changes nothing.
void PA_UseQuartzAxis(PluginBlock* block, int16_t* x, int16_t* y, int16_t* width, int16_t* height);
void PA_UseQuickdrawAxis(PluginBlock* block, int16_t* x, int16_t* y, int16_t* width, int16_t* height);

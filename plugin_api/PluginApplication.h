/*
 * Declares the calls that read the host's state or change its settings; results come back directly
 * or through pointers, and a null pointer skips that result.
 */
#pragma once
// Queries of the host application and its environment, and a few host-wide
// settings.

#include "plugin_api/PluginTypes.h"

// Four int16 in memory order r0..r3.
struct PA_Rect {
    // PA_SetThermometerRect sends these as r1, r0, r3, r2, so reordering the members changes what
    // the host receives.
    int16_t r0, r1, r2, r3;
};

bool PA_IsDatabaseLocked();
bool PA_IsCompiled(char which);
bool PA_IsOstraClient();
bool PA_IsOstraServer();
bool PA_IsOstraMono();
bool PA_IsWebProcess();
bool PA_GetMessagesStatus();
void PA_SetMessagesStatus(int32_t status);
void PA_SetThermometerRect(PA_Rect rect);
// The buffer must have room for 256 units, the terminating zero included; the same holds for
// PA_GetDataName and PA_PackageInfo.
void PA_GetStructureName(PA_Unichar* name);
void PA_GetDataName(PA_Unichar* name);
PA_Unistring PA_GetApplicationFullPath();
PA_Unistring PA_GetStructureFullPath();
PA_Unistring PA_GetOstraPreferencesFilePath();
PA_Unistring PA_GetOstrafolder(uint32_t kind, int32_t option);
int16_t PA_FindPackage(int32_t id);
void PA_PackageInfo(int32_t package, int16_t* a, int64_t* b, int64_t* c, int16_t* d, PA_Unichar* name);
void PA_QuitOstra();
int32_t PA_GetPlatformInterface();
void PA_GetToolBarInfo(char* shown, int16_t* height);
void PA_ShowHideToolBar(char show);
char PA_GetTipsEnabled();
void PA_SetTipsEnabled(char enabled);
int32_t PA_CheckFreeStack(int32_t size);
void PA_GetCenturyInfo(int32_t* a, int32_t* b);
void* PA_GetOstraHInstance();

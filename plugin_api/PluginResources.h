#pragma once
// Documents and data sent to and received from the host's server, and the
// host's resource files.

#include "plugin_api/PluginTypes.h"

// The receivers copy into buffer (a null buffer asks for the length alone)
// and answer the length.
int32_t PA_ReceiveDocumentFromServer(const PA_Unichar* name, void* buffer);
void PA_SendDocumentToServer(const PA_Unichar* name, const void* data, int32_t length, int32_t c, int32_t d);
bool PA_DocumentExistOnServer(const PA_Unichar* name, int32_t c, int32_t d);
void PA_SendDataToServer(int32_t a, int32_t b, int32_t c, const void* data, int32_t e);
int32_t PA_ReceiveDataFromServer(int32_t a, int32_t b, int32_t c, void* buffer);

int32_t PA_CreateResource(int16_t file, uint32_t kind, int32_t id, const PA_Unichar* name, const void* data,
                          int32_t length);
int32_t PA_CreateResourceFromHandle(int16_t file, uint32_t kind, int32_t id, const PA_Unichar* name, PA_Handle h);
void PA_RemoveResourceByID(int16_t file, uint32_t kind, int32_t id);
void PA_RemoveResourceByName(int16_t file, uint32_t kind, const PA_Unichar* name);
int32_t PA_GetResource(int16_t file, uint32_t kind, int32_t id, void* buffer);
PA_Handle PA_GetResourceHandle(int16_t file, uint32_t kind, int32_t id);
void PA_WriteResourceHandle(int16_t file, PA_Handle h);
void PA_SetResource(int16_t file, uint32_t kind, int32_t id, const void* data, int32_t length);
bool PA_LockResource(int16_t file, uint32_t kind, int32_t id);
void PA_UnlockResource(int16_t file, uint32_t kind, int32_t id);
void PA_LockResourceHandle(int16_t file, PA_Handle h);
void PA_UnlockResourceHandle(int16_t file, PA_Handle h);
void PA_ReleaseResourceHandle(int16_t file, PA_Handle h);
void PA_ReleaseResource(int16_t file, uint32_t kind, int32_t id);
int32_t PA_GetIndexedResource(int16_t file, uint32_t kind, int32_t index, void* buffer);
int32_t PA_CountResources(int16_t file, uint32_t kind);
int32_t PA_CountResourceKinds(int16_t file);
uint32_t PA_GetIndexedResourceKind(int16_t file, int32_t index);
void PA_GetResourceName(int16_t file, uint32_t kind, int32_t id, PA_Unichar* name);
void PA_SetResourceName(int16_t file, uint32_t kind, int32_t id, const PA_Unichar* name);
int32_t PA_GetResourceSize(int16_t file, uint32_t kind, int32_t id);
int32_t PA_GetResourceTimeStamp(int16_t file, uint32_t kind, int32_t id);
// Copy the numbers or kinds into the array (a null array asks for the count
// alone); answer the count.
int32_t PA_GetResourceIDList(int16_t file, uint32_t kind, int32_t* ids);
int32_t PA_GetResourceKindList(int16_t file, uint32_t* kinds);
int16_t PA_OpenResFile(PA_Unistring* path);
int16_t PA_CreateResFile(PA_Unistring* path);
int16_t PA_GetDatabaseResFile();
void PA_UpdateResFile(int16_t file);
void PA_UseResFile(int16_t file);
void PA_CloseResFile(int16_t file);
int32_t PA_GetUniqueResID(int16_t file, uint32_t kind);
void PA_DetachResource(int16_t file, PA_Handle h);

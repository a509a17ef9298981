#pragma once
// The plug-in's entry point, its last error, host memory handles, host
// unistrings and small UTF-16 helpers.

#include "plugin_api/PluginTypes.h"

// The one export of a plug-in. The start selectors (-1 and -200) keep the
// host's callback; every selector is then handed to PluginMain.
extern "C" __attribute__((visibility("default"))) void OstraPackex(int32_t selector, void* params, void* data,
                                                                   void* result);

// Supplied by each plug-in.
void PluginMain(int32_t selector, PluginBlock* block);

// The error code of the calling thread's last host call.
int32_t PA_GetLastError();

PA_Handle PA_NewHandle(int32_t size);
void PA_DisposeHandle(PA_Handle h);
bool PA_SetHandleSize(PA_Handle h, int32_t size);
int32_t PA_GetHandleSize(PA_Handle h);
char* PA_LockHandle(PA_Handle h);
void PA_UnlockHandle(PA_Handle h);
char PA_GetHandleState(PA_Handle h);
void PA_SetHandleState(PA_Handle h, int32_t state);

PA_Unistring PA_CreateUnistring(const PA_Unichar* text);
void PA_SetUnistring(PA_Unistring* u, const PA_Unichar* text);
void PA_DisposeUnistring(PA_Unistring* u);
PA_Unichar* PA_GetUnistring(PA_Unistring* u);
int32_t PA_GetUnistringLength(PA_Unistring* u);

int64_t PA_GetUnicharsLength(const PA_Unichar* s);
// size: the destination's size in bytes, terminator included.
void PA_CopyUnichars(const PA_Unichar* src, PA_Unichar* dst, uint32_t size);
void PA_MoveBlock(const void* src, void* dst, int32_t len);
signed char PA_CompareUniBuffers(const PA_Unichar* a, int32_t lenA, const PA_Unichar* b, int32_t lenB, char option1,
                                 char option2);
signed char PA_CompareUnichars(const PA_Unichar* a, const PA_Unichar* b, char option1, char option2);
signed char PA_CompareUnistrings(PA_Unistring* a, PA_Unistring* b, char option1, char option2);

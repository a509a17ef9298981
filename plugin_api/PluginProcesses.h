/*
 * Several of these calls work in pairs: a lock with its unlock, an opened printing session with
 * its close, a freeze with its unfreeze. The process numbers the others take have the type that
 * PA_NewProcess, PA_GetCurrentProcessNumber and the window queries answer.
 */
#pragma once
// The host database lock, the printing session and host processes.

#include "plugin_api/PluginTypes.h"

void PA_LockDatabase();
void PA_UnlockDatabase();
bool PA_TryToOpenPrinterSession();
bool PA_OpenPrinterSession();
void PA_ClosePrinterSession();
void* PA_GetCarbonPrintSettings();
void* PA_GetCarbonPageFormat();
// This and PA_GetWindowsPrintingDC answer null on every call, so callers need a path without them.
void* PA_GetWindowsPRINTDLG();
void* PA_GetWindowsPrintingDC();

int32_t PA_CountActiveProcess();
int32_t PA_CountTotalProcess();
// state and time may be null; on an error nothing is written to the outputs.
void PA_GetProcessInfo(int32_t process, PA_Unichar* name, int32_t* state, int32_t* time);
void PA_FreezeProcess(int32_t process);
void PA_UnfreezeProcess(int32_t process);
bool PA_IsProcessDying();
void PA_KillProcess();
void PA_PutProcessToSleep(int32_t process, int32_t time);
int32_t PA_GetCurrentProcessNumber();
int32_t PA_GetWindowProcess(PA_WindowRef window);
int32_t PA_GetFrontWindowProcess(char flag);
void PA_SetWindowProcess(PA_WindowRef window, int32_t process);
void PA_Yield();
void PA_YieldAbsolute();
char PA_WaitNextEvent(PA_Event* event);
void PA_UpdateProcessVariable(int32_t process);
void PA_BringProcessToFront(int32_t process);
int32_t PA_NewProcess(PA_Procedure procedure, int32_t stackSize, const PA_Unichar* name);
void PA_PostMacEvent(int32_t process, PA_Event* event);
// The host runs procedure(data) in its main process before it returns.
void PA_RunInMainProcess(PA_RunProcedure procedure, void* data);

/*
 * Lets a plug-in drive the host's user interface and web server through free functions.
 * PA_OpenPluginWindow and PA_NewWindow yield a PA_WindowRef, which the title, focus and close
 * calls then take; the remaining calls mostly stand alone.
 */
#pragma once
// Host windows, tips, the edit menu, the web server and the built-in
// editors.

#include "plugin_api/PluginTypes.h"

// Four int16 in the order top, left, bottom, right.
struct PA_WindowRect {
    // Initialiser lists follow this order, with the vertical value first: {10, 20, 110, 220} means
    // top 10, left 20, bottom 110, right 220.
    int16_t top, left, bottom, right;
};

void PA_UpdateVariables();
void* PA_GetHWND(PA_WindowRef window);
// Gives the same result as PA_GetHWND, as both go through one lookup.
void* PA_GetWindowPtr(PA_WindowRef window);
void* PA_GetMainWindowHWND();
PA_WindowRef PA_OpenPluginWindow(const PA_Unichar* a, const PA_Unichar* b, PA_WindowRect r);
void PA_ClosePluginWindow(PA_WindowRef window);
void PA_SetPluginWindowTitle(PA_WindowRef window, const PA_Unichar* title);
void PA_SetPluginAreaClipMode(PA_WindowRef window, char mode);
int16_t PA_GetCurrentPage();
PA_WindowRef PA_NewWindow(int64_t v, int32_t a, int16_t b, const PA_Unichar* title, char c);
void PA_CloseWindow(PA_WindowRef window);
void PA_SetWindowFocusable(PA_WindowRef window, char focusable);
bool PA_IsWindowFocusable(PA_WindowRef window);
PA_WindowRef PA_GetWindowFocused();
void PA_SetWindowFocused(PA_WindowRef window);
bool PA_IsWindowFocused(PA_WindowRef window);
void PA_CreateTip(PA_Unistring* text, int32_t a, int32_t b, int32_t c, int64_t d);
void PA_GotoArea(const PA_Unichar* name);
void PA_UpdateEditMenu(char c1, char c2, char c3, char c4, char c5, char c6, char c7);
PA_Handle PA_GetCurrentTEHandle();
void PA_StartWebServer();
void PA_StopWebServer();
void PA_GetWebServerInfo(int32_t* a, int32_t* b);
void PA_SetWebTCPport(int32_t port);
void PA_GetWebContext(int32_t* a, int32_t* b, PA_Unichar* text);
int32_t PA_GetWebTimeOut();
void PA_SetWebTimeOut(int32_t timeout);
void PA_OpenURL(PA_Unistring* url);
void PA_InstallQuilletSpeller(PA_Procedure procedure);
PA_Procedure PA_GetQuilletSpellerProcPtr();
// The formula is both input and output, so pass a copy if the old text is still needed after a
// true result.
bool PA_FormulaEditor(int16_t table, PA_Unistring* formula);
int64_t PA_PictureEditor(const PA_Unichar* title, const void* data, int32_t length);
void PA_MethodEditor(const PA_Unichar* name, int32_t line);

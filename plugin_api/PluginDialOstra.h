/*
 * Reads and changes what a host dialog holds, from single variables to lists, pages and the window
 * around it. All calls but PA_DialOstraDialOstraFromWindow take the PA_Dialog first, such as one
 * that PA_NewDialog or PA_OpenDialog returned, and many then pick their target by name. The
 * setters return nothing, and the getters return a bare value or fill the caller's variables, so
 * no signature here carries a success flag. The calls belong between getting the dialog and
 * passing it to PA_CloseDialog.
 */
#pragma once
// The contents of a host dialog: its variables, lists, objects, pages and
// window. The dialog goes into param1 and a variable's name into text2.

#include "plugin_api/PluginDialogs.h"
#include "plugin_api/PluginWindows.h"

// The flag is a char, while the show and allow flags further down are int32_t, so a wider value is
// narrowed on the way in: 256 arrives as 0.
void PA_DialOstraSetEnable(PA_Dialog dialog, const PA_Unichar* name, char enabled);
PA_Variable PA_DialOstraGetVariable(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraSetVariable(PA_Dialog dialog, const PA_Unichar* name);
int32_t PA_DialOstraGetLong(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraSetLong(PA_Dialog dialog, const PA_Unichar* name, int32_t value);
double PA_DialOstraGetReal(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraSetReal(PA_Dialog dialog, const PA_Unichar* name, double value);
// The caller brings the buffer and no size goes with it, so nothing in the call tells how many
// units fit. The same holds for PA_DialOstraGetArrayString.
void PA_DialOstraGetString(PA_Dialog dialog, const PA_Unichar* name, PA_Unichar* text);
void PA_DialOstraSetString(PA_Dialog dialog, const PA_Unichar* name, const PA_Unichar* text);
// The unistring comes back by value, while PA_GetUnistring and PA_GetUnistringLength take an
// address, so it has to be stored in a variable before its text can be read.
PA_Unistring PA_DialOstraGetText(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraSetText(PA_Dialog dialog, const PA_Unichar* name, PA_Unistring* text);
void PA_DialOstraSetPicture(PA_Dialog dialog, const PA_Unichar* name, PA_Picture p);
// The result is what PA_DialOstraRestoreVariables takes back, so it must be kept at full width:
// 0x100000002 put in an int32_t would come back as 2.
int64_t PA_DialOstraSaveVariables(PA_Dialog dialog);
void PA_DialOstraRestoreVariables(PA_Dialog dialog, int64_t saved);
double PA_DialOstraGetArrayReal(PA_Dialog dialog, const PA_Unichar* name, int32_t index);
void PA_DialOstraGetArrayString(PA_Dialog dialog, const PA_Unichar* name, PA_Unichar* text, int32_t index);
int32_t PA_DialOstraGetArrayLong(PA_Dialog dialog, const PA_Unichar* name, int32_t index);
void PA_DialOstraSetAreaHandler(PA_Dialog dialog, const PA_Unichar* name, int32_t a, PA_Procedure p);
void PA_DialOstraGetVariableRect(PA_Dialog dialog, const PA_Unichar* name, PA_WindowRect* r);
// The rectangle goes in whole and by value. To change one edge, fill a rectangle with
// PA_DialOstraGetVariableRect, alter that member and pass it back here.
void PA_DialOstraSetVariableRect(PA_Dialog dialog, const PA_Unichar* name, PA_WindowRect r);
void PA_DialOstraSetArrayTextFromResource(PA_Dialog dialog, const PA_Unichar* name, int32_t id);
void PA_DialOstraSetArrayTextFromTableList(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraSetArrayTextFromFieldList(PA_Dialog dialog, const PA_Unichar* name, int16_t table);
void PA_DialOstraBeginUpdateVariables(PA_Dialog dialog);
// Begin and end share no token, only the dialog, so the caller has to pair them on the same one.
void PA_DialOstraEndUpdateVariables(PA_Dialog dialog);
void PA_DialOstraNewArrayString(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraSetArrayString(PA_Dialog dialog, const PA_Unichar* name, const PA_Unichar* text, int32_t index);
void PA_DialOstraSetDate(PA_Dialog dialog, const PA_Unichar* name, int16_t d1, int16_t d2, int16_t d3);
void PA_DialOstraGetDate(PA_Dialog dialog, const PA_Unichar* name, int16_t* d1, int16_t* d2, int16_t* d3);
void PA_DialOstraShowHideVariable(PA_Dialog dialog, const PA_Unichar* name, int32_t show);
void PA_DialOstraGotoPage(PA_Dialog dialog, int32_t page);
int32_t PA_DialOstraGetCurrentPage(PA_Dialog dialog);
// Table and field numbers are 16 bits wide, here and in the other calls that take them: 40000
// would arrive as -25536.
void PA_DialOstraNewTableFieldHList(PA_Dialog dialog, const PA_Unichar* name, int16_t table, int16_t field, char a,
                                    char b, char c);
void PA_DialOstraDisposeHList(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraGetDragInfo(PA_Dialog dialog, PA_Unichar* a, int16_t* b, int16_t* c, int64_t* d, PA_Unichar* e,
                             int16_t* f, int16_t* g);
void PA_DialOstraGetTableFieldHListCurrent(PA_Dialog dialog, const PA_Unichar* name, int16_t* table, int16_t* field);
void PA_DialOstraSetTableFieldHListCurrent(PA_Dialog dialog, const PA_Unichar* name, int16_t table, int16_t field);
void PA_DialOstraNewArrayLong(PA_Dialog dialog, const PA_Unichar* name);
// The value stands before the index and both are int32_t, so swapped arguments still compile.
void PA_DialOstraSetArrayLong(PA_Dialog dialog, const PA_Unichar* name, int32_t value, int32_t index);
void PA_DialOstraSetArrayTextFromTTR(PA_Dialog dialog, const PA_Unichar* name, PA_Unistring* text);
int32_t PA_DialOstraGetArraySize(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraDeleteArrayElements(PA_Dialog dialog, const PA_Unichar* name, int32_t first, int32_t count);
void PA_DialOstraRedrawExternalArea(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraNewArrayPicture(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraSetArrayPicture(PA_Dialog dialog, const PA_Unichar* name, PA_Picture p, int32_t index);
void PA_DialOstraSetArrayPictureFromResources(PA_Dialog dialog, const PA_Unichar* name, PA_Handle h, int32_t a);
void PA_DialOstraSetEnterable(PA_Dialog dialog, const PA_Unichar* name, char enterable);
// A double holds each int32_t exactly, so a whole-number limit passes through this signature
// without rounding.
void PA_DialOstraSetMin(PA_Dialog dialog, const PA_Unichar* name, double value);
void PA_DialOstraSetMinDate(PA_Dialog dialog, const PA_Unichar* name, int16_t d1, int16_t d2, int16_t d3);
void PA_DialOstraSetMax(PA_Dialog dialog, const PA_Unichar* name, double value);
void PA_DialOstraSetMaxDate(PA_Dialog dialog, const PA_Unichar* name, int16_t d1, int16_t d2, int16_t d3);
// An int64_t has room for a 64-bit pointer put through reinterpret_cast. What it points to must
// then live as long as someone may read it back with PA_DialOstraGetUserData.
void PA_DialOstraSetUserData(PA_Dialog dialog, int64_t data);
int64_t PA_DialOstraGetUserData(PA_Dialog dialog);
void PA_DialOstraSet3StatesCheckBox(PA_Dialog dialog, const PA_Unichar* name, int32_t state);
PA_Dialog PA_DialOstraDialOstraFromWindow(PA_WindowRef window);
PA_WindowRef PA_DialOstraWindowFromDialOstra(PA_Dialog dialog);
void PA_DialOstraNewArrayReal(PA_Dialog dialog, const PA_Unichar* name);
// Swapped arguments compile here too, because both convert: 3 and then 2.5 would mean the value
// 3.0 at index 2.
void PA_DialOstraSetArrayReal(PA_Dialog dialog, const PA_Unichar* name, double value, int32_t index);
void PA_DialOstraSetEntryFilter(PA_Dialog dialog, const PA_Unichar* name, const PA_Unichar* filter);
void PA_DialOstraSetDisplayFormat(PA_Dialog dialog, const PA_Unichar* name, const PA_Unichar* format);
void PA_DialOstraNewArrayText(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraSetArrayText(PA_Dialog dialog, const PA_Unichar* name, PA_Unistring* text, int32_t index);
PA_Unistring PA_DialOstraGetArrayText(PA_Dialog dialog, const PA_Unichar* name, int32_t index);
void PA_DialOstraDisposeEmptyDialog(PA_Dialog dialog);
void PA_DialOstraShowHideObject(PA_Dialog dialog, const PA_Unichar* name, int32_t show);
void PA_DialOstraSetTime(PA_Dialog dialog, const PA_Unichar* name, int32_t time);
int32_t PA_DialOstraGetTime(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraSetObjectTitle(PA_Dialog dialog, const PA_Unichar* name, const PA_Unichar* title);
void PA_DialOstraUpdateObjectTitle(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraAllowXResize(PA_Dialog dialog, int32_t allow);
void PA_DialOstraAllowYResize(PA_Dialog dialog, int32_t allow);
void PA_DialOstraGetWindowMinMaxInfo(PA_Dialog dialog, int32_t* a, int32_t* b, int32_t* c, int32_t* d);
void PA_DialOstraSetWindowSize(PA_Dialog dialog, int32_t width, int32_t height);
// As with the array setters, two int32_t stand side by side: first the value sought, then the
// start.
int32_t PA_DialOstraFindArrayLong(PA_Dialog dialog, const PA_Unichar* name, int32_t value, int32_t start);
int32_t PA_DialOstraFindArrayReal(PA_Dialog dialog, const PA_Unichar* name, double value, int32_t start);
// Here the name is not const: it is a buffer of the caller's, so a string literal will not do as
// it does for the other calls.
void PA_DialOstraGetLastObject(PA_Dialog dialog, PA_Unichar* name);
void PA_DialOstraGotoVariable(PA_Dialog dialog, const PA_Unichar* name);
void PA_DialOstraCancelValidate(PA_Dialog dialog, int32_t a);
void PA_DialOstraHighlightText(PA_Dialog dialog, const PA_Unichar* name, int32_t start, int32_t end);

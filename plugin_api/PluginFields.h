/*
 * Declares typed getters and setters for a field addressed by table and field number, where the
 * function chosen decides the type exchanged. Numbers, text and references come back by value,
 * blobs as copied bytes or as a handle, and dates through three pointers.
 */
#pragma once
// One field of a table's current record, read (-17) and written (-18).

#include "plugin_api/PluginTypes.h"

PA_Unistring PA_GetStringField(int16_t table, int16_t field);
// Copies the blob into buffer (a null buffer asks for the length alone);
// answers the blob's length.
int32_t PA_GetBlobField(int16_t table, int16_t field, void* buffer);
// Answers the handle itself, or null when the read fails.
PA_Handle PA_GetBlobHandleField(int16_t table, int16_t field);
PA_Picture PA_GetPictureField(int16_t table, int16_t field);
double PA_GetRealField(int16_t table, int16_t field);
int32_t PA_GetLongintField(int16_t table, int16_t field);
int32_t PA_GetTimeField(int16_t table, int16_t field);
int16_t PA_GetIntegerField(int16_t table, int16_t field);
char PA_GetBooleanField(int16_t table, int16_t field);
// Null pointers are allowed; those parts are not written.
void PA_GetDateField(int16_t table, int16_t field, int16_t* d1, int16_t* d2, int16_t* d3);
PA_ObjectRef PA_GetObjectField(int16_t table, int16_t field);

void PA_SetStringField(int16_t table, int16_t field, PA_Unistring* text);
// Builds a new handle from the bytes; null data sends a null handle.
void PA_SetBlobField(int16_t table, int16_t field, const void* data, int32_t length);
void PA_SetBlobHandleField(int16_t table, int16_t field, PA_Handle h);
void PA_SetPictureField(int16_t table, int16_t field, PA_Picture p);
void PA_SetRealField(int16_t table, int16_t field, double v);
void PA_SetLongintField(int16_t table, int16_t field, int32_t v);
void PA_SetTimeField(int16_t table, int16_t field, int32_t v);
void PA_SetIntegerField(int16_t table, int16_t field, int16_t v);
void PA_SetBooleanField(int16_t table, int16_t field, char v);
// Takes the parts in the order PA_GetDateField gives them.
void PA_SetDateField(int16_t table, int16_t field, int16_t d1, int16_t d2, int16_t d3);
void PA_SetObjectField(int16_t table, int16_t field, PA_ObjectRef o);

/*
 * Gives a plug-in typed access to host values in three places: a standalone PA_Variable, a
 * numbered parameter of a PluginBlock, and that block's result. Variable getters take the record
 * by value, while the setters and PA_ClearVariable take its address because they change the record
 * itself. Parameter calls name a slot by block and index; result calls need only the block.
 * PA_GetVariableParameter and PA_SetVariableParameter carry whole records between the parameter
 * side and the variable side.
 */
#pragma once
// Variable records: making, reading, writing, copying and clearing them, and
// a command's parameters and result.

#include "plugin_api/PluginTypes.h"

PA_Variable PA_CreateVariable(int32_t kind);
void PA_ClearVariable(PA_Variable* v);
// The source comes first and the destination second, the reverse of memcpy. Both have the same
// type, so swapped arguments still compile.
void PA_CopyVariable(PA_Variable* from, PA_Variable* to);
int32_t PA_GetVariableKind(PA_Variable v);
char PA_IsArrayVariable(PA_Variable* v);
int32_t PA_GetPointerValueKind(PA_Pointer p);

int32_t PA_GetLongintVariable(PA_Variable v);
int32_t PA_GetTimeVariable(PA_Variable v);
double PA_GetRealVariable(PA_Variable v);
char PA_GetBooleanVariable(PA_Variable v);
PA_Picture PA_GetPictureVariable(PA_Variable v);
PA_ObjectRef PA_GetObjectVariable(PA_Variable v);
PA_CollectionRef PA_GetCollectionVariable(PA_Variable v);
PA_Handle PA_GetBlobHandleVariable(PA_Variable v);
void PA_GetDateVariable(PA_Variable v, int16_t* a, int16_t* b, int16_t* c);
// No size goes with buffer, so the caller must make sure it has room before the call.
int32_t PA_GetBlobVariable(PA_Variable v, void* buffer);
// Gives a PA_Unistring by value, whereas PA_GetStringParameter gives a pointer to one; code moved
// from one to the other has to change how it holds the text.
PA_Unistring PA_GetStringVariable(PA_Variable v);

void PA_SetLongintVariable(PA_Variable* v, int32_t x);
void PA_SetTimeVariable(PA_Variable* v, int32_t x);
void PA_SetRealVariable(PA_Variable* v, double x);
void PA_SetBooleanVariable(PA_Variable* v, char x);
void PA_SetDateVariable(PA_Variable* v, int16_t a, int16_t b, int16_t c);
void PA_SetPictureVariable(PA_Variable* v, PA_Picture p);
void PA_SetObjectVariable(PA_Variable* v, PA_ObjectRef o);
void PA_SetCollectionVariable(PA_Variable* v, PA_CollectionRef c);
void PA_SetStringVariable(PA_Variable* v, PA_Unistring* u);
// Raw bytes need an explicit length, since a blob may itself contain zeros;
// PA_SetBlobHandleVariable takes a handle and no length.
void PA_SetBlobVariable(PA_Variable* v, const void* data, int32_t len);
void PA_SetBlobHandleVariable(PA_Variable* v, PA_Handle h);
void PA_SetOperationVariable(PA_Variable* v, char op);
void PA_SetTableFieldVariable(PA_Variable* v, int16_t table, int16_t field);
void PA_SetVariableOrFieldReference(PA_Variable* v, PA_Pointer p);

int16_t PA_GetShortParameter(PluginBlock* block, int32_t i);
int32_t PA_GetLongParameter(PluginBlock* block, int32_t i);
int32_t PA_GetTimeParameter(PluginBlock* block, int32_t i);
double PA_GetDoubleParameter(PluginBlock* block, int32_t i);
PA_Unistring* PA_GetStringParameter(PluginBlock* block, int32_t i);
PA_Picture PA_GetPictureParameter(PluginBlock* block, int32_t i);
PA_Handle PA_GetBlobHandleParameter(PluginBlock* block, int32_t i);
PA_ObjectRef PA_GetObjectParameter(PluginBlock* block, int32_t i);
PA_CollectionRef PA_GetCollectionParameter(PluginBlock* block, int32_t i);
void PA_GetDateParameter(PluginBlock* block, int32_t i, int16_t* a, int16_t* b, int16_t* c);
PA_Variable PA_GetVariableParameter(PluginBlock* block, int32_t i);
int32_t PA_GetBlobParameter(PluginBlock* block, int32_t i, void* buffer);
// The index is int16_t here and int32_t in the other parameter calls, so a value above 32767 would
// not survive the conversion.
void* PA_GetPointerParameter(PluginBlock* block, int16_t i);

void PA_SetShortParameter(PluginBlock* block, int32_t i, int16_t x);
void PA_SetLongParameter(PluginBlock* block, int32_t i, int32_t x);
void PA_SetTimeParameter(PluginBlock* block, int32_t i, int32_t x);
void PA_SetDoubleParameter(PluginBlock* block, int32_t i, double x);
void PA_SetBlobHandleParameter(PluginBlock* block, int32_t i, PA_Handle h);
void PA_SetDateParameter(PluginBlock* block, int32_t i, int16_t a, int16_t b, int16_t c);
void PA_SetPictureParameter(PluginBlock* block, int32_t i, PA_Picture p);
void PA_SetBlobParameter(PluginBlock* block, int32_t i, const void* data, int32_t len);
void PA_SetVariableParameter(PluginBlock* block, int32_t i, PA_Variable v, char clearOld);
PA_Variable PA_GetPointerValue(PA_Pointer p);
void PA_SetPointerValue(PA_Pointer p, PA_Variable v);

void PA_ReturnShort(PluginBlock* block, int16_t x);
void PA_ReturnLong(PluginBlock* block, int32_t x);
void PA_ReturnTime(PluginBlock* block, int32_t x);
void PA_ReturnDouble(PluginBlock* block, double x);
void PA_ReturnDate(PluginBlock* block, int16_t a, int16_t b, int16_t c);
// No length goes with text, so its end has to be marked in the characters themselves.
void PA_ReturnString(PluginBlock* block, const PA_Unichar* text);
void PA_ReturnPicture(PluginBlock* block, PA_Picture p);
void PA_ReturnBlobHandle(PluginBlock* block, PA_Handle h);
void PA_ReturnObject(PluginBlock* block, PA_ObjectRef o);
void PA_ReturnCollection(PluginBlock* block, PA_CollectionRef c);
void PA_ReturnBlob(PluginBlock* block, const void* data, int32_t len);

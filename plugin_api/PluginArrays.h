/*
 * Declares calls that check kind and index before touching an element: indexes run from 0 to the
 * count, a failed check reads as zero and a failed write is dropped. Element calls take the record
 * by value because copies share the data behind its handle. PA_ResizeArray and PA_SetArrayCurrent
 * take a pointer because they change the record itself.
 */
#pragma once
// Host variables by name, and the elements of host arrays held in variable
// records.

#include "plugin_api/PluginTypes.h"

PA_Variable PA_GetVariable(const PA_Unichar* name);
void PA_SetVariable(const PA_Unichar* name, PA_Variable v, char clearOld);

// Gives the highest index, so element 0 is not counted; -1 when v is not an array.
int32_t PA_GetArrayNbElements(PA_Variable v);
int16_t PA_GetArrayCurrent(PA_Variable v);
void PA_SetArrayCurrent(PA_Variable* v, int16_t k);
void PA_ResizeArray(PA_Variable* v, int32_t n);

int16_t PA_GetIntegerInArray(PA_Variable v, int32_t i);
// Accepts time arrays too, while PA_GetTimeInArray refuses longint arrays.
int32_t PA_GetLongintInArray(PA_Variable v, int32_t i);
int32_t PA_GetTimeInArray(PA_Variable v, int32_t i);
double PA_GetRealInArray(PA_Variable v, int32_t i);
void PA_GetDateInArray(PA_Variable v, int32_t i, int16_t* a, int16_t* b, int16_t* c);
char PA_GetBooleanInArray(PA_Variable v, int32_t i);
PA_Unistring PA_GetStringInArray(PA_Variable v, int32_t i);
PA_Picture PA_GetPictureInArray(PA_Variable v, int32_t i);
PA_ObjectRef PA_GetObjectInArray(PA_Variable v, int32_t i);
PA_BlobElement PA_GetBlobInArray(PA_Variable v, int32_t i);
PA_PointerRecord PA_GetPointerInArray(PA_Variable v, int32_t i);
// The sub-array's first 16 bytes (kind, marker, count, elements, current).
PA_Variable PA_GetArrayInArray(PA_Variable v, int32_t i);

void PA_SetIntegerInArray(PA_Variable v, int32_t i, int16_t x);
void PA_SetLongintInArray(PA_Variable v, int32_t i, int32_t x);
void PA_SetTimeInArray(PA_Variable v, int32_t i, int32_t x);
void PA_SetRealInArray(PA_Variable v, int32_t i, double x);
void PA_SetDateInArray(PA_Variable v, int32_t i, int16_t a, int16_t b, int16_t c);
void PA_SetBooleanInArray(PA_Variable v, int32_t i, char b);
void PA_SetPointerInArray(PA_Variable v, int32_t i, PA_PointerRecord p);
// The array owns u from then on.
void PA_SetStringInArray(PA_Variable v, int32_t i, PA_Unistring* u);
// A null p is ignored, so this cannot empty an element.
void PA_SetPictureInArray(PA_Variable v, int32_t i, PA_Picture p);
void PA_SetBlobInArray(PA_Variable v, int32_t i, PA_BlobElement b);
// A null o releases the old reference and empties the element.
void PA_SetObjectInArray(PA_Variable v, int32_t i, PA_ObjectRef o);
void PA_SetArrayInArray(PA_Variable v, int32_t i, PA_Variable s);

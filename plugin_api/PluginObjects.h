/*
 * Declares the calls a plugin uses on host pictures, objects and collections. PA_Variable is what
 * ties them together: the answers of PA_GetObjectProperty, PA_GetCollectionElement, PA_JsonParse
 * and PA_ExecuteCommandByID have the same type that the setters, PA_JsonStringify and the command
 * parameters take. Pictures, objects and collections each have their own create and dispose call.
 */
#pragma once
// Host pictures, objects and collections, JSON text, and host language
// commands run by number.

#include "plugin_api/PluginTypes.h"

PA_Picture PA_CreatePicture(const void* bytes, int32_t length);
void PA_DisposePicture(PA_Picture p);
PA_Picture PA_DuplicatePicture(PA_Picture p, char flag);
PA_Unistring PA_GetPictureData(PA_Picture p, int32_t index, PA_Handle h);
void* PA_CreateNativePictureForScreen(PA_Picture p);
void* PA_CreateNativePictureForPrinting(PA_Picture p);

int32_t PA_GetOstraVersion();
// params points to an array of count values, not to a single one.
PA_Variable PA_ExecuteCommandByID(int32_t command, PA_Variable* params, int16_t count);

PA_ObjectRef PA_CreateObject();
void PA_DisposeObject(PA_ObjectRef o);
PA_ObjectRef PA_DuplicateObject(PA_ObjectRef o);
// Property names go by pointer to a PA_Unistring, unlike the plain int32_t index of a collection
// element.
PA_Variable PA_GetObjectProperty(PA_ObjectRef o, PA_Unistring* name);
void PA_SetObjectProperty(PA_ObjectRef o, PA_Unistring* name, PA_Variable v);
void PA_RemoveObjectProperty(PA_ObjectRef o, PA_Unistring* name);
char PA_HasObjectProperty(PA_ObjectRef o, PA_Unistring* name);
int32_t PA_GetObjectPropertyType(PA_ObjectRef o, PA_Unistring* name);

PA_CollectionRef PA_CreateCollection();
void PA_DisposeCollection(PA_CollectionRef c);
PA_Variable PA_GetCollectionElement(PA_CollectionRef c, int32_t i);
void PA_SetCollectionElement(PA_CollectionRef c, int32_t i, PA_Variable v);
int32_t PA_GetCollectionLength(PA_CollectionRef c);

PA_Variable PA_JsonParse(PA_Unistring* json, int32_t kind);
// The caller frees the answer with PA_DisposeUnistring.
PA_Unistring PA_JsonStringify(PA_Variable v, char star);

#pragma once
// Named selections and sets, host methods and code, tokens, method and
// command numbers, and localised strings.

#include "plugin_api/PluginTypes.h"

void PA_CopyNamedSelection(int16_t table, const PA_Unichar* name);
void PA_CutNamedSelection(int16_t table, const PA_Unichar* name);
void PA_UseNamedSelection(const PA_Unichar* name);
void PA_ClearNamedSelection(const PA_Unichar* name);
void PA_CreateEmptySet(int16_t table, const PA_Unichar* name);
void PA_CreateSet(int16_t table, const PA_Unichar* name);
void PA_UseSet(const PA_Unichar* name);
void PA_DeleteSet(const PA_Unichar* name);
void PA_AddToSet(int16_t table, const PA_Unichar* name);

void PA_CreateMethod(const PA_Unichar* name, uint32_t attributes, PA_Unistring* code, const PA_Unichar* folder);
void PA_ModifyMethod(const PA_Unichar* name, PA_Unistring* code);
void PA_ExecuteMethod(PA_Unistring* code);
PA_Variable PA_ExecuteFunction(PA_Unistring* code);

// Copies the tokens into buffer (a null buffer asks for the length alone);
// answers their length.
int32_t PA_Tokenize(PA_Unistring* code, void* buffer);
PA_Unistring PA_Detokenize(const void* tokens, int32_t length);
// Swaps the tokens in place; never writes more than length bytes.
void PA_ByteSwapTokens(void* tokens, int32_t length);
void PA_ExecuteTokens(const void* tokens, int32_t length);
PA_Variable PA_ExecuteTokensAsFunction(const void* tokens, int32_t length);

int32_t PA_GetMethodID(const PA_Unichar* name);
PA_Variable PA_ExecuteMethodByID(int32_t id, PA_Variable* parameters, int16_t count);
int32_t PA_GetCommandID(const PA_Unichar* name);
void PA_GetCommandName(int16_t id, PA_Unichar* name);

PA_Unistring PA_LocaliseStringByID(int32_t resource, int32_t index, char flag);
PA_Unistring PA_LocaliseString(const PA_Unichar* key, char flag);

#pragma once
// The host's value formatting and evaluation, byte-string comparison,
// character-set conversion, import and export filters and packed records.

#include "plugin_api/PluginTypes.h"

// Results are copied out with at most 255 units and a terminator; a null
// result is skipped.
void PA_FormatString(const PA_Unichar* value, const PA_Unichar* format, PA_Unichar* result);
void PA_FormatReal(double value, const PA_Unichar* format, PA_Unichar* result);
void PA_FormatLongint(int32_t value, const PA_Unichar* format, PA_Unichar* result);
void PA_FormatDate(int16_t d1, int16_t d2, int16_t d3, int32_t format, PA_Unichar* result);
void PA_FormatTime(int32_t value, int32_t format, PA_Unichar* result);
double PA_EvalReal(const PA_Unichar* text);
int32_t PA_EvalLongint(const PA_Unichar* text);
void PA_EvalDate(const PA_Unichar* text, int16_t* d1, int16_t* d2, int16_t* d3);
int32_t PA_EvalTime(const PA_Unichar* text);
signed char PA_CompareMacStrings(const char* a, int32_t lengthA, const char* b, int32_t lengthB, char option);
void PA_ConvertStrings(void* source, int32_t a, int32_t b, void* destination, int32_t c, int32_t d);
int32_t PA_ConvertCharsetToCharset(const char* source, int32_t sourceLength, int32_t sourceCharset, char* destination,
                                   int32_t destinationSize, int32_t destinationCharset);
void* PA_GetExportFilter();
void* PA_GetImportFilter();
// Copies the packed record into buffer (a null buffer asks for the length
// alone); answers its length.
int32_t PA_GetPackedRecord(int16_t table, void* buffer);
void PA_SetPackedRecord(int16_t table, const void* data, int32_t length);

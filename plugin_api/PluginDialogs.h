#pragma once
// The host's alerts, confirmations and requests, its about box, its query
// and sort dialogs, host dialogs, and picture conversion.

#include "plugin_api/PluginTypes.h"

typedef struct PA_DialogOpaque* PA_Dialog;

void PA_Alert(const PA_Unichar* text, int32_t a);
// Each byte becomes one code unit by sign extension.
void PA_CharAlert(const char* text, int32_t a);
char PA_Confirm(const PA_Unichar* text, int32_t a);
char PA_Request(int64_t a, int64_t b, int64_t c, int64_t d);
void PA_AboutDialog();
void PA_QueryDialog(int16_t table);
void PA_OrderByDialog(int16_t table);
PA_Dialog PA_NewDialog();
PA_Dialog PA_OpenDialog(int64_t a, const PA_Unichar* b, const PA_Unichar* c, char d);
// 2, 1 or 0 by the host's answer; leaves the last error as it was.
char PA_ModalDialog(PA_Dialog dialog, PA_Unichar* variable);
void PA_CloseDialog(PA_Dialog dialog);
int64_t PA_ConvertPicture(const void* data, int32_t length, uint32_t format);
int64_t PA_PictureToGIF(const void* data, int32_t length);
int64_t PA_PictureToEMF(const void* data, int32_t length);

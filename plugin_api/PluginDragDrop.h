#pragma once
// Drag and drop in a plug-in area, and the host's pasteboards.

#include "plugin_api/PluginTypes.h"

PA_DragAndDropInfo PA_GetDragAndDropInfo(PluginBlock* block);
void PA_GetDragPositions(PluginBlock* block, void** dragged, int16_t* a, int16_t* b);
void PA_CustomizeDragOver(PluginBlock* block);
void PA_AllowDrop(PluginBlock* block, char allow);
void* PA_GetDragAndDropContext(PluginBlock* block);

// 0 variable, 2 field, 1 table, -1 none.
int32_t PA_GetDragAndDropKind(PA_DragAndDropInfo info);
void PA_GetDragAndDropTableField(PA_DragAndDropInfo info, int16_t* table, int16_t* field);

PA_Variable PA_GetDragAndDropVariable(PA_DragAndDropInfo info, int32_t* index);
void PA_DragAndDrop(int32_t a, int32_t b, char c, int64_t d);
void* PA_GetDragAndDropPasteboard(void* drag);
bool PA_IsPasteboardDataAvailable(void* pasteboard, const PA_Unichar* kind);
PA_Handle PA_GetPasteboardData(void* pasteboard, const PA_Unichar* kind);
int32_t PA_GetPasteboardDataSize(void* pasteboard, const PA_Unichar* kind);
// Answers true when the host reports an error.
bool PA_SetPasteboardData(void* pasteboard, const PA_Unichar* kind, void* data, int32_t size);

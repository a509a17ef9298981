/*
 * Lets a plug-in area take part in drag and drop and exchange pasteboard data. The functions that
 * take a PluginBlock ask AcceptEvent for an event with one of the listed codes; a null answer
 * gives an empty result or does nothing, and a match clears the last error. PA_GetDragAndDropInfo
 * copies the event's data out, and the kind, table and variable functions work on that copy. The
 * pasteboard functions call the host instead, on a pasteboard such as PA_GetDragAndDropPasteboard
 * returns.
 */
#include "plugin_api/PluginDragDrop.h"

#include <cstring>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"

using pa_detail::AcceptEvent;
using pa_detail::Call;

PA_DragAndDropInfo PA_GetDragAndDropInfo(PluginBlock* block)
{
    PA_DragAndDropInfo info;
    // The structure is returned even without an event or a value. All zero, it makes
    // PA_GetDragAndDropKind answer -1.
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    PA_AreaEvent* event = AcceptEvent(block, {80, 82});
    if (!event)
        return info;
    if (event->value)
        std::memcpy(static_cast<void*>(&info), event->value, sizeof info);
    pa_detail::SetLastError(0);
    return info;
}

void PA_GetDragPositions(PluginBlock* block, void** dragged, int16_t* a, int16_t* b)
{
    PA_AreaEvent* event = AcceptEvent(block, {81, 85});
    void* what = nullptr;
    int16_t first = 0, second = 0;
    if (event) {
        first = event->tail.words.word16;
        second = event->tail.words.word14;
        // Only event 81 has a pointer stored where value points; for 85 the dragged result stays
        // null.
        if (event->code == 81 && event->value)
            std::memcpy(&what, event->value, sizeof what);
        pa_detail::SetLastError(0);
    }
    // Outputs that are not null are written even when no event matched, so the caller then reads
    // null and zeros.
    if (dragged)
        *dragged = what;
    if (a)
        *a = first;
    if (b)
        *b = second;
}

void PA_CustomizeDragOver(PluginBlock* block)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {81})) {
        event->tail.words.reply = 1;
        pa_detail::SetLastError(0);
    }
}

void PA_AllowDrop(PluginBlock* block, char allow)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {80})) {
        event->tail.words.reply = allow ? 20299 : 20047;
        pa_detail::SetLastError(0);
    }
}

void* PA_GetDragAndDropContext(PluginBlock* block)
{
    PA_AreaEvent* event = AcceptEvent(block, {80, 81, 82, 85});
    if (!event)
        return nullptr;
    pa_detail::SetLastError(0);
    // For 85 the value is itself the context; for the other codes it points to a
    // PA_DragAndDropInfo that holds the context.
    if (event->code == 85)
        return event->value;
    const auto* info = static_cast<const PA_DragAndDropInfo*>(event->value);
    return info ? info->context : nullptr;
}

int32_t PA_GetDragAndDropKind(PA_DragAndDropInfo info)
{
    if (info.variableDragged)
        return 0;
    // The field is tested before the table, because both can be set: table 3 with field 2 gives 2,
    // table 3 with field 0 gives 1.
    if (info.field)
        return 2;
    if (info.table)
        return 1;
    return -1;
}

void PA_GetDragAndDropTableField(PA_DragAndDropInfo info, int16_t* table, int16_t* field)
{
    if (table)
        *table = info.table;
    if (field)
        *field = info.field;
}

PA_Variable PA_GetDragAndDropVariable(PA_DragAndDropInfo info, int32_t* index)
{
    pa_detail::SetLastError(0);
    if (index)
        *index = 0;
    PA_Variable v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    HostCallBlock block{};
    // The host receives the addresses of v and of this function's own copy of info, so both are
    // valid only during the call. v is zeroed first and stays so if nothing is written.
    block.handle = &v;
    block.pointer1 = &info;
    Call(pa_selector::GetDragAndDropVariable, block);
    if (index)
        *index = int32_t(block.param1);
    return v;
}

void PA_DragAndDrop(int32_t a, int32_t b, char c, int64_t d)
{
    // The host takes an address for this argument, so the value needs a local that lives through
    // the call.
    int64_t value = d;
    HostCallBlock block{};
    block.param1 = reinterpret_cast<int64_t>(&value);
    // The sense is turned round: 0 becomes -1, and other values become 0.
    block.param2 = c == 0 ? -1 : 0;
    block.param3 = a;
    block.param4 = b;
    block.longint = 1024;
    Call(pa_selector::DragAndDrop, block);
}

void* PA_GetDragAndDropPasteboard(void* drag)
{
    HostCallBlock block{};
    block.pointer1 = drag;
    Call(pa_selector::GetDragAndDropPasteboard, block);
    // pointer2 counts only when the host reports no error. Without a host it is still null from
    // the zeroed block.
    return block.error == 0 ? block.pointer2 : nullptr;
}

namespace {

HostCallBlock PasteboardBlock(void* pasteboard, const PA_Unichar* kind)
{
    HostCallBlock block{};
    block.pointer1 = pasteboard;
    pa_detail::TextIn(block.text1, kind);
    return block;
}

}  // namespace

bool PA_IsPasteboardDataAvailable(void* pasteboard, const PA_Unichar* kind)
{
    HostCallBlock block = PasteboardBlock(pasteboard, kind);
    Call(pa_selector::IsPasteboardDataAvailable, block);
    // Only exactly 1 means available; another nonzero answer gives false.
    return block.param2 == 1;
}

PA_Handle PA_GetPasteboardData(void* pasteboard, const PA_Unichar* kind)
{
    HostCallBlock block = PasteboardBlock(pasteboard, kind);
    Call(pa_selector::GetPasteboardData, block);
    return static_cast<PA_Handle>(block.handle);
}

int32_t PA_GetPasteboardDataSize(void* pasteboard, const PA_Unichar* kind)
{
    HostCallBlock block = PasteboardBlock(pasteboard, kind);
    Call(pa_selector::GetPasteboardDataSize, block);
    return int32_t(block.param2);
}

bool PA_SetPasteboardData(void* pasteboard, const PA_Unichar* kind, void* data, int32_t size)
{
    HostCallBlock block = PasteboardBlock(pasteboard, kind);
    // The handle field carries the caller's plain data pointer here, with its size in param2.
    block.handle = data;
    block.param2 = size;
    Call(pa_selector::SetPasteboardData, block);
    return block.error != 0;
}

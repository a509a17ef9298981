/*
 * Reads the area event that the host passes in a plug-in block and writes the plug-in's reply back
 * into the same record. The block's params are a table of pointers: the event at 0, the rectangle
 * at 1, names at 2 and 5, the place of the area's reference at 3. Functions tied to certain events
 * go through AcceptEvent first, then read or fill the event's value, number or tail and set the
 * last error to 0. Redrawing, port bounds and keys need a further host call with a block of their
 * own, and the axis functions combine these pieces to flip a drawing context.
 */
#include "plugin_api/PluginAreas.h"

#include <cstring>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"
#include "plugin_api/PluginEntry.h"

namespace {

constexpr int16_t kWrongEvent = 4005;

void SetValue(PA_AreaEvent* event, intptr_t value)
{
    // The pointer-typed field carries a small reply code here, not an address.
    event->value = reinterpret_cast<void*>(value);
}

// An accepted reply in the event value.
void Accepted(PA_AreaEvent* event, intptr_t value)
{
    SetValue(event, value);
    pa_detail::SetLastError(0);
}

void* Slot(PluginBlock* block, int index)
{
    return pa_detail::AreaParam(block, index);
}

}  // namespace

namespace pa_detail {

void* AreaParam(PluginBlock* block, int index)
{
    if (!block || !block->params)
        return nullptr;
    void* p = nullptr;
    // Entries are pointers laid side by side: with 8-byte pointers, index 3 is read from bytes 24
    // to 31.
    std::memcpy(&p, static_cast<char*>(block->params) + index * sizeof(void*), sizeof p);
    return p;
}

PA_AreaEvent* AreaEvent(PluginBlock* block)
{
    return static_cast<PA_AreaEvent*>(AreaParam(block, 0));
}

PA_AreaEvent* AcceptEvent(PluginBlock* block, std::initializer_list<int> codes)
{
    // A missing event counts as a wrong one. On a match the last error is left as it was, so the
    // caller has to clear it.
    PA_AreaEvent* event = AreaEvent(block);
    if (event)
        for (int code : codes)
            if (event->code == code)
                return event;
    SetLastError(kWrongEvent);
    return nullptr;
}

}  // namespace pa_detail

using pa_detail::AcceptEvent;

int16_t PA_GetAreaEvent(PluginBlock* block)
{
    PA_AreaEvent* event = pa_detail::AreaEvent(block);
    // The answer 0 is ambiguous: it means no event, but 0 is also an event code, one that
    // PA_GotoNextField accepts.
    return event ? int16_t(event->code) : int16_t(0);
}

PA_WindowRect PA_GetAreaRect(PluginBlock* block)
{
    PA_WindowRect r{};
    if (const void* rect = Slot(block, 1))
        std::memcpy(&r, rect, sizeof r);
    return r;
}

void* PA_GetAreaName(PluginBlock* block)
{
    return Slot(block, 2);
}

void* PA_GetAreaObjectName(PluginBlock* block)
{
    return Slot(block, 5);
}

void PA_SetAreaReference(PluginBlock* block, void* reference)
{
    // Entry 3 points to the place where the reference is kept, so the reference is written through
    // it and the table itself stays unchanged.
    if (void* slot = Slot(block, 3))
        std::memcpy(slot, &reference, sizeof reference);
}

void* PA_GetAreaReference(PluginBlock* block)
{
    void* reference = nullptr;
    if (const void* slot = Slot(block, 3))
        std::memcpy(&reference, slot, sizeof reference);
    return reference;
}

void* PA_GetHDC(PluginBlock* block)
{
    PA_AreaEvent* event = pa_detail::AreaEvent(block);
    // The value is handed out whatever the event's code, and its meaning depends on that code; the
    // caller must know which event it handles.
    return event ? event->value : nullptr;
}

void PA_DontTakeEvent(PluginBlock* block)
{
    // Written for any event code and without touching the last error, unlike the replies that go
    // through AcceptEvent.
    if (PA_AreaEvent* event = pa_detail::AreaEvent(block))
        SetValue(event, 112);
}

void* PA_GetAdvancedProperties(PA_PluginProperties* properties, int32_t* size)
{
    if (!properties) {
        if (size)
            *size = 0;
        return nullptr;
    }
    if (size)
        *size = properties->advancedSize;
    // This is the pointer stored in the properties, not a copy of the data.
    return properties->advancedData;
}

void PA_GetPluginProperties(PluginBlock* block, PA_PluginProperties* out)
{
    PA_AreaEvent* event = AcceptEvent(block, {16, 26, 600, 602});
    if (!event)
        return;
    // The copy must come before the value is cleared below. For code 26 this makes the properties
    // readable once per event: a second call finds a null value and leaves out untouched. UseAxis
    // also reads them through this function.
    if (out && event->value)
        std::memcpy(static_cast<void*>(out), event->value, sizeof *out);
    // Code 600 gets no reply here; PA_SetAdvancedProperties gives it.
    if (event->code == 16 || event->code == 602)
        event->tail.words.reply = 0x600;
    else if (event->code == 26)
        event->value = nullptr;
    pa_detail::SetLastError(0);
}

void PA_SetAdvancedProperties(PluginBlock* block, void* data, int32_t size)
{
    PA_AreaEvent* event = AcceptEvent(block, {600});
    if (!event)
        return;
    if (auto* properties = static_cast<PA_PluginProperties*>(event->value)) {
        // Only the pointer and the size are stored, so the data must stay alive after this call.
        // Event 601 hands a pointer back for disposal through PA_GetAdvancedPropertiesToDispose.
        properties->advancedData = data;
        properties->advancedSize = size;
        event->tail.words.reply = 0x600;
    } else {
        event->tail.words.reply = 0;
    }
    pa_detail::SetLastError(0);
}

void* PA_GetAdvancedPropertiesToDispose(PluginBlock* block)
{
    PA_AreaEvent* event = AcceptEvent(block, {601});
    if (!event)
        return nullptr;
    pa_detail::SetLastError(0);
    return event->value;
}

void PA_SetAdvancedPropertiesEditable(PluginBlock* block, char editable)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {603}))
        Accepted(event, editable ? 603 : 0);
}

void PA_SetMenuIcon(PluginBlock* block, int16_t icon)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {604})) {
        event->number = icon;
        Accepted(event, 604);
    }
}

void PA_SetAreaFocusable(PluginBlock* block, char focusable)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {20}))
        Accepted(event, focusable ? 101 : 0);
}

bool PA_IsActivated(PluginBlock* block)
{
    PA_AreaEvent* event = AcceptEvent(block, {21});
    if (!event)
        return false;
    // A false answer with last error 0 means the number was not 1; with 4005 it means the event
    // was not code 21.
    pa_detail::SetLastError(0);
    return event->number == 1;
}

bool PA_IsDeActivated(PluginBlock* block)
{
    PA_AreaEvent* event = AcceptEvent(block, {22});
    if (!event)
        return false;
    pa_detail::SetLastError(0);
    return event->number == 1;
}

void PA_AcceptSelect(PluginBlock* block, char accept)
{
    // The reply marks a refusal: accepting writes 0, refusing writes 103.
    if (PA_AreaEvent* event = AcceptEvent(block, {21}))
        Accepted(event, accept ? 0 : 103);
}

void PA_AcceptDeselect(PluginBlock* block, char accept)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {22}))
        Accepted(event, accept ? 0 : 103);
}

void PA_CustomizeDesignMode(PluginBlock* block)
{
    // The reply overwrites the value, which for code 26 points to the properties, so
    // PA_GetPluginProperties has to run before this.
    if (PA_AreaEvent* event = AcceptEvent(block, {26}))
        Accepted(event, 102);
}

void PA_CallPluginAreaMethod(PluginBlock* block)
{
    // This reply shares the value field with PA_GotoNextField, PA_GotoPreviousField and
    // PA_DontTakeEvent; if several are called for one event, the last one wins.
    if (PA_AreaEvent* event = AcceptEvent(block, {0, 1, 3, 5}))
        Accepted(event, 301);
}

void PA_GotoNextField(PluginBlock* block)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {0, 1, 3, 5}))
        Accepted(event, 110);
}

void PA_GotoPreviousField(PluginBlock* block)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {0, 1, 3, 5}))
        Accepted(event, 111);
}

void PA_GetClick(PluginBlock* block, int16_t* a, int16_t* b)
{
    PA_AreaEvent* event = AcceptEvent(block, {1, 2, 18, 39, 131});
    // On a wrong event both results are still written, as 0; PA_GetPageChange leaves its results
    // untouched instead.
    int16_t first = 0, second = 0;
    if (event) {
        first = event->tail.words.word16;
        second = event->tail.words.word14;
        pa_detail::SetLastError(0);
    }
    if (a)
        *a = first;
    if (b)
        *b = second;
}

int16_t PA_GetMouseWheelIncrement(PluginBlock* block)
{
    PA_AreaEvent* event = AcceptEvent(block, {39});
    if (!event)
        return 0;
    pa_detail::SetLastError(0);
    int16_t increment = 0;
    // The increment is a 16-bit number in the first two bytes of the value field. Reading the
    // whole field as a pointer would mix in the bytes after it.
    std::memcpy(&increment, reinterpret_cast<char*>(event) + offsetof(PA_AreaEvent, value), sizeof increment);
    return increment;
}

void PA_GetPageChange(PluginBlock* block, int16_t* a, int16_t* b)
{
    PA_AreaEvent* event = AcceptEvent(block, {71});
    if (!event)
        return;
    int16_t page = 0;
    // Only the first two bytes of the number field are taken as the page.
    std::memcpy(&page, reinterpret_cast<char*>(event) + offsetof(PA_AreaEvent, number), sizeof page);
    if (a)
        *a = event->tail.words.word16;
    if (b)
        *b = page;
    pa_detail::SetLastError(0);
}

void PA_RequestRedraw(PluginBlock* block)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {72})) {
        event->tail.words.reply = 1;
        pa_detail::SetLastError(0);
    }
}

bool PA_IsAreaVisible(PluginBlock* block)
{
    PA_AreaEvent* event = AcceptEvent(block, {71, 86});
    if (!event)
        return false;
    pa_detail::SetLastError(0);
    return event->tail.words.word14 == 1;
}

void PA_PublishWebPicture(PluginBlock* block, char publish)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {128})) {
        // Replies 2 and 3 belong to this call; PA_SendHTML answers the same event with 1, so
        // whichever runs last decides.
        event->tail.words.reply = publish ? 3 : 2;
        pa_detail::SetLastError(0);
    }
}

namespace {

void WebReply(PA_AreaEvent* event, void* a, int64_t b, int32_t c, int16_t reply)
{
    char* bytes = reinterpret_cast<char*>(event);
    // The integer b is laid bytewise over the pointer-typed value field.
    std::memcpy(bytes + offsetof(PA_AreaEvent, value), &b, sizeof b);
    event->number = c;
    event->tail.data = a;
    // After the value at 14, on purpose: the host reads the reply there.
    event->tail.words.reply = reply;
    pa_detail::SetLastError(0);
}

}  // namespace

void PA_SendHTML(PluginBlock* block, void* a, int64_t b, int32_t c)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {128}))
        WebReply(event, a, b, c, 1);
}

void PA_SendWebPicture(PluginBlock* block, void* a, int64_t b, int32_t c, int16_t d)
{
    if (PA_AreaEvent* event = AcceptEvent(block, {129}))
        WebReply(event, a, b, c, d);
}

void* PA_GetWebDataToDispose(PluginBlock* block)
{
    PA_AreaEvent* event = AcceptEvent(block, {130});
    if (!event)
        return nullptr;
    pa_detail::SetLastError(0);
    // This is the field in which WebReply puts the data pointer.
    return event->tail.data;
}

void PA_RedrawArea(PluginBlock* block, char a, int64_t b)
{
    // Codes 6 and 25 are refused here. A block without an event is let through, unlike in
    // functions built on AcceptEvent.
    if (PA_AreaEvent* event = pa_detail::AreaEvent(block); event && (event->code == 6 || event->code == 25)) {
        pa_detail::SetLastError(kWrongEvent);
        return;
    }
    HostCallBlock call{};
    call.handle = PA_GetAreaReference(block);
    // The cast fixes the sign whatever the platform's plain char is: 0xFF is sent as -1
    // everywhere.
    call.param1 = static_cast<signed char>(a);
    call.param2 = b;
    pa_detail::Call(pa_selector::RedrawArea, call);
}

PA_WindowRect PA_GetAreaPortBounds(PluginBlock* block)
{
    PA_WindowRect bounds{};
    // For code 26 no host call is made: the bounds are the area's own size with the origin at 0,
    // 0. An area with top 20, left 10, bottom 120 and right 210 gives bottom 100 and right 200.
    if (PA_GetAreaEvent(block) == 26) {
        const PA_WindowRect area = PA_GetAreaRect(block);
        bounds.bottom = int16_t(area.bottom - area.top);
        bounds.right = int16_t(area.right - area.left);
        return bounds;
    }
    HostCallBlock call{};
    call.handle = PA_GetAreaReference(block);
    // The host receives the address of the local result and fills it during the call; if it writes
    // nothing, the rectangle stays all zero.
    call.param1 = reinterpret_cast<int64_t>(&bounds);
    pa_detail::Call(pa_selector::GetAreaPortBounds, call);
    return bounds;
}

char PA_GetKey(PluginBlock* block, int16_t* a, int32_t* b, char* c, char* d, char* e)
{
    PA_AreaEvent* event = AcceptEvent(block, {3, 5});
    if (!event)
        return 0;
    HostCallBlock call{};
    // The event record itself goes to the host in the handle field, not the area's reference as in
    // PA_RedrawArea.
    call.handle = event;
    pa_detail::Call(pa_selector::GetKey, call);
    const char pressed = char(call.flag1);
    // Without a key the caller's variables keep their old contents, so the returned flag must be
    // checked before they are used.
    if (pressed) {
        if (a)
            *a = int16_t(call.param1);
        if (b)
            *b = call.longint;
        if (c)
            *c = char(call.param2);
        if (d)
            *d = char(call.param3);
        if (e)
            *e = char(call.param4);
    }
    return pressed;
}

namespace {

void Scale(PA_DrawingContext& context, double sx, double sy)
{
    // Scaling applies to the coordinates drawn afterwards; the offsets tx and ty therefore stay as
    // they are.
    context.a *= sx;
    context.b *= sx;
    context.c *= sy;
    context.d *= sy;
}

void Translate(PA_DrawingContext& context, double tx, double ty)
{
    // The shift is measured in the current axes, so its effect depends on any scaling done before.
    // With d at -1, a shift of -100 in y adds 100 to ty.
    context.tx += tx * context.a + ty * context.c;
    context.ty += tx * context.b + ty * context.d;
}

void UseAxis(PluginBlock* block, bool quartz, int16_t* x, int16_t* y, int16_t* width, int16_t* height)
{
    void* context = nullptr;
    const int16_t code = PA_GetAreaEvent(block);
    // The context is the event's value for codes 6, 28 and 29, and sits in the properties for code
    // 26. For other codes it stays null, and neither the transform nor the caller's variables
    // change.
    if (code == 6 || code == 28 || code == 29) {
        context = PA_GetHDC(block);
    } else if (code == 26) {
        PA_PluginProperties properties{};
        PA_GetPluginProperties(block, &properties);
        context = properties.drawingContext;
    }
    if (!context)
        return;
    const PA_WindowRect bounds = PA_GetAreaPortBounds(block);
    const int portHeight = bounds.bottom - bounds.top;
    const PA_WindowRect area = PA_GetAreaRect(block);
    auto* transform = static_cast<PA_DrawingContext*>(context);
    if (quartz) {
        // Both branches mirror y within the port height, and each undoes the other. From an
        // identity transform and a height of 100, this branch gives d = -1 and ty = 100, so y 0
        // lands at 100; the other branch then brings d back to 1 and ty to 0. The transform is
        // changed in place, so repeating a call flips it back.
        Scale(*transform, 1.0, -1.0);
        Translate(*transform, 0, -portHeight);
    } else {
        Translate(*transform, 0, portHeight);
        Scale(*transform, 1.0, -1.0);
    }
    if (x)
        *x = area.left;
    if (width)
        *width = int16_t(area.right - area.left);
    if (height)
        *height = int16_t(area.bottom - area.top);
    // With the axis pointing up, the area's lower edge becomes its origin: in a port 400 high, an
    // area with bottom 150 starts at y 250.
    if (y)
        *y = quartz ? int16_t(portHeight - area.bottom) : bounds.top;
}

}  // namespace

void PA_UseQuartzAxis(PluginBlock* block, int16_t* x, int16_t* y, int16_t* width, int16_t* height)
{
    UseAxis(block, true, x, y, width, height);
}

void PA_UseQuickdrawAxis(PluginBlock* block, int16_t* x, int16_t* y, int16_t* width, int16_t* height)
{
    UseAxis(block, false, x, y, width, height);
}

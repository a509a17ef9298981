// Plug-in area events and drag and drop: what each function reads and
// writes in the event record, the events it refuses, and its host calls.
#include <cstring>

#include "tests/plugin_api/PluginMainProbe.h"

namespace {

// The records of one area call, as the host passes them.
struct Area {
    // The block below holds pointers into this same object, so an Area is used where it was built:
    // a copy's params would still point at the original's event, rectangle and names.
    PA_AreaEvent event{};
    // In the order top, left, bottom, right, so the area is 100 high (110 - 10) and 200 wide (220
    // - 20). The expected sizes and axis positions in the later tests come from these four
    // numbers.
    PA_WindowRect rect{10, 20, 110, 220};
    void* reference = nullptr;
    char name[8] = "area";
    char objectName[8] = "object";
    void* params[6]{};
    PluginBlock block{};

    // Fills the parameter slots the area functions read: event, rectangle, name, the address of
    // the reference, and the object name in slot 5. Slot 4 stays null. Because slot 3 holds an
    // address, PA_SetAreaReference can change the member itself.
    explicit Area(uint16_t code)
    {
        event.code = code;
        params[0] = &event;
        params[1] = &rect;
        params[2] = name;
        params[3] = &reference;
        params[5] = objectName;
        block.params = params;
    }
    // Reads the pointer-sized event value as a signed integer, so reply codes such as 603 and the
    // marker 77 compare directly.
    intptr_t Value() const { return reinterpret_cast<intptr_t>(event.value); }
    int16_t Reply() const { return event.tail.words.reply; }
};

// Each row runs its call twice: on an event code it accepts, where the value must become the row's
// reply, and on one it refuses, where the value must stay and the last error must be 4005.
TEST_F(HostTest, EventRepliesAndTheirRefusals)
{
    const struct {
        const char* row;
        uint16_t accepted, refused;
        // The lambdas capture nothing, so they convert to this plain function pointer and bring
        // calls with different extra arguments to one signature.
        void (*call)(PluginBlock*);
        intptr_t value;
    } rows[] = {
        {"PA_SetAdvancedPropertiesEditable", 603, 600, [](PluginBlock* b) { PA_SetAdvancedPropertiesEditable(b, 1); },
         603},
        {"PA_SetAdvancedPropertiesEditable off", 603, 600,
         [](PluginBlock* b) { PA_SetAdvancedPropertiesEditable(b, 0); }, 0},
        {"PA_SetMenuIcon", 604, 603, [](PluginBlock* b) { PA_SetMenuIcon(b, -2); }, 604},
        {"PA_SetAreaFocusable", 20, 21, [](PluginBlock* b) { PA_SetAreaFocusable(b, 1); }, 101},
        {"PA_AcceptSelect false", 21, 22, [](PluginBlock* b) { PA_AcceptSelect(b, 0); }, 103},
        {"PA_AcceptSelect true", 21, 22, [](PluginBlock* b) { PA_AcceptSelect(b, 1); }, 0},
        {"PA_AcceptDeselect false", 22, 21, [](PluginBlock* b) { PA_AcceptDeselect(b, 0); }, 103},
        {"PA_CustomizeDesignMode", 26, 16, [](PluginBlock* b) { PA_CustomizeDesignMode(b); }, 102},
        {"PA_CallPluginAreaMethod", 5, 2, [](PluginBlock* b) { PA_CallPluginAreaMethod(b); }, 301},
        {"PA_GotoNextField", 0, 4, [](PluginBlock* b) { PA_GotoNextField(b); }, 110},
        {"PA_GotoPreviousField", 3, 6, [](PluginBlock* b) { PA_GotoPreviousField(b); }, 111},
    };
    for (const auto& row : rows) {
        Area ok(row.accepted);
        // The marker 77 differs from every expected reply, 0 included. Without it, a row that must
        // write 0 could not be told from a call that wrote nothing.
        ok.event.value = reinterpret_cast<void*>(intptr_t(77));
        row.call(&ok.block);
        EXPECT_EQ(ok.Value(), row.value) << row.row;
        // From the second row on, the row before has just ended in a refusal with 4005, so a 0
        // here also shows that an old error does not stick to an accepted call.
        EXPECT_EQ(PA_GetLastError(), 0) << row.row;
        Area no(row.refused);
        no.event.value = reinterpret_cast<void*>(intptr_t(77));
        row.call(&no.block);
        EXPECT_EQ(no.Value(), 77) << row.row << ": nothing written";
        EXPECT_EQ(PA_GetLastError(), 4005) << row.row;
    }
    Area icon(604);
    PA_SetMenuIcon(&icon.block, -2);
    // The unary plus gives gtest a temporary to bind to. Fields of this record can lie at
    // unaligned offsets, such as the 8-byte value at 14, so no reference to the field itself is
    // taken.
    EXPECT_EQ(+icon.event.number, -2) << "the icon sign-extended";
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(HostTest, ReplyWordsAndReadings)
{
    Area redraw(72);
    PA_RequestRedraw(&redraw.block);
    EXPECT_EQ(redraw.Reply(), 1);
    Area publish(128);
    PA_PublishWebPicture(&publish.block, 1);
    EXPECT_EQ(publish.Reply(), 3);
    // The same record is used again on purpose: the word goes from 3 to 2, so the reply is
    // overwritten. Merging the new bits into the old word would leave 3.
    PA_PublishWebPicture(&publish.block, 0);
    EXPECT_EQ(publish.Reply(), 2);

    Area active(21);
    active.event.number = 1;
    EXPECT_TRUE(PA_IsActivated(&active.block));
    // Event 21 with number 1 counts as activated. The deactivation query refuses this code, so its
    // false comes with error 4005.
    EXPECT_FALSE(PA_IsDeActivated(&active.block));
    EXPECT_EQ(PA_GetLastError(), 4005);

    Area click(39);
    click.event.tail.words.word14 = 5;
    click.event.tail.words.word16 = 6;
    // Only the low 16 bits are set: -3 & 0xFFFF is 65533. The wheel reading must take the low word
    // and sign-extend it to get -3 back.
    click.event.value = reinterpret_cast<void*>(intptr_t(-3 & 0xFFFF));
    int16_t a = 9, b = 9;
    PA_GetClick(&click.block, &a, &b);
    // The outputs are crossed against the record: the first comes from word16 and the second from
    // word14.
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(PA_GetMouseWheelIncrement(&click.block), -3);
    Area other(40);
    other.event.tail.words.word14 = 5;
    // Both outputs start at 9, so untouched ones would give 99 in the combined check below, and
    // one left over would give 90 or 9.
    a = b = 9;
    PA_GetClick(&other.block, &a, &b);
    EXPECT_EQ(a * 10 + b, 0) << "zeros on refusal";
    EXPECT_EQ(PA_GetLastError(), 4005);

    Area page(71);
    page.event.number = 4;
    page.event.tail.words.word16 = 2;
    page.event.tail.words.word14 = 1;
    // The first output is word16 and the second is the event number, 4. The 1 in word14 appears in
    // neither output.
    PA_GetPageChange(&page.block, &a, &b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 4);
    EXPECT_TRUE(PA_IsAreaVisible(&page.block));

    Area any(17);
    PA_DontTakeEvent(&any.block);
    EXPECT_EQ(any.Value(), 112);
    EXPECT_EQ(PA_GetLastError(), 0) << "unchanged";
    // The address of the host serves only as a recognisable non-null pointer. It must land in the
    // member behind slot 3 and come back unchanged.
    PA_SetAreaReference(&any.block, &host);
    EXPECT_EQ(any.reference, &host);
    EXPECT_EQ(PA_GetAreaReference(&any.block), &host);
    EXPECT_EQ(PA_GetAreaName(&any.block), any.name);
    EXPECT_EQ(PA_GetAreaObjectName(&any.block), any.objectName);
    EXPECT_EQ(PA_GetAreaEvent(&any.block), 17);
    EXPECT_EQ(PA_GetAreaRect(&any.block).right, 220);
    // Everything above works on the event record alone, without a single host call.
    EXPECT_TRUE(host.Calls().empty());
}

// The reply word of the web events lies inside the 8-byte value at 14: it
// is written last, where the host reads it.
TEST_F(HostTest, WebRepliesWriteTheWordAtEighteen)
{
    // 128 is the event PA_SendHTML answers and 129 the one PA_SendWebPicture answers. The first
    // replies with a fixed 1, the second with its last argument.
    for (uint16_t code : {128, 129}) {
        Area web(code);
        // Eight different bytes show which ones the reply overwrites. In little-endian order,
        // offsets 14 to 21 hold 88 77 66 55 44 33 22 11; the reply word replaces the 44 33 at 18
        // and 19, so byte 14 stays 0x88 and byte 21 stays 0x11.
        void* data = reinterpret_cast<void*>(uintptr_t(0x1122334455667788));
        if (code == 128)
            PA_SendHTML(&web.block, data, 0x0102030405060708, 99);
        else
            PA_SendWebPicture(&web.block, data, 0x0102030405060708, 99, 0x4142);
        // The checks go through raw bytes to pin the offsets the host relies on, and memcpy reads
        // the unaligned fields without forming misaligned pointers.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&web.event);
        int64_t b = 0;
        std::memcpy(&b, bytes + 2, 8);
        EXPECT_EQ(b, 0x0102030405060708) << code;
        EXPECT_EQ(+web.event.number, 99) << code;
        int16_t reply = 0;
        std::memcpy(&reply, bytes + 18, 2);
        EXPECT_EQ(reply, code == 128 ? 1 : 0x4142) << code;
        EXPECT_EQ(bytes[14], 0x88) << "bytes 0-3 of the value stay";
        EXPECT_EQ(bytes[21], 0x11) << "bytes 6-7 of the value stay";
        // With the codes swapped, each function meets the other's event and must refuse it with
        // the reply word still 0.
        Area wrong(code == 128 ? 129 : 128);
        if (code == 128)
            PA_SendHTML(&wrong.block, data, 1, 1);
        else
            PA_SendWebPicture(&wrong.block, data, 1, 1, 1);
        EXPECT_EQ(PA_GetLastError(), 4005);
        EXPECT_EQ(wrong.Reply(), 0);
    }
    Area dispose(130);
    dispose.event.tail.data = &host;
    EXPECT_EQ(PA_GetWebDataToDispose(&dispose.block), &host);
}

// Follows the properties record through the design events: who gets a copy, which events are
// answered with 0x600, and when the record leaves the event.
TEST_F(HostTest, PluginPropertiesAreHandedOverInDesignMode)
{
    PA_PluginProperties properties{};
    properties.advancedSize = 12;
    // A marker far from advancedSize, so a copy of only the leading fields would be noticed.
    properties.reserved2[17] = 0x5A;
    for (uint16_t code : {16, 26, 600, 602}) {
        Area area(code);
        area.event.value = &properties;
        PA_PluginProperties out{};
        PA_GetPluginProperties(&area.block, &out);
        EXPECT_EQ(+out.advancedSize, 12) << code;
        EXPECT_EQ(+out.reserved2[17], 0x5A) << code << ": the whole record";
        EXPECT_EQ(area.Reply(), code == 16 || code == 602 ? 0x600 : 0) << code;
        // Event 26 gives the record away once: the call clears the event value, so a second call
        // finds nothing to copy. The other three codes leave the pointer in place.
        EXPECT_EQ(+area.event.value, code == 26 ? nullptr : &properties) << code;
        if (code == 26) {
            PA_PluginProperties again{};
            PA_GetPluginProperties(&area.block, &again);
            EXPECT_EQ(+again.advancedSize, 0) << "a second call copies nothing";
        }
    }
    Area set(600);
    set.event.value = &properties;
    PA_SetAdvancedProperties(&set.block, &host, 40);
    // The setter writes through the event value into the caller's record and stores the data
    // pointer itself, which the getter below returns with the size.
    EXPECT_EQ(+properties.advancedData, &host);
    EXPECT_EQ(+properties.advancedSize, 40);
    EXPECT_EQ(set.Reply(), 0x600);
    int32_t size = 0;
    EXPECT_EQ(PA_GetAdvancedProperties(&properties, &size), &host);
    EXPECT_EQ(size, 40);
    // The size is preset to 5 to show that a null record still writes the output, as 0.
    size = 5;
    EXPECT_EQ(PA_GetAdvancedProperties(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0);
    Area none(600);
    // The preset 7 proves that the reply word is actively set to 0 when the event carries no
    // properties record.
    none.event.tail.words.reply = 7;
    PA_SetAdvancedProperties(&none.block, &host, 40);
    EXPECT_EQ(none.Reply(), 0) << "no record: reply word 0 and nothing else";
    EXPECT_EQ(+none.event.value, nullptr);
    Area dispose(601);
    dispose.event.value = &host;
    EXPECT_EQ(PA_GetAdvancedPropertiesToDispose(&dispose.block), &host);
}

// Both axis calls flip the drawing context over the port's height and give
// the area in the new axis; the context comes from the event value while
// drawing and from the properties record in design mode.
TEST_F(HostTest, DrawingAxes)
{
    // The host returns the port bounds through the pointer in param1. Top 5 and bottom 305 give a
    // height of 300, while the top itself stays visible as a non-zero value.
    host.SetAnswer(-715, [](HostCallBlock& b) { *reinterpret_cast<PA_WindowRect*>(b.param1) = {5, 0, 305, 400}; });
    using Axis = void (*)(PluginBlock*, int16_t*, int16_t*, int16_t*, int16_t*);
    const struct {
        const char* row;
        Axis axis;
        uint16_t code;
        // The Quartz y is the port height minus the area's bottom edge: 300 - 110 = 190 while
        // drawing, 100 - 110 = -10 in design mode. The Quickdraw y is the port's top: 5 while
        // drawing, 0 in design mode.
        int16_t y;
    } rows[] = {
        {"Quartz, drawing", &PA_UseQuartzAxis, 6, 300 - 110},
        {"Quartz, drawing 28", &PA_UseQuartzAxis, 28, 300 - 110},
        {"Quickdraw, drawing", &PA_UseQuickdrawAxis, 29, 5},
        {"Quartz, design mode", &PA_UseQuartzAxis, 26, 100 - 110},
        {"Quickdraw, design mode", &PA_UseQuickdrawAxis, 26, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        Area area(row.code);
        // A scale of 2 and offsets 7 and 9 show that the flip is combined with the existing
        // transform and does not replace it.
        PA_DrawingContext context{2, 0, 0, 2, 7, 9};
        PA_PluginProperties properties{};
        properties.drawingContext = &context;
        area.event.value = row.code == 26 ? static_cast<void*>(&properties) : static_cast<void*>(&context);
        int16_t x = -1, y = -1, width = -1, height = -1;
        host.ClearCalls();
        row.axis(&area.block, &x, &y, &width, &height);
        EXPECT_EQ(x, 20);
        EXPECT_EQ(y, row.y);
        EXPECT_EQ(width, 200);
        EXPECT_EQ(height, 100);
        const double portHeight = row.code == 26 ? 100 : 300;
        // In design mode the height is the area's own, 110 - 10 = 100, so the host is not asked.
        EXPECT_EQ(host.CountOf(-715), row.code == 26 ? 0u : 1u);
        // Scaled by (1, -1) and moved by the port's height: y' = 9 + 2 H - 2 y.
        EXPECT_EQ(context.a, 2);
        EXPECT_EQ(context.b, 0);
        EXPECT_EQ(context.c, 0);
        EXPECT_EQ(context.d, -2);
        EXPECT_EQ(context.tx, 7);
        // With the heights put in, this is 9 + 600 = 609 while drawing and 9 + 200 = 209 in design
        // mode.
        EXPECT_EQ(context.ty, 9 + 2 * portHeight);
        if (row.code == 26) {
            EXPECT_EQ(+area.event.value, nullptr) << "the properties were handed over";
        }
    }

    // No context (another event, a null one): nothing changes, no call.
    for (const uint16_t code : {uint16_t(1), uint16_t(6), uint16_t(26)}) {
        // Code 1 carries a real context but is no drawing event; codes 6 and 26 have a null value.
        // In each case both axis calls must stop before they ask the host for the port.
        Area area(code);
        PA_DrawingContext context;
        if (code == 1)
            area.event.value = &context;
        int16_t x = -1, y = -1;
        host.ClearCalls();
        PA_UseQuartzAxis(&area.block, &x, &y, nullptr, nullptr);
        PA_UseQuickdrawAxis(&area.block, &x, &y, nullptr, nullptr);
        EXPECT_EQ(x, -1) << code;
        EXPECT_EQ(y, -1) << code;
        EXPECT_EQ(context.d, 1) << code;
        EXPECT_EQ(host.CountOf(-715), 0u) << code;
    }

    // Null outputs are skipped.
    Area draw(6);
    PA_DrawingContext context;
    draw.event.value = &context;
    PA_UseQuickdrawAxis(&draw.block, nullptr, nullptr, nullptr, nullptr);
    // The vertical scale goes from its default 1 to -1, so the flip happens even when no position
    // is asked for.
    EXPECT_EQ(context.d, -1);
}

TEST_F(HostTest, AreaHostCalls)
{
    Area design(26);
    const PA_WindowRect bounds = PA_GetAreaPortBounds(&design.block);
    // In design mode the bounds are the area's rectangle moved to the origin: bottom 110 - 10 =
    // 100, right 220 - 20 = 200.
    EXPECT_EQ(bounds.top * 1000 + bounds.left, 0);
    EXPECT_EQ(bounds.bottom, 100);
    EXPECT_EQ(bounds.right, 200);
    EXPECT_TRUE(host.Calls().empty()) << "no call in design mode";

    Area draw(6);
    draw.reference = &host;
    host.SetAnswer(-715, [](HostCallBlock& b) {
        auto* r = reinterpret_cast<PA_WindowRect*>(b.param1);
        *r = PA_WindowRect{1, 2, 3, 4};
    });
    EXPECT_EQ(PA_GetAreaPortBounds(&draw.block).right, 4);
    // The host is told which area is meant by the stored reference, passed in the handle field.
    EXPECT_EQ(+host.Last(-715)->in.handle, &host);

    // A redraw request during the drawing event 6 is refused before any -714 call goes out; event
    // 1 below lets it through.
    PA_RedrawArea(&draw.block, 1, 5);
    EXPECT_EQ(PA_GetLastError(), 4005);
    EXPECT_EQ(host.CountOf(-714), 0u);
    Area click(1);
    click.reference = &host;
    PA_RedrawArea(&click.block, char(-1), 5);
    ASSERT_EQ(host.CountOf(-714), 1u);
    EXPECT_EQ(+host.Last(-714)->in.param1, -1) << "sign-extended";
    EXPECT_EQ(+host.Last(-714)->in.param2, 5);
    EXPECT_EQ(+host.Last(-714)->in.handle, &host);

    // The flag reports that there is a key, and the other fields fill the five outputs in turn.
    // The fourth output starts at 9 and is answered with 0, so the combined 101 also proves that
    // zeros are written.
    host.SetAnswer(-616, [](HostCallBlock& b) {
        b.flag1 = 1;
        b.param1 = 65;
        b.longint = 66;
        b.param2 = 1;
        b.param3 = 0;
        b.param4 = 1;
    });
    Area key(3);
    int16_t a = 0;
    int32_t bb = 0;
    char c = 0, d = 9, e = 0;
    EXPECT_EQ(PA_GetKey(&key.block, &a, &bb, &c, &d, &e), 1);
    EXPECT_EQ(+host.Last(-616)->in.handle, &key.event);
    EXPECT_EQ(a, 65);
    EXPECT_EQ(bb, 66);
    EXPECT_EQ(c * 100 + d * 10 + e, 101);
    // This answer has a key code but leaves the flag unset, so the flag alone must decide whether
    // the outputs are touched.
    host.SetAnswer(-616, [](HostCallBlock& b) { b.param1 = 65; });
    a = 0;
    EXPECT_EQ(PA_GetKey(&key.block, &a, &bb, &c, &d, &e), 0);
    EXPECT_EQ(a, 0) << "nothing written without a key";
    Area wrong(4);
    host.ClearCalls();
    EXPECT_EQ(PA_GetKey(&wrong.block, &a, &bb, &c, &d, &e), 0);
    EXPECT_EQ(PA_GetLastError(), 4005);
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(HostTest, DragEvents)
{
    PA_DragAndDropInfo info{};
    // A dragged variable and a field number are set together to show that the variable flag takes
    // precedence when the kind is worked out.
    info.variableDragged = 1;
    info.field = 3;
    info.table = 2;
    info.context = &host;
    Area drop(80);
    drop.event.value = &info;
    const PA_DragAndDropInfo copy = PA_GetDragAndDropInfo(&drop.block);
    EXPECT_EQ(PA_GetDragAndDropKind(copy), 0) << "a variable even with a field number";
    int16_t t = 0, f = 0;
    PA_GetDragAndDropTableField(copy, &t, &f);
    EXPECT_EQ(t * 10 + f, 23);
    EXPECT_EQ(PA_GetDragAndDropContext(&drop.block), &host);
    PA_AllowDrop(&drop.block, 1);
    EXPECT_EQ(drop.Reply(), 20299);
    PA_AllowDrop(&drop.block, 0);
    // The second answer replaces the first in the same reply word.
    EXPECT_EQ(drop.Reply(), 20047);

    Area outside(81);
    outside.event.value = &info;
    const PA_DragAndDropInfo none = PA_GetDragAndDropInfo(&outside.block);
    EXPECT_EQ(PA_GetLastError(), 4005);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&none);
    // Checking every byte shows that a refused call returns an entirely zeroed record, not just a
    // few cleared fields.
    for (size_t i = 0; i < sizeof none; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;

    PA_DragAndDropInfo kinds{};
    // The kind follows from what is filled in: nothing gives -1, a table alone 1, a table with a
    // field 2.
    EXPECT_EQ(PA_GetDragAndDropKind(kinds), -1);
    kinds.table = 1;
    EXPECT_EQ(PA_GetDragAndDropKind(kinds), 1);
    kinds.field = 1;
    EXPECT_EQ(PA_GetDragAndDropKind(kinds), 2);

    void* dragged = &host;
    Area over(81);
    // For event 81 the value is the address of a pointer, so PA_GetDragPositions has to
    // dereference it once more to reach &host.
    over.event.value = &dragged;
    over.event.tail.words.word14 = 4;
    over.event.tail.words.word16 = 8;
    void* out = nullptr;
    int16_t a = 0, b = 0;
    PA_GetDragPositions(&over.block, &out, &a, &b);
    EXPECT_EQ(out, &host);
    EXPECT_EQ(a * 10 + b, 84);
    PA_CustomizeDragOver(&over.block);
    EXPECT_EQ(over.Reply(), 1);
    Area wrong(80);
    out = &host;
    // Outputs start non-zero so that the refusal is seen to clear all three.
    a = b = 1;
    PA_GetDragPositions(&wrong.block, &out, &a, &b);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(a + b, 0);
    Area end(85);
    end.event.value = &info;
    // On event 80 the context is read from the record's context member; on event 85 the value is
    // itself the context and is not dereferenced.
    EXPECT_EQ(PA_GetDragAndDropContext(&end.block), &info) << "the event value itself";
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(HostTest, DragAndPasteboardCalls)
{
    // The host fills the caller's variable through the handle field and returns the index in
    // param1.
    host.SetAnswer(-635, [](HostCallBlock& b) {
        static_cast<PA_Variable*>(b.handle)->kind = 9;
        b.param1 = 4;
    });
    PA_DragAndDropInfo info{};
    int32_t index = -1;
    EXPECT_EQ(+PA_GetDragAndDropVariable(info, &index).kind, 9);
    EXPECT_EQ(index, 4);
    EXPECT_NE(+host.Last(-635)->in.pointer1, nullptr);

    PA_DragAndDrop(3, 4, 0, 0x55);
    const HostCallBlock& drag = host.Last(-180)->in;
    // The third argument arrives inverted: 0 is sent as -1 and 1 as 0.
    EXPECT_EQ(+drag.param2, -1);
    EXPECT_EQ(+drag.param3, 3);
    EXPECT_EQ(+drag.param4, 4);
    EXPECT_EQ(+drag.longint, 1024);
    PA_DragAndDrop(3, 4, 1, 0x55);
    EXPECT_EQ(+host.Last(-180)->in.param2, 0);

    // Echoes the input pointer as the result and reports error 3 for null, so one answer serves
    // both the found and the failed case.
    host.SetAnswer(-631, [](HostCallBlock& b) {
        b.pointer2 = b.pointer1;
        b.error = b.pointer1 ? 0 : 3;
    });
    EXPECT_EQ(PA_GetDragAndDropPasteboard(&host), &host);
    EXPECT_EQ(PA_GetDragAndDropPasteboard(nullptr), nullptr);

    // The low 32 bits of 0x100000001 are 1, so a comparison after cutting to 32 bits would wrongly
    // report the data as available.
    host.SetAnswer(-621,
                   [](HostCallBlock& b) { b.param2 = std::u16string(b.text1) == u"public.tiff" ? 1 : 0x100000001; });
    EXPECT_TRUE(PA_IsPasteboardDataAvailable(&host, u"public.tiff"));
    EXPECT_FALSE(PA_IsPasteboardDataAvailable(&host, u"other")) << "the whole 64-bit value is compared";
    host.SetAnswer(-623, [](HostCallBlock& b) { b.param2 = 321; });
    EXPECT_EQ(PA_GetPasteboardDataSize(&host, u"k"), 321);
    PA_Handle data = host.NewHandle("xy");
    host.SetAnswer(-622, [data](HostCallBlock& b) { b.handle = data; });
    EXPECT_EQ(PA_GetPasteboardData(&host, u"k"), data);
    EXPECT_EQ(+host.Last(-622)->in.pointer1, &host);

    host.SetAnswer(-624, [](HostCallBlock&) {});
    EXPECT_FALSE(PA_SetPasteboardData(&host, u"k", data, 2)) << "false on success";
    EXPECT_EQ(+host.Last(-624)->in.handle, data);
    EXPECT_EQ(+host.Last(-624)->in.param2, 2);
    host.SetAnswer(-624, [](HostCallBlock& b) { b.error = 5; });
    EXPECT_TRUE(PA_SetPasteboardData(&host, u"k", data, 2)) << "true when the host reports an error";
    // The handle still belongs to the test after both store calls, so it is released here.
    PA_DisposeHandle(data);
}

}  // namespace

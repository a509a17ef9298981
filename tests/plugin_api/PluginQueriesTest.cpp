// Application queries, structure and records, processes, windows: the block
// fields each call sets and reads.
#include <cstring>

#include "tests/plugin_api/PluginMainProbe.h"

using vemo::testhost::HostCall;

namespace {

TEST_F(HostTest, ApplicationFlags)
{
    // Each row gives a flag word and the answers expected from it. The argument of PA_IsCompiled
    // picks the bit: 1 asks for bit 23 and 0 for bit 27.
    const struct {
        int64_t flags;
        bool compiledAsked, compiledZero, client, server, mono, web, messages;
    } rows[] = {
        {0, false, false, false, false, true, false, false},
        {int64_t(1) << 23, true, false, false, false, true, false, false},
        {int64_t(1) << 27, false, true, false, false, true, false, false},
        {int64_t(1) << 26, false, false, true, false, false, false, false},
        {int64_t(1) << 25, false, false, false, true, false, false, false},
        {int64_t(1) << 24 | int64_t(1) << 28, false, false, false, false, true, true, true},
    };
    for (const auto& row : rows) {
        host.fFlags = row.flags;
        EXPECT_EQ(PA_IsCompiled(1), row.compiledAsked) << std::hex << row.flags;
        EXPECT_EQ(PA_IsCompiled(0), row.compiledZero) << std::hex << row.flags;
        EXPECT_EQ(PA_IsOstraClient(), row.client) << std::hex << row.flags;
        EXPECT_EQ(PA_IsOstraServer(), row.server) << std::hex << row.flags;
        EXPECT_EQ(PA_IsOstraMono(), row.mono) << std::hex << row.flags;
        EXPECT_EQ(PA_IsWebProcess(), row.web) << std::hex << row.flags;
        EXPECT_EQ(PA_GetMessagesStatus(), row.messages) << std::hex << row.flags;
    }
    // The lock is a separate setting of the test host and not a bit of the flag word.
    host.fDatabaseLocked = true;
    EXPECT_TRUE(PA_IsDatabaseLocked());
}

TEST_F(HostTest, NamesOfStructureAndData)
{
    // The name is longer than the 256 units of the buffer, which leaves room for 255 units and the
    // final zero.
    host.fStructureName = Letters(300);
    PA_Unichar name[256];
    PA_GetStructureName(name);
    EXPECT_EQ(std::u16string(name), Letters(255));
    EXPECT_EQ(+(host.Last(-56)->in.param3), 0);
    PA_GetDataName(name);
    EXPECT_EQ(std::u16string(name), u"Data");
    // The calls are cleared so that the count of 1 below belongs to the null destination alone.
    host.ClearCalls();
    host.SetAnswer(-56, [](HostCallBlock& b) { b.error = 4; });
    PA_GetStructureName(nullptr);
    EXPECT_EQ(host.CountOf(-56), 1u) << "a null destination still calls";
    EXPECT_EQ(PA_GetLastError(), 4);
}

TEST_F(HostTest, ThermometerRectangleIsShuffled)
{
    // Four different values make the swap visible: each pair is exchanged, so 1, 2, 3, 4 arrive as
    // 2, 1, 4, 3.
    PA_SetThermometerRect(PA_Rect{1, 2, 3, 4});
    const HostCallBlock& in = host.Last(-121)->in;
    EXPECT_EQ(+in.param1, 2);
    EXPECT_EQ(+in.param2, 1);
    EXPECT_EQ(+in.param3, 4);
    EXPECT_EQ(+in.param4, 3);
}

TEST_F(HostTest, ApplicationQueriesReadTheirFields)
{
    host.SetAnswer(-169, [](HostCallBlock& b) {
        // The value does not fit 16 bits; its low half is 7, which is what the caller gets.
        b.param1 = 0x10007;
        b.param2 = 8;
        // The third result travels in the handle slot and reaches the caller as the number 9.
        b.handle = reinterpret_cast<void*>(9);
        b.param4 = -2;
        b.text1[0] = u'P';
        b.text1[1] = 0;
    });
    int16_t a = 0, d = 0;
    int64_t bb = 0, c = 0;
    PA_Unichar name[256];
    PA_PackageInfo(5, &a, &bb, &c, &d, name);
    EXPECT_EQ(a, 7) << "int16 of param1";
    EXPECT_EQ(bb, 8);
    EXPECT_EQ(c, 9);
    EXPECT_EQ(d, -2);
    EXPECT_EQ(std::u16string(name), u"P");
    // Each destination may be null; the call must then return without writing to it.
    PA_PackageInfo(5, nullptr, nullptr, nullptr, nullptr, nullptr);

    // The kind has its top bit set, so sign extension would turn param1 negative, while the second
    // argument has to keep its sign.
    PA_Unistring folder = PA_GetOstrafolder(0x80000001u, -3);
    const HostCallBlock& in = host.Last(-427)->in;
    EXPECT_EQ(+in.param1, 0x80000001) << "the kind is zero-extended";
    EXPECT_EQ(+in.param2, -3);
    EXPECT_EQ(+in.param3, 0x474F5446);
    (void)folder;

    host.SetAnswer(-178, [](HostCallBlock& b) {
        // 0x101 is wider than a char, and the caller must see 1.
        b.param1 = 0x101;
        b.param2 = 30;
    });
    char shown = 0;
    int16_t height = 0;
    PA_GetToolBarInfo(&shown, &height);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(height, 30);
    // The answer is computed from the input, so 42 shows that 21 went in through param1 and that
    // the result is taken from param2.
    host.SetAnswer(-255, [](HostCallBlock& b) { b.param2 = b.param1 * 2; });
    EXPECT_EQ(PA_CheckFreeStack(21), 42);
}

TEST_F(HostTest, StructureCallsFollowTheModeAndRelations)
{
    // The real structure is asked through -717 with param4 0, the virtual one through -10 with
    // param4 911.
    PA_CountFields(1);
    EXPECT_EQ(host.CountOf(-717), 1u);
    EXPECT_EQ(+(host.Last(-717)->in.param4), 0);
    PA_UseVirtualStructure();
    PA_CountFields(1);
    EXPECT_EQ(host.CountOf(-10), 1u);
    EXPECT_EQ(+(host.Last(-10)->in.param4), 911);
    // The mode outlasts the call that sets it, so it is put back here, as the relations are at the
    // end.
    PA_UseRealStructure();

    PA_UseAutomaticRelations(1, 0);
    PA_GotoSelectedRecord(3, 1);
    const HostCallBlock& in = host.Last(-5)->in;
    EXPECT_EQ(+in.record, 0) << "record numbers of a selection are 0-based";
    EXPECT_EQ(+in.table, 3);
    // The two relation settings are not sent when they are made; they go along with a later call
    // as flag1 and flag2.
    EXPECT_EQ(+in.flag1, 1);
    EXPECT_EQ(+in.flag2, 0);
    PA_UseAutomaticRelations(0, 0);
}

TEST_F(HostTest, AFailedNameReadGivesTheEmptyName)
{
    // Old text in the buffer makes a difference between a name that was emptied and one that was
    // never touched.
    PA_Unichar name[256] = u"previous";
    // The answer carries a name together with its error, and the X must not get through.
    host.SetAnswer(-12, [](HostCallBlock& b) {
        b.error = 17;
        b.text1[0] = u'X';
        b.text1[1] = 0;
    });
    PA_GetFieldName(1, 2, name);
    EXPECT_EQ(name[0], 0);
    host.SetAnswer(-12, [](HostCallBlock& b) {
        b.text1[0] = u'F';
        b.text1[1] = 0;
    });
    PA_GetFieldName(1, 2, name);
    EXPECT_EQ(std::u16string(name), u"F");
}

TEST_F(HostTest, PointerProperties)
{
    int32_t kind = 0;
    // A null pointer is answered without the host, as kind 5, and the null destinations are passed
    // over.
    PA_GetPointerValueProperties(nullptr, &kind, nullptr, nullptr);
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(PA_GetLastError(), 0);
    EXPECT_TRUE(host.Calls().empty());

    PA_PointerRecord field{};
    field.field = 2;
    field.table = 1;
    // Field types are translated into value kinds: 25 becomes 9, 0 becomes 33 and 38 stays. Type 7
    // gives 5, the kind a null pointer gets too.
    for (auto [type, expected] : {std::pair{25, 9}, std::pair{0, 33}, std::pair{38, 38}, std::pair{7, 5}}) {
        // A structured binding cannot be captured by its plain name before C++20, so the lambda
        // takes a copy under the same name.
        host.SetAnswer(-12, [type = type](HostCallBlock& b) {
            b.param1 = type;
            b.param2 = 80;
        });
        int32_t length = 0;
        PA_GetPointerValueProperties(&field, &kind, &length, nullptr);
        EXPECT_EQ(kind, expected) << "field type " << type;
        EXPECT_EQ(length, 80);
    }
    EXPECT_EQ(PA_GetPointerKind(nullptr), -1);
    EXPECT_EQ(PA_GetPointerKind(&field), 2);
    // With field 0 the same record stands for the table, and the answer drops from 2 to 1. A
    // record of kind 1 gives 0, and null gives -1.
    field.field = 0;
    EXPECT_EQ(PA_GetPointerKind(&field), 1);
    PA_PointerRecord variable{};
    variable.kind = 1;
    EXPECT_EQ(PA_GetPointerKind(&variable), 0);
    // A variable is looked up through -662 rather than -12, and its type 21 is translated to 34.
    host.SetAnswer(-662, [](HostCallBlock& b) {
        b.param1 = 21;
        b.param2 = 4;
        b.param3 = 6;
    });
    int32_t a = 0, bb = 0;
    PA_GetPointerValueProperties(&variable, &kind, &a, &bb);
    EXPECT_EQ(kind, 34);
    // One sum checks both results: 4 and 6 give 46, whereas exchanged values would give 64.
    EXPECT_EQ(a * 10 + bb, 46);
    EXPECT_EQ(PA_GetPointerValueKind(&variable), 34);
}

TEST_F(HostTest, PrintSettingsCloseOnlyASessionTheyOpened)
{
    for (int64_t opened : {0, 1}) {
        host.ClearCalls();
        // An answer of 0 means that no session was open before, so -557 has to close the new one.
        // With 1 the session was there already and must stay open.
        host.SetAnswer(-558, [opened](HostCallBlock& b) { b.param1 = opened; });
        host.SetAnswer(-130, [](HostCallBlock& b) {
            b.param1 = 0x100;
            b.param2 = 0x200;
            b.error = 3;
        });
        EXPECT_EQ(PA_GetCarbonPrintSettings(), reinterpret_cast<void*>(0x100));
        EXPECT_EQ(host.CountOf(-557), opened == 0 ? 1u : 0u) << "opened " << opened;
        // The error of -130 has to outlast the closing call that may come after it.
        EXPECT_EQ(PA_GetLastError(), 3);
        EXPECT_EQ(PA_GetCarbonPageFormat(), reinterpret_cast<void*>(0x200));
    }
    EXPECT_EQ(PA_GetWindowsPRINTDLG(), nullptr);
    EXPECT_EQ(PA_GetLastError(), 0);
}

TEST_F(HostTest, ProcessCalls)
{
    PA_Unichar name[256] = u"untouched";
    int32_t state = 7, time = 8;
    // The answer fills in a name and a state despite its error. The caller's values must survive,
    // so the sum stays 7 + 8 = 15.
    host.SetAnswer(-94, [](HostCallBlock& b) {
        b.error = -1;
        b.text2[0] = u'Z';
        b.text2[1] = 0;
        b.param2 = 1;
    });
    PA_GetProcessInfo(99, name, &state, &time);
    EXPECT_EQ(std::u16string(name), u"untouched");
    EXPECT_EQ(state + time, 15);
    host.SetAnswer(-94, [](HostCallBlock& b) {
        b.text2[0] = u'Z';
        b.text2[1] = 0;
        b.param2 = 1;
        b.param3 = 2;
    });
    PA_GetProcessInfo(3, name, &state, &time);
    EXPECT_EQ(std::u16string(name), u"Z");
    // State comes from param2 and time from param3; exchanged they would give 21 instead of 12.
    EXPECT_EQ(state * 10 + time, 12);

    host.SetAnswer(-414, [](HostCallBlock& b) {
        b.error = 12;
        b.flag1 = 1;
    });
    EXPECT_TRUE(PA_IsProcessDying());
    // The flag of the answer is used, but its error 12 does not become the last error.
    EXPECT_EQ(PA_GetLastError(), 0);

    // The argument is reduced to a flag: 2 is sent as 1, and 0 stays 0.
    PA_GetFrontWindowProcess(2);
    EXPECT_EQ(+(host.Last(-90)->in.param2), 1);
    PA_GetFrontWindowProcess(0);
    EXPECT_EQ(+(host.Last(-90)->in.param2), 0);

    PA_NewProcess(nullptr, 4096, Letters(300).c_str());
    const HostCallBlock& in = host.Last(-158)->in;
    EXPECT_EQ(std::u16string(in.text2), Letters(255));
    EXPECT_EQ(+in.param1, 0x4D414348);
    EXPECT_EQ(+in.param3, 4096);
}

TEST_F(HostTest, RunInMainProcessHandsOverProcedureAndData)
{
    int ran = 0;
    // The answer plays the host's part and runs the procedure from pointer1 on the data from
    // pointer2, so the counter is 1 as soon as the call returns.
    host.SetAnswer(-663, [](HostCallBlock& b) { reinterpret_cast<PA_RunProcedure>(b.pointer1)(b.pointer2); });
    PA_RunInMainProcess([](void* data) { ++*static_cast<int*>(data); }, &ran);
    EXPECT_EQ(ran, 1);
}

TEST_F(HostTest, WindowCalls)
{
    // The leading <> is taken off the name and sent as param1 1 instead.
    PA_GotoArea(u"<>x");
    EXPECT_EQ(std::u16string(host.Last(-306)->in.text1), u"x");
    EXPECT_EQ(+(host.Last(-306)->in.param1), 1);
    PA_GotoArea(u"area");
    EXPECT_EQ(+(host.Last(-306)->in.param1), 0);

    // Seven switches are packed into one number, the first in the lowest bit: the first two give 1
    // + 2 = 3, the seventh alone 64.
    PA_UpdateEditMenu(0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(+(host.Last(-307)->in.param1), 0);
    PA_UpdateEditMenu(0, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(+(host.Last(-307)->in.param1), 64);
    PA_UpdateEditMenu(1, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(+(host.Last(-307)->in.param1), 3);

    PA_Unistring formula = host.NewUnistring(u"a+b");
    const PA_Unistring before = formula;
    // The host offers a new text but answers 0 in param1, so the caller's formula has to stay the
    // very same text.
    host.SetAnswer(-248, [&](HostCallBlock& b) {
        b.param1 = 0;
        b.unistring = host.NewUnistring(u"edited");
    });
    EXPECT_FALSE(PA_FormulaEditor(1, &formula));
    EXPECT_EQ(+formula.text, +before.text);
    host.SetAnswer(-248, [&](HostCallBlock& b) {
        b.param1 = 1;
        b.unistring = host.NewUnistring(u"edited");
    });
    EXPECT_TRUE(PA_FormulaEditor(1, &formula));
    EXPECT_EQ(vemo::testhost::TestHost::Text(formula), u"edited");

    // A window that arrives together with an error is not passed on.
    host.SetAnswer(-719, [](HostCallBlock& b) {
        b.param1 = 0x77;
        b.error = 1;
    });
    EXPECT_EQ(PA_GetMainWindowHWND(), nullptr);
    host.SetAnswer(-719, [](HostCallBlock& b) { b.param1 = 0x77; });
    EXPECT_EQ(PA_GetMainWindowHWND(), reinterpret_cast<void*>(0x77));

    PA_OpenPluginWindow(u"a", u"b", PA_WindowRect{1, 2, -1, 4});
    const HostCallBlock& open = host.Last(-67)->in;
    // The two texts change places: the first argument is sent in text2, the second in text1.
    EXPECT_EQ(std::u16string(open.text2), u"a");
    EXPECT_EQ(std::u16string(open.text1), u"b");
    // Two coordinates share one parameter, the first multiplied by 65536: 1 and 2 give 65538,
    // while -1 and 4 give -65532.
    EXPECT_EQ(+open.param1, 65536 + 2);
    EXPECT_EQ(+open.param2, int32_t(-65536 + 4)) << "computed as signed 32-bit values";

    // Adding 1 to the handle shows that the window goes in and the result comes back through the
    // same slot.
    host.SetAnswer(-161, [](HostCallBlock& b) { b.handle = static_cast<char*>(b.handle) + 1; });
    auto* window = reinterpret_cast<PA_WindowRef>(0x1000);
    EXPECT_EQ(PA_GetWindowPtr(window), reinterpret_cast<void*>(0x1001));
    EXPECT_EQ(PA_GetHWND(window), reinterpret_cast<void*>(0x1001));
}

TEST_F(HostTest, NewWindowKeepsTheFirstErrorForTheSecondCall)
{
    host.SetAnswer(-357, [](HostCallBlock& b) { b.error = 6; });
    int16_t seen = -1;
    host.SetAnswer(-379, [&](HostCallBlock& b) {
        // The error is read on entry, before the answer overwrites it, to show that the 6 from
        // -357 is still in the block.
        seen = b.error;
        b.handle = reinterpret_cast<void*>(0x55);
        b.error = 0;
    });
    // The window and the last error both come from the second call, so the failure of the first
    // neither stops the creation nor shows afterwards.
    EXPECT_EQ(PA_NewWindow(7, 1, 2, u"title", 3), reinterpret_cast<PA_WindowRef>(0x55));
    EXPECT_EQ(seen, 6);
    EXPECT_EQ(PA_GetLastError(), 0);
    EXPECT_EQ(+(host.Last(-357)->in.param1), 1);
    EXPECT_EQ(+(host.Last(-379)->in.param2), 2);
}

TEST_F(HostTest, PictureEditorMakesAHandleFromTheBytes)
{
    int64_t handleSeen = 0;
    host.SetAnswer(-402, [&](HostCallBlock& b) {
        handleSeen = reinterpret_cast<int64_t>(b.handle);
        b.param1 = 99;
    });
    EXPECT_EQ(PA_PictureEditor(u"t", "ab", 2), 99);
    // The bytes are read after the call has returned, so the handle must still exist then.
    EXPECT_EQ(host.HandleBytes(reinterpret_cast<PA_Handle>(handleSeen)), "ab");
    EXPECT_EQ(+(host.Last(-402)->in.param4), 0x50494354);
    PA_PictureEditor(u"t", nullptr, 0);
    EXPECT_EQ(handleSeen, 0);
    // The count stays at the 1 of the first call: without bytes no handle is made, and the host
    // gets null.
    EXPECT_EQ(host.CountOf(-424), 1u);
}

}  // namespace

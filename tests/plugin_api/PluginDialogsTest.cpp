// Alerts, host dialogs and their contents, picture conversion, and member
// methods of objects and collections.
#include <cstring>
#include <functional>
#include <limits>

#include "tests/plugin_api/PluginMainProbe.h"

namespace {

using vemo::testhost::Record;
using vemo::testhost::TestHost;

const PA_Dialog kDialog = reinterpret_cast<PA_Dialog>(intptr_t(0x44));

TEST_F(HostTest, AlertsAndRequests)
{
    const std::u16string text = Letters(300);
    PA_Alert(text.c_str(), 3);
    // Of the 300 units passed in, 255 arrive, followed by a terminator.
    EXPECT_EQ(std::u16string(host.Last(-249)->in.text1), Letters(255));
    // The unary plus makes a temporary copy, because the macro takes its arguments by const
    // reference and would otherwise bind to the field of the block itself. It also promotes 8-bit
    // flags to int, so that a failure prints them as numbers.
    EXPECT_EQ(+host.Last(-249)->in.param1, 3);
    PA_CharAlert("caf\xE9", 1);
    const HostCallBlock& alert = host.Last(-249)->in;
    // Index 3 follows "caf". The byte 0xE9 is -23 as a signed char, and widening it to 16 bits
    // gives 0xFFE9 where a zero-extended byte would give 0x00E9.
    EXPECT_EQ(+alert.text1[3], 0xFFE9) << "bytes are sign-extended";
    EXPECT_EQ(+alert.text1[4], 0);
    const std::string bytes(300, 'a');
    PA_CharAlert(bytes.c_str(), 1);
    // The byte variant has the same limit of 255 units as PA_Alert, counted after widening.
    EXPECT_EQ(std::u16string(host.Last(-249)->in.text1).size(), 255u);

    host.SetAnswer(-250, [](HostCallBlock& b) { b.param2 = 0x201; });
    // The answer 0x201 comes back as 1, so the bits above the low byte must not reach the caller.
    EXPECT_EQ(PA_Confirm(Letters(200).c_str(), 2), 1);
    // The limit here is 127 units, not the 255 of an alert.
    EXPECT_EQ(std::u16string(host.Last(-250)->in.text1), Letters(127));
    host.SetAnswer(-407, [](HostCallBlock& b) { b.flag1 = 1; });
    EXPECT_EQ(PA_Request(1, 2, 3, 4), 1);
    const HostCallBlock& request = host.Last(-407)->in;
    // Each parameter takes one decimal place, so 1, 2, 3, 4 in order make 1234, while swapping the
    // first two would make 2134.
    EXPECT_EQ(+request.param1 * 1000 + request.param2 * 100 + request.param3 * 10 + request.param4, 1234);
    PA_AboutDialog();
    EXPECT_EQ(host.CountOf(-220), 1u);
    PA_QueryDialog(3);
    PA_OrderByDialog(4);
    EXPECT_EQ(+host.Last(-14)->in.table, 3);
    EXPECT_EQ(+host.Last(-14)->in.lineCount, 0);
    EXPECT_EQ(+host.Last(-13)->in.table, 4);
}

TEST_F(HostTest, Dialogs)
{
    host.SetAnswer(-200, [](HostCallBlock& b) { b.param1 = 0x44; });
    EXPECT_EQ(PA_NewDialog(), kDialog);
    // The host writes through param2, so PA_OpenDialog has to put the address of writable 64-bit
    // storage there. The new dialog comes back separately, in param1.
    host.SetAnswer(-201, [](HostCallBlock& b) {
        *reinterpret_cast<int64_t*>(b.param2) = 5;
        b.param1 = 0x45;
    });
    EXPECT_EQ(PA_OpenDialog(7, u"form", u"title", 1), reinterpret_cast<PA_Dialog>(0x45));
    const HostCallBlock& open = host.Last(-201)->in;
    EXPECT_EQ(std::u16string(open.text1), u"form");
    EXPECT_EQ(std::u16string(open.text2), u"title");
    EXPECT_EQ(+open.param4, 7);
    // The address is the function's own choice, so the test can only ask that it is not null.
    EXPECT_NE(+open.param2, 0);
    EXPECT_EQ(+open.param3, 5);
    EXPECT_EQ(+open.longint, 0x35363536);
    EXPECT_EQ(+open.integer, 1);
    EXPECT_EQ(+open.flag1, 1);
    EXPECT_EQ(+open.flag2, 0);
    PA_CloseDialog(kDialog);
    EXPECT_EQ(+host.Last(-202)->in.param1, 0x44);

    // flag1 outranks flag2: with flag1 set the answer is 2 whatever flag2 holds, and flag2 decides
    // between 0 and 1 only when flag1 is clear.
    const struct {
        uint8_t flag1, flag2;
        char answer;
    } rows[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 2}};
    for (const auto& row : rows) {
        host.SetAnswer(-203, [row](HostCallBlock& b) {
            b.flag1 = row.flag1;
            b.flag2 = row.flag2;
            // This error must not show up in PA_GetLastError(), which is why it is set in every
            // row.
            b.error = 9;
            // Four units are copied: the three letters and the terminator.
            std::copy_n(u"var", 4, b.text2);
        });
        PA_GetLongintField(99, 99);  // leaves an error of its own
        // The value is read after a call that failed on its own, so the check below compares with
        // a real earlier error and would notice both a 9 and a reset to 0.
        const int32_t before = PA_GetLastError();
        PA_Unichar variable[256];
        EXPECT_EQ(PA_ModalDialog(kDialog, variable), row.answer) << +row.flag1 << +row.flag2;
        EXPECT_EQ(PA_GetLastError(), before) << "the last error as it was";
        EXPECT_EQ(std::u16string(variable), u"var");
        // The variable name is optional: with a null buffer it is not delivered, and the answer
        // stays the same.
        EXPECT_EQ(PA_ModalDialog(kDialog, nullptr), row.answer);
    }
    const HostCallBlock& modal = host.Last(-203)->in;
    EXPECT_EQ(+modal.param1, 0x44);
    EXPECT_EQ(+modal.param3, 0x4D414348);
}

TEST_F(HostTest, PictureConversion)
{
    // One set of checks serves three functions. The frees column says whether the function
    // disposes the data handle itself after the conversion or leaves it alive. The lambda in the
    // first row supplies the extra format argument, so that its signature matches the other two.
    const struct {
        const char* row;
        int64_t (*call)(const void*, int32_t);
        int64_t target;
        bool frees;
    } rows[] = {
        {"PA_ConvertPicture", [](const void* d, int32_t n) { return PA_ConvertPicture(d, n, 0x80000000u); }, 0x5154494D,
         false},
        {"PA_PictureToGIF", &PA_PictureToGIF, 0x47494620, true},
        {"PA_PictureToEMF", &PA_PictureToEMF, 0x454D4620, true},
    };
    for (const auto& row : rows) {
        // The answer stores the handle it was given here, which lets the test ask after the call
        // whether that handle is still alive.
        PA_Handle kept = nullptr;
        host.SetAnswer(-254, [&kept](HostCallBlock& b) {
            kept = static_cast<PA_Handle>(b.handle);
            b.param1 = 0x77;
        });
        host.ClearCalls();
        EXPECT_EQ(row.call("pict", 4), 0x77) << row.row;
        const HostCallBlock& in = host.Last(-254)->in;
        EXPECT_EQ(+in.param2, row.target) << row.row;
        // This is the block as it went in, so param1 is still 0 although the answer sets it to
        // 0x77.
        EXPECT_EQ(+in.param1, 0) << row.row;
        if (row.target == 0x5154494D) {
            // Sign extension would have filled the upper half of the 64-bit field, giving
            // 0xFFFFFFFF80000000.
            EXPECT_EQ(+in.param3, 0x80000000) << "the format zero-extended";
        }
        // A handle left alive is disposed by the test right after this check, so that it does not
        // leak into the next step.
        EXPECT_EQ(host.IsHandle(kept), !row.frees) << row.row;
        if (host.IsHandle(kept))
            PA_DisposeHandle(kept);
        // The caller's bytes are copied into exactly one handle per conversion.
        EXPECT_EQ(host.CountOf(-424), 1u) << row.row;

        // A failed conversion stays a failure after the handle is freed.
        host.SetAnswer(-254, [&kept](HostCallBlock& b) {
            kept = static_cast<PA_Handle>(b.handle);
            b.error = 12;
        });
        // For the functions that free the handle, the disposal is a further operation after the
        // failed conversion, and its success must not replace the 12.
        row.call("pict", 4);
        EXPECT_EQ(PA_GetLastError(), 12) << row.row;
        if (host.IsHandle(kept))
            PA_DisposeHandle(kept);
        host.ClearCalls();
        // The conversion is still requested when there is no data, but with a null handle.
        row.call(nullptr, 0);
        EXPECT_EQ(host.CountOf(-424), 0u) << row.row << ": no data, no handle";
        EXPECT_EQ(+host.Last(-254)->in.handle, nullptr) << row.row;
    }
    // The hook is asked for each selector, and a non-zero return makes that call fail with the
    // returned error. Here just the copying of the data into a handle fails.
    host.SetFault([](int32_t selector, const HostCallBlock&) -> int16_t { return selector == -424 ? -108 : 0; });
    host.ClearCalls();
    EXPECT_EQ(PA_PictureToGIF("pict", 4), 0);
    EXPECT_EQ(PA_GetLastError(), -108) << "no copy of the data: no conversion";
    // The function has to stop at the failed copy. Going on with a null handle would look to the
    // host like the case without data above.
    EXPECT_EQ(host.CountOf(-254), 0u);
}

// One row per dialog function: the call, its selector and the block fields
// it must set. Every call on a variable also carries the name in text2.
struct DialRow {
    // The name goes into each failure message, since the rows share the same check lines.
    const char* row;
    // A std::function is used because several rows capture the local text, picture, handle or
    // rectangle, which a plain function pointer could not do.
    std::function<void()> call;
    int32_t selector;
    // It receives the block as it was sent and the row's name for the message.
    std::function<void(const HostCallBlock&, const char*)> check;
    // False for functions that take no variable name as input. The loop then leaves text2
    // unchecked.
    bool named = true;
};

TEST_F(HostTest, DialogFamilyBlocks)
{
    PA_Unistring text = host.NewUnistring(u"uni");
    // This and the handle below are made-up addresses, compared by value when they reach the block
    // and not followed by the test.
    PA_Picture picture = reinterpret_cast<PA_Picture>(intptr_t(0x99));
    PA_Handle handle = reinterpret_cast<PA_Handle>(intptr_t(0x98));
    PA_WindowRect rect{1, 2, 3, 4};
    // For rows where selector, dialog and name are all there is to check.
    const auto none = [](const HostCallBlock&, const char*) {};
    // Builds a checker for param2. The expected value is captured by copy, because the checker is
    // run long after this call has returned.
    const auto p2 = [](int64_t v) {
        return [v](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.param2, v) << row; };
    };
    // Day, month and year positions take one decimal place each: 1, 2, 3 in order make 123, and a
    // swapped pair makes another number.
    const auto date = [](const HostCallBlock& in, const char* row) {
        EXPECT_EQ(+in.date[0] * 100 + in.date[1] * 10 + in.date[2], 123) << row;
    };
    // The expected text is captured by copy, since the parameter is gone when the checker runs.
    const auto textIn = [](std::u16string want) {
        return [want](const HostCallBlock& in, const char* row) { EXPECT_EQ(std::u16string(in.text1), want) << row; };
    };
    // The pointers are compared, not the characters: the block has to carry the caller's own
    // unistring buffer, not a copy of it.
    const auto unistring = [&text](const HostCallBlock& in, const char* row) {
        EXPECT_EQ(+in.unistring.text, +text.text) << row;
    };
    // Rows that share a selector differ in the fields they check. The arguments are chosen to be
    // distinct within a row where their order matters, so that two swapped fields show up.
    const DialRow rows[] = {
        {"SetEnable", [] { PA_DialOstraSetEnable(kDialog, u"v", 1); }, -204,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.flag1, 1) << row; }},
        {"GetVariable", [] { PA_DialOstraGetVariable(kDialog, u"v"); }, -205,
         [](const HostCallBlock& in, const char* row) { EXPECT_NE(+in.handle, nullptr) << row; }},
        {"SetVariable", [] { PA_DialOstraSetVariable(kDialog, u"v"); }, -206, none},
        {"GetLong", [] { PA_DialOstraGetLong(kDialog, u"v"); }, -207, none},
        {"SetLong", [] { PA_DialOstraSetLong(kDialog, u"v", 5); }, -208,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.longint, 5) << row; }},
        {"GetReal", [] { PA_DialOstraGetReal(kDialog, u"v"); }, -209, none},
        {"SetReal", [] { PA_DialOstraSetReal(kDialog, u"v", 1.5); }, -210,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.real, 1.5) << row; }},
        {"GetString", [] { PA_DialOstraGetString(kDialog, u"v", nullptr); }, -211, none},
        {"SetString", [] { PA_DialOstraSetString(kDialog, u"v", u"s"); }, -212, textIn(u"s")},
        {"GetText", [] { PA_DialOstraGetText(kDialog, u"v"); }, -309, none},
        {"SetText", [&] { PA_DialOstraSetText(kDialog, u"v", &text); }, -308, unistring},
        {"SetPicture", [&] { PA_DialOstraSetPicture(kDialog, u"v", picture); }, -213,
         [&](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.picture, picture) << row; }},
        {"SaveVariables", [] { PA_DialOstraSaveVariables(kDialog); }, -215, p2(0), false},
        {"RestoreVariables", [] { PA_DialOstraRestoreVariables(kDialog, 0x123456789); }, -216, p2(0x123456789), false},
        {"GetArrayReal", [] { PA_DialOstraGetArrayReal(kDialog, u"v", 3); }, -217, p2(3)},
        {"GetArrayString", [] { PA_DialOstraGetArrayString(kDialog, u"v", nullptr, 3); }, -218, p2(3)},
        {"GetArrayLong", [] { PA_DialOstraGetArrayLong(kDialog, u"v", 3); }, -219, p2(3)},
        {"SetAreaHandler", [] { PA_DialOstraSetAreaHandler(kDialog, u"v", 6, nullptr); }, -221,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.longint, 6) << row; }},
        {"GetVariableRect", [&] { PA_DialOstraGetVariableRect(kDialog, u"v", &rect); }, -222,
         [&](const HostCallBlock& in, const char* row) {
             // The getter hands on the caller's own rectangle, so its address can be compared. The
             // setter in the next row takes the rectangle by value, and there a non-null address
             // is all that can be expected.
             EXPECT_EQ(+in.param2, reinterpret_cast<int64_t>(&rect)) << row;
         }},
        {"SetVariableRect", [&] { PA_DialOstraSetVariableRect(kDialog, u"v", rect); }, -393,
         [](const HostCallBlock& in, const char* row) { EXPECT_NE(+in.param2, 0) << row; }},
        {"SetArrayTextFromResource", [] { PA_DialOstraSetArrayTextFromResource(kDialog, u"v", 9); }, -223,
         [](const HostCallBlock& in, const char* row) {
             EXPECT_EQ(+in.param2, 0x53545223) << row;
             // The resource number travels in param3, as param2 is taken by the constant checked
             // above.
             EXPECT_EQ(+in.param3, 9) << row;
         }},
        {"SetArrayTextFromTableList", [] { PA_DialOstraSetArrayTextFromTableList(kDialog, u"v"); }, -224, none},
        {"SetArrayTextFromFieldList", [] { PA_DialOstraSetArrayTextFromFieldList(kDialog, u"v", 7); }, -225,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.table, 7) << row; }},
        {"BeginUpdateVariables", [] { PA_DialOstraBeginUpdateVariables(kDialog); }, -226, none, false},
        {"EndUpdateVariables", [] { PA_DialOstraEndUpdateVariables(kDialog); }, -227, none, false},
        {"NewArrayString", [] { PA_DialOstraNewArrayString(kDialog, u"v"); }, -228, none},
        {"SetArrayString", [] { PA_DialOstraSetArrayString(kDialog, u"v", u"s", 2); }, -229,
         [](const HostCallBlock& in, const char* row) {
             // The element's text goes into text1 because text2 already holds the variable's name.
             // The index is in param2.
             EXPECT_EQ(std::u16string(in.text1), u"s") << row;
             EXPECT_EQ(+in.param2, 2) << row;
         }},
        {"SetDate", [] { PA_DialOstraSetDate(kDialog, u"v", 1, 2, 3); }, -230, date},
        {"GetDate", [] { PA_DialOstraGetDate(kDialog, u"v", nullptr, nullptr, nullptr); }, -231, none},
        {"ShowHideVariable", [] { PA_DialOstraShowHideVariable(kDialog, u"v", 1); }, -232, p2(1)},
        {"GotoPage", [] { PA_DialOstraGotoPage(kDialog, 4); }, -233, p2(4), false},
        {"GetCurrentPage", [] { PA_DialOstraGetCurrentPage(kDialog); }, -234, none, false},
        {"NewTableFieldHList", [] { PA_DialOstraNewTableFieldHList(kDialog, u"v", 2, 3, 1, 0, char(-1)); }, -235,
         [](const HostCallBlock& in, const char* row) {
             // Table 2 and field 3 make 23, so exchanged numbers would give 32.
             EXPECT_EQ(+in.table * 10 + in.field, 23) << row;
             // The two flags are passed as 1 and 0, which makes 10. Exchanged they would make 1.
             EXPECT_EQ(+in.flag1 * 10 + in.flag2, 10) << row;
             // The char argument -1 must arrive as -1 in the wide field. Zero extension would give
             // 255.
             EXPECT_EQ(+in.param3, -1) << row << ": sign-extended";
             EXPECT_EQ(+in.param2, 0) << row;
         }},
        {"DisposeHList", [] { PA_DialOstraDisposeHList(kDialog, u"v"); }, -236, none},
        {"GetDragInfo",
         [] { PA_DialOstraGetDragInfo(kDialog, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); }, -237,
         none, false},
        {"GetTableFieldHListCurrent", [] { PA_DialOstraGetTableFieldHListCurrent(kDialog, u"v", nullptr, nullptr); },
         -238, none},
        {"SetTableFieldHListCurrent", [] { PA_DialOstraSetTableFieldHListCurrent(kDialog, u"v", 2, 3); }, -263,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.table * 10 + in.field, 23) << row; }},
        {"NewArrayLong", [] { PA_DialOstraNewArrayLong(kDialog, u"v"); }, -239, none},
        {"SetArrayLong", [] { PA_DialOstraSetArrayLong(kDialog, u"v", 8, 2); }, -240,
         [](const HostCallBlock& in, const char* row) {
             // The value is in param3 and the index in param2, the reverse of the order in which
             // the function takes them.
             EXPECT_EQ(+in.param3, 8) << row;
             EXPECT_EQ(+in.param2, 2) << row;
         }},
        {"SetArrayTextFromTTR", [&] { PA_DialOstraSetArrayTextFromTTR(kDialog, u"v", &text); }, -241, unistring},
        {"GetArraySize", [] { PA_DialOstraGetArraySize(kDialog, u"v"); }, -242, none},
        {"DeleteArrayElements", [] { PA_DialOstraDeleteArrayElements(kDialog, u"v", 2, 3); }, -243,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.param2 * 10 + in.param3, 23) << row; }},
        {"RedrawExternalArea", [] { PA_DialOstraRedrawExternalArea(kDialog, u"v"); }, -244, none},
        {"NewArrayPicture", [] { PA_DialOstraNewArrayPicture(kDialog, u"v"); }, -245, none},
        {"SetArrayPicture", [&] { PA_DialOstraSetArrayPicture(kDialog, u"v", picture, 2); }, -246,
         [&](const HostCallBlock& in, const char* row) {
             // The picture has a field of its own, which leaves param2 for the index, as in the
             // other array setters.
             EXPECT_EQ(+in.picture, picture) << row;
             EXPECT_EQ(+in.param2, 2) << row;
         }},
        {"SetArrayPictureFromResources", [&] { PA_DialOstraSetArrayPictureFromResources(kDialog, u"v", handle, 5); },
         -247,
         [&](const HostCallBlock& in, const char* row) {
             EXPECT_EQ(+in.handle, handle) << row;
             EXPECT_EQ(+in.param2, 5) << row;
         }},
        {"SetEnterable", [] { PA_DialOstraSetEnterable(kDialog, u"v", 1); }, -251,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.flag1, 1) << row; }},
        {"SetMin", [] { PA_DialOstraSetMin(kDialog, u"v", 2.5); }, -252,
         [](const HostCallBlock& in, const char* row) {
             // SetMin and SetMinDate share selector -252, and param2 tells the host which fields
             // to read: 1 goes with real, 4 with the three date fields.
             EXPECT_EQ(+in.param2, 1) << row;
             EXPECT_EQ(+in.real, 2.5) << row;
         }},
        {"SetMinDate", [] { PA_DialOstraSetMinDate(kDialog, u"v", 1, 2, 3); }, -252,
         [&](const HostCallBlock& in, const char* row) {
             // Without the 4 the host could not tell that the limit is in the date fields and not
             // in real.
             EXPECT_EQ(+in.param2, 4) << row;
             date(in, row);
         }},
        {"SetMax", [] { PA_DialOstraSetMax(kDialog, u"v", 2.5); }, -253,
         [](const HostCallBlock& in, const char* row) {
             // Selector -253 follows the same scheme as -252: 1 marks a number and 4 a date.
             EXPECT_EQ(+in.param2, 1) << row;
             EXPECT_EQ(+in.real, 2.5) << row;
         }},
        {"SetMaxDate", [] { PA_DialOstraSetMaxDate(kDialog, u"v", 1, 2, 3); }, -253,
         [&](const HostCallBlock& in, const char* row) {
             // The date checker is reused here, so the order of the three fields is verified for
             // the maximum too.
             EXPECT_EQ(+in.param2, 4) << row;
             date(in, row);
         }},
        {"SetUserData", [] { PA_DialOstraSetUserData(kDialog, 0x1234567890); }, -258, p2(0x1234567890), false},
        {"GetUserData", [] { PA_DialOstraGetUserData(kDialog); }, -259, none, false},
        {"Set3StatesCheckBox", [] { PA_DialOstraSet3StatesCheckBox(kDialog, u"v", 2); }, -260, p2(2)},
        {"WindowFromDialOstra", [] { PA_DialOstraWindowFromDialOstra(kDialog); }, -262, none, false},
        {"NewArrayReal", [] { PA_DialOstraNewArrayReal(kDialog, u"v"); }, -327, none},
        {"SetArrayReal", [] { PA_DialOstraSetArrayReal(kDialog, u"v", 0.5, 2); }, -328,
         [](const HostCallBlock& in, const char* row) {
             // A real element travels in real, unlike the long element of -240, which travels in
             // param3.
             EXPECT_EQ(+in.real, 0.5) << row;
             EXPECT_EQ(+in.param2, 2) << row;
         }},
        {"SetEntryFilter", [] { PA_DialOstraSetEntryFilter(kDialog, u"v", u"&9"); }, -329, textIn(u"&9")},
        {"SetDisplayFormat", [] { PA_DialOstraSetDisplayFormat(kDialog, u"v", u"###"); }, -330, textIn(u"###")},
        {"NewArrayText", [] { PA_DialOstraNewArrayText(kDialog, u"v"); }, -331, none},
        {"SetArrayText", [&] { PA_DialOstraSetArrayText(kDialog, u"v", &text, 2); }, -332,
         [&](const HostCallBlock& in, const char* row) {
             // The shared checker covers the text, and the index is checked on top of it.
             unistring(in, row);
             EXPECT_EQ(+in.param2, 2) << row;
         }},
        {"GetArrayText", [] { PA_DialOstraGetArrayText(kDialog, u"v", 2); }, -333, p2(2)},
        {"DisposeEmptyDialog", [] { PA_DialOstraDisposeEmptyDialog(kDialog); }, -336, none, false},
        {"ShowHideObject", [] { PA_DialOstraShowHideObject(kDialog, u"v", 1); }, -337, p2(1)},
        {"SetTime", [] { PA_DialOstraSetTime(kDialog, u"v", 3600); }, -338,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.longint, 3600) << row; }},
        {"GetTime", [] { PA_DialOstraGetTime(kDialog, u"v"); }, -339, none},
        {"SetObjectTitle", [] { PA_DialOstraSetObjectTitle(kDialog, u"v", u"T"); }, -340, textIn(u"T")},
        {"UpdateObjectTitle", [] { PA_DialOstraUpdateObjectTitle(kDialog, u"v"); }, -341, none},
        {"AllowXResize", [] { PA_DialOstraAllowXResize(kDialog, 1); }, -394, p2(1), false},
        {"AllowYResize", [] { PA_DialOstraAllowYResize(kDialog, 0); }, -395, p2(0), false},
        {"GetWindowMinMaxInfo", [] { PA_DialOstraGetWindowMinMaxInfo(kDialog, nullptr, nullptr, nullptr, nullptr); },
         -396, none, false},
        {"SetWindowSize", [] { PA_DialOstraSetWindowSize(kDialog, 640, 480); }, -397,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.param2 * 1000 + in.param3, 640480) << row; },
         false},
        {"FindArrayLong", [] { PA_DialOstraFindArrayLong(kDialog, u"v", 7, 2); }, -398,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.longint * 10 + in.param2, 72) << row; }},
        {"FindArrayReal", [] { PA_DialOstraFindArrayReal(kDialog, u"v", 0.5, 2); }, -399,
         [](const HostCallBlock& in, const char* row) { EXPECT_EQ(+in.real, 0.5) << row; }},
        {"GetLastObject", [] { PA_DialOstraGetLastObject(kDialog, nullptr); }, -405, none, false},
        {"GotoVariable", [] { PA_DialOstraGotoVariable(kDialog, u"v"); }, -416, none},
    };
    for (const DialRow& row : rows) {
        // Clearing first makes the recorded calls those of this row alone, so a function that
        // makes a second host call fails the comparison below.
        host.ClearCalls();
        row.call();
        // An ASSERT is needed here: if the row made no call, reading Calls()[0] on the next line
        // would go past the end of an empty list.
        ASSERT_EQ(host.Selectors(), std::vector<int32_t>{row.selector}) << row.row;
        const HostCallBlock& in = host.Calls()[0].in;
        EXPECT_EQ(+in.param1, 0x44) << row.row << ": the dialog in param1";
        // Functions on the dialog alone have no name to pass, so text2 says nothing about them.
        if (row.named) {
            EXPECT_EQ(std::u16string(in.text2), u"v") << row.row;
        }
        row.check(in, row.row);
    }
    // Disposed after the loop because rows pass the address of this unistring, and disposing
    // clears it.
    PA_DisposeUnistring(&text);
}

TEST_F(HostTest, DialogFamilyAnswers)
{
    // In this test the host plants a value in one field and the function has to return it from
    // there. A function that read a neighbouring field would return something else.
    host.SetAnswer(-207, [](HostCallBlock& b) { b.longint = 41; });
    EXPECT_EQ(PA_DialOstraGetLong(kDialog, u"v"), 41);
    // An array element comes back in param3, whereas the single variable above comes back in
    // longint.
    host.SetAnswer(-219, [](HostCallBlock& b) { b.param3 = 42; });
    EXPECT_EQ(PA_DialOstraGetArrayLong(kDialog, u"v", 1), 42);
    host.SetAnswer(-217, [](HostCallBlock& b) { b.real = 4.5; });
    EXPECT_EQ(PA_DialOstraGetArrayReal(kDialog, u"v", 1), 4.5);
    host.SetAnswer(-218, [](HostCallBlock& b) { std::copy_n(u"elt", 4, b.text1); });
    PA_Unichar text[256];
    // The string is delivered into the caller's buffer, up to and including the terminator that
    // the answer copies as its fourth unit.
    PA_DialOstraGetArrayString(kDialog, u"v", text, 1);
    EXPECT_EQ(std::u16string(text), u"elt");
    host.SetAnswer(-231, [](HostCallBlock& b) {
        b.date[0] = 27;
        b.date[1] = 12;
        b.date[2] = 2026;
    });
    int16_t d1 = 0, d2 = 0, d3 = 0;
    PA_DialOstraGetDate(kDialog, u"v", &d1, &d2, &d3);
    // Day 27 and month 12 make 2712, which confirms the order of the first two outputs. The year
    // is too large for that scheme and is checked on its own.
    EXPECT_EQ(d1 * 100 + d2, 2712);
    EXPECT_EQ(d3, 2026);
    host.SetAnswer(-237, [](HostCallBlock& b) {
        std::copy_n(u"src", 4, b.text2);
        std::copy_n(u"dst", 4, b.text1);
        // Two 16-bit numbers share one parameter: 0x00050006 holds 5 in the upper half and 6 in
        // the lower half.
        b.param2 = 0x00050006;
        // The value is wider than 32 bits, so a function that cut it to an int would fail.
        b.param3 = 0x123456789;
        b.param4 = 0x00070008;
    });
    PA_Unichar a[256], e[256];
    int16_t b = 0, c = 0, f = 0, g = 0;
    int64_t d = 0;
    // The outputs pair up as source text, upper and lower half of param2, param3, then destination
    // text, upper and lower half of param4.
    PA_DialOstraGetDragInfo(kDialog, a, &b, &c, &d, e, &f, &g);
    // The source name comes from text2 and the destination name from text1, the opposite of their
    // numbering.
    EXPECT_EQ(std::u16string(a), u"src");
    EXPECT_EQ(std::u16string(e), u"dst");
    EXPECT_EQ(b * 10 + c, 56) << "the word at 2, then the word at 0";
    EXPECT_EQ(f * 10 + g, 78);
    EXPECT_EQ(d, 0x123456789);
    host.SetAnswer(-396, [](HostCallBlock& b) {
        b.param1 = 1;
        b.param2 = 2;
        b.param3 = 3;
        b.param4 = 4;
    });
    int32_t w[4] = {};
    PA_DialOstraGetWindowMinMaxInfo(kDialog, &w[0], &w[1], &w[2], &w[3]);
    // The four outputs take one decimal place each, so 1234 proves that param1 to param4 are
    // handed out in order.
    EXPECT_EQ(w[0] * 1000 + w[1] * 100 + w[2] * 10 + w[3], 1234);
    host.SetAnswer(-238, [](HostCallBlock& b) {
        b.table = 5;
        b.field = 6;
    });
    int16_t t = 0, fl = 0;
    PA_DialOstraGetTableFieldHListCurrent(kDialog, u"v", &t, &fl);
    EXPECT_EQ(t * 10 + fl, 56);
    // The answer is computed from the input: the window 0x43 in param2 becomes 0x44 in param1,
    // which is kDialog. This checks the input field and the output field in one step.
    host.SetAnswer(-261, [](HostCallBlock& b) { b.param1 = b.param2 + 1; });
    EXPECT_EQ(PA_DialOstraDialOstraFromWindow(reinterpret_cast<PA_WindowRef>(0x43)), kDialog);
    EXPECT_EQ(+host.Last(-261)->in.param1, 0) << "no dialog argument";

    // This function differs from the family above: the dialog goes into handle, and param1 stays
    // 0.
    PA_DialOstraCancelValidate(kDialog, 3);
    const HostCallBlock& cancel = host.Last(-425)->in;
    EXPECT_EQ(+cancel.handle, kDialog) << "the dialog in handle";
    EXPECT_EQ(+cancel.param1, 0);
    EXPECT_EQ(+cancel.param2, 3);

    host.ClearCalls();
    host.SetAnswer(-416, [](HostCallBlock& b) { b.error = 4; });
    // Adding 1 to the incoming error makes the answer depend on what the first call left in the
    // block.
    host.SetAnswer(-428, [](HostCallBlock& b) { b.error = int16_t(b.error + 1); });
    // One block serves two host calls. The first, -416, leaves error 4 in it, the second receives
    // that 4 and raises it to 5.
    PA_DialOstraHighlightText(kDialog, u"v", 2, 5);
    EXPECT_EQ(host.Selectors(), (std::vector<int32_t>{-416, -428}));
    const HostCallBlock& high = host.Last(-428)->in;
    EXPECT_EQ(+high.error, 4) << "the same block, nothing cleared";
    // Start 2 and end 5 make 25. They are checked on the second call, as is the name, which has to
    // survive the first one.
    EXPECT_EQ(+high.param2 * 10 + high.param3, 25);
    EXPECT_EQ(std::u16string(high.text2), u"v");
    // The last error is taken after the second call, so it is 5 and not the 4 of the first.
    EXPECT_EQ(PA_GetLastError(), 5);
}

TEST_F(HostTest, DialogFamilyFollowsTheNumberingMode)
{
    const struct {
        const char* row;
        // A plain function pointer suffices, as these rows capture nothing.
        void (*call)();
        int32_t selector;
    } rows[] = {
        {"SetArrayTextFromTableList", [] { PA_DialOstraSetArrayTextFromTableList(kDialog, u"v"); }, -224},
        {"SetArrayTextFromFieldList", [] { PA_DialOstraSetArrayTextFromFieldList(kDialog, u"v", 1); }, -225},
        {"NewTableFieldHList", [] { PA_DialOstraNewTableFieldHList(kDialog, u"v", 1, 1, 0, 0, 0); }, -235},
        {"GetTableFieldHListCurrent", [] { PA_DialOstraGetTableFieldHListCurrent(kDialog, u"v", nullptr, nullptr); },
         -238},
        {"SetTableFieldHListCurrent", [] { PA_DialOstraSetTableFieldHListCurrent(kDialog, u"v", 1, 1); }, -263},
    };
    // The real mode runs first because it is the state the test starts in. The switch is made once
    // and then holds for the whole second pass.
    for (bool virtualMode : {false, true}) {
        if (virtualMode)
            PA_UseVirtualStructure();
        for (const auto& row : rows) {
            row.call();
            // The mode is visible to the host through param4 alone in this check, so a function
            // that forgets to set it would send 0 in both passes.
            EXPECT_EQ(+host.Last(row.selector)->in.param4, virtualMode ? 911 : 0) << row.row;
        }
    }
    // The mode persists from call to call, so it is put back before the test ends. Otherwise a
    // later test could see 911 in param4.
    PA_UseRealStructure();
}

TEST_F(HostTest, MemberMethods)
{
    PA_CollectionRef list = host.NewCollection();
    // Kind 9 marks a record whose value is read from longint.
    PA_Variable params[2] = {Record(9), Record(9)};
    params[0].value.longint = 5;
    params[1].value.longint = 6;
    const PA_Variable pushed = PA_ExecuteCollectionMethod(list, u"push", params, 2);
    EXPECT_EQ(+pushed.kind, 9);
    // The result of push is the new length: two elements added to an empty collection give 2.
    EXPECT_EQ(+pushed.value.longint, 2);
    EXPECT_EQ(host.Length(list), 2u);
    // Elements count from zero, so index 1 is the second parameter.
    EXPECT_EQ(+host.PeekElement(list, 1).value.longint, 6);
    // One target, one name and two parameters make the 4 entries.
    EXPECT_EQ(+host.Last(-720)->in.param2, 4) << "target, name, then the parameters";
    // The array of addresses lives in a temporary handle, which has to be released once the method
    // has run.
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(host.LiveUnistrings(), 0u) << "the host took the name over";

    PA_ObjectRef o = host.NewObject();
    const PA_Variable keys = PA_ExecuteObjectMethod(o, u"keys", nullptr, 0);
    EXPECT_EQ(+keys.kind, 9);
    // Without parameters just the target and the name remain, which makes 2.
    EXPECT_EQ(+host.Last(-720)->in.param2, 2);
    const PA_Variable failed = PA_ExecuteObjectMethod(o, u"nothing", nullptr, 0);
    EXPECT_EQ(+failed.kind, 5) << "a failed method leaves kind 5";
    EXPECT_EQ(PA_GetLastError(), 1);

    // The entries are inspected inside the answer because the array exists only during the call:
    // its handle is released before the function returns.
    host.SetAnswer(-720, [](HostCallBlock& b) {
        // pointer1 leads to an array of record addresses, not to the records themselves, hence the
        // double pointer.
        auto* array = static_cast<PA_Variable**>(b.pointer1);
        // Entry 0 is the target, here of kind 38 for an object, and entry 1 is the method's name
        // as a record of kind 33.
        EXPECT_EQ(+array[0]->kind, 38);
        EXPECT_EQ(+array[1]->kind, 33);
        EXPECT_EQ(TestHost::Text(array[1]->value.text), u"m");
    });
    PA_ExecuteObjectMethod(o, u"m", nullptr, 0);

    // Selector -434 serves several handle operations, and param1 equal to 1 is the creation of
    // one. Only that operation fails, so the function cannot get its address array.
    host.SetFault([](int32_t selector, const HostCallBlock& b) -> int16_t {
        return selector == -434 && b.param1 == 1 ? -108 : 0;
    });
    host.ClearCalls();
    const PA_Variable cleared = PA_ExecuteCollectionMethod(list, u"push", params, 2);
    // The record is compared byte by byte, so that padding and unused parts of the value are
    // covered too.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&cleared);
    for (size_t i = 0; i < sizeof cleared; ++i)
        ASSERT_EQ(bytes[i], 0) << "no handle: an all-zero record, byte " << i;
    // The method must not run without its address array.
    EXPECT_EQ(host.CountOf(-720), 0u);
    EXPECT_EQ(PA_GetLastError(), -108);
    // The fault also returned -108, so it has to be off before the next checks, which expect the
    // same number from the function itself.
    host.SetFault(nullptr);

    // An address array beyond the host's 32-bit handle sizes is refused
    // before any call: no handle of a wrapped size, no method run.
    host.ClearCalls();
    // The target and the name add two addresses of 8 bytes each. With (1 << 28) - 1 parameters
    // that is 268435457 addresses or 2147483656 bytes, just above the 32-bit maximum of
    // 2147483647. With the largest count, adding the two already overflows a 32-bit integer.
    for (const int32_t count : {std::numeric_limits<int32_t>::max(), (1 << 28) - 1}) {
        // The params array holds just two records, so the refusal has to come before any of the
        // claimed ones is read.
        const PA_Variable refused = PA_ExecuteObjectMethod(o, u"keys", params, count);
        EXPECT_EQ(+refused.kind, 0) << count;
        EXPECT_EQ(PA_GetLastError(), -108) << count;
    }
    EXPECT_TRUE(host.Calls().empty());
    // The collection and the object belong to the test. The host releases them through a record
    // whose kind, 42 or 38, says which member of the value is in use.
    PA_Variable release = Record(42);
    release.value.collection = list;
    host.Release(release);
    PA_Variable releaseObject = Record(38);
    releaseObject.value.object = o;
    host.Release(releaseObject);
}

}  // namespace

/*
 * Wraps the host's dialog calls, one function for each operation. A wrapper starts from a zeroed
 * HostCallBlock with the dialog in param1 and, for a named variable or object, the name in text2;
 * it adds its inputs, makes the call and reads results from the same block. On does this for named
 * items and OnDialog for the dialog as a whole, and a few functions with another layout build the
 * block themselves. No state is kept here between calls, and which field carries a value differs
 * from call to call.
 */
#include "plugin_api/PluginDialOstra.h"

#include <cstring>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"

using pa_detail::Call;
using pa_detail::TextIn;
using pa_detail::TextOut;

namespace {

// Fields that a wrapper does not set reach the host as zero, which the calls below rely on for
// omitted inputs.
HostCallBlock Dialog(PA_Dialog dialog)
{
    HostCallBlock block{};
    block.param1 = reinterpret_cast<int64_t>(dialog);
    return block;
}

// The name uses text2 so that text1 stays free for a text value going in or coming out.
HostCallBlock Named(PA_Dialog dialog, const PA_Unichar* name)
{
    HostCallBlock block = Dialog(dialog);
    TextIn(block.text2, name);
    return block;
}

// One call on a dialog's variable: fill sets the other inputs.
template <typename Fill>
HostCallBlock On(int32_t selector, PA_Dialog dialog, const PA_Unichar* name, Fill fill)
{
    // fill runs after the dialog and name are set and before the call, so it may also replace
    // them. The block comes back by value, holding whatever the host wrote.
    HostCallBlock block = Named(dialog, name);
    fill(block);
    Call(selector, block);
    return block;
}

HostCallBlock On(int32_t selector, PA_Dialog dialog, const PA_Unichar* name)
{
    return On(selector, dialog, name, [](HostCallBlock&) {});
}

// Like On but without a name, so text2 stays zeroed on the way in.
template <typename Fill>
HostCallBlock OnDialog(int32_t selector, PA_Dialog dialog, Fill fill)
{
    HostCallBlock block = Dialog(dialog);
    fill(block);
    Call(selector, block);
    return block;
}

HostCallBlock OnDialog(int32_t selector, PA_Dialog dialog)
{
    return OnDialog(selector, dialog, [](HostCallBlock&) {});
}

// The three parts keep the caller's order, the same in which PA_DialOstraGetDate returns them.
void SetDate(HostCallBlock& b, int16_t d1, int16_t d2, int16_t d3)
{
    b.date[0] = d1;
    b.date[1] = d2;
    b.date[2] = d3;
}

// Reads 16 bits at a byte offset, 6 at most, as they lie in memory. On a little-endian machine the
// field 0x00050007 gives 7 at offset 0 and 5 at offset 2.
int16_t WordOf(int64_t field, size_t offset)
{
    int16_t word = 0;
    std::memcpy(&word, reinterpret_cast<const char*>(&field) + offset, sizeof word);
    return word;
}

// Goes in param2 of the set-min and set-max calls to say that the limit is in real; kDateRange
// says that it is in date.
constexpr int64_t kRealRange = 1;
constexpr int64_t kDateRange = 4;

}  // namespace

void PA_DialOstraSetEnable(PA_Dialog dialog, const PA_Unichar* name, char enabled)
{
    On(pa_selector::DialOstraSetEnable, dialog, name, [&](HostCallBlock& b) { b.flag1 = uint8_t(enabled); });
}

// The host fills v through the pointer in the block while the call runs. Zeroing it first gives a
// defined record if nothing is written.
PA_Variable PA_DialOstraGetVariable(PA_Dialog dialog, const PA_Unichar* name)
{
    PA_Variable v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    On(pa_selector::DialOstraGetVariable, dialog, name, [&](HostCallBlock& b) { b.handle = &v; });
    return v;
}

void PA_DialOstraSetVariable(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraSetVariable, dialog, name);
}

// The result is 0 when the host writes nothing, which looks the same as a stored 0.
int32_t PA_DialOstraGetLong(PA_Dialog dialog, const PA_Unichar* name)
{
    return On(pa_selector::DialOstraGetLong, dialog, name, [](HostCallBlock& b) { b.longint = 0; }).longint;
}

void PA_DialOstraSetLong(PA_Dialog dialog, const PA_Unichar* name, int32_t value)
{
    On(pa_selector::DialOstraSetLong, dialog, name, [&](HostCallBlock& b) { b.longint = value; });
}

double PA_DialOstraGetReal(PA_Dialog dialog, const PA_Unichar* name)
{
    return On(pa_selector::DialOstraGetReal, dialog, name, [](HostCallBlock& b) { b.real = 0; }).real;
}

void PA_DialOstraSetReal(PA_Dialog dialog, const PA_Unichar* name, double value)
{
    On(pa_selector::DialOstraSetReal, dialog, name, [&](HostCallBlock& b) { b.real = value; });
}

void PA_DialOstraGetString(PA_Dialog dialog, const PA_Unichar* name, PA_Unichar* text)
{
    // The block is a temporary that lives to the end of this statement, so text1 is still there
    // while TextOut copies it. No buffer size is passed: text must have room for the string.
    TextOut(On(pa_selector::DialOstraGetString, dialog, name, [](HostCallBlock& b) { b.flag3 = 0; }).text1, text);
}

void PA_DialOstraSetString(PA_Dialog dialog, const PA_Unichar* name, const PA_Unichar* text)
{
    // text1 is the new value, text2 the variable's name; swapping them would address another
    // variable.
    On(pa_selector::DialOstraSetString, dialog, name, [&](HostCallBlock& b) { TextIn(b.text1, text); });
}

PA_Unistring PA_DialOstraGetText(PA_Dialog dialog, const PA_Unichar* name)
{
    return On(pa_selector::DialOstraGetText, dialog, name, [](HostCallBlock& b) { b.flag3 = 0; }).unistring;
}

// A null text does not skip the call: the host then gets the zeroed unistring.
void PA_DialOstraSetText(PA_Dialog dialog, const PA_Unichar* name, PA_Unistring* text)
{
    On(pa_selector::DialOstraSetText, dialog, name, [&](HostCallBlock& b) {
        if (text)
            b.unistring = *text;
    });
}

void PA_DialOstraSetPicture(PA_Dialog dialog, const PA_Unichar* name, PA_Picture p)
{
    On(pa_selector::DialOstraSetPicture, dialog, name, [&](HostCallBlock& b) { b.picture = p; });
}

// The number returned is for PA_DialOstraRestoreVariables, which sends it back in the same field;
// it is 64-bit and must not be cut to 32.
int64_t PA_DialOstraSaveVariables(PA_Dialog dialog)
{
    return OnDialog(pa_selector::DialOstraSaveVariables, dialog, [](HostCallBlock& b) { b.param2 = 0; }).param2;
}

void PA_DialOstraRestoreVariables(PA_Dialog dialog, int64_t saved)
{
    OnDialog(pa_selector::DialOstraRestoreVariables, dialog, [&](HostCallBlock& b) { b.param2 = saved; });
}

// The index is passed on unchecked, here and in the other array calls of this file, so its range
// is for the host to judge.
double PA_DialOstraGetArrayReal(PA_Dialog dialog, const PA_Unichar* name, int32_t index)
{
    return On(pa_selector::DialOstraGetArrayReal, dialog, name, [&](HostCallBlock& b) { b.param2 = index; }).real;
}

void PA_DialOstraGetArrayString(PA_Dialog dialog, const PA_Unichar* name, PA_Unichar* text, int32_t index)
{
    TextOut(On(pa_selector::DialOstraGetArrayString, dialog, name, [&](HostCallBlock& b) { b.param2 = index; }).text1,
            text);
}

// The value comes back in param3 because param2 holds the index; PA_DialOstraSetArrayLong uses the
// same two fields.
int32_t PA_DialOstraGetArrayLong(PA_Dialog dialog, const PA_Unichar* name, int32_t index)
{
    return int32_t(
        On(pa_selector::DialOstraGetArrayLong, dialog, name, [&](HostCallBlock& b) { b.param2 = index; }).param3);
}

// The function pointer travels as a plain pointer in handle and a in longint, so neither collides
// with the dialog or the name.
void PA_DialOstraSetAreaHandler(PA_Dialog dialog, const PA_Unichar* name, int32_t a, PA_Procedure p)
{
    On(pa_selector::DialOstraSetAreaHandler, dialog, name, [&](HostCallBlock& b) {
        b.longint = a;
        b.handle = reinterpret_cast<void*>(p);
    });
}

// The address of r itself goes to the host, which writes the rectangle there directly. Nothing is
// copied back, and unlike the outputs of other getters r is not tested for null here.
void PA_DialOstraGetVariableRect(PA_Dialog dialog, const PA_Unichar* name, PA_WindowRect* r)
{
    On(pa_selector::DialOstraGetVariableRect, dialog, name,
       [&](HostCallBlock& b) { b.param2 = reinterpret_cast<int64_t>(r); });
}

// The host gets the address of a local copy, valid only until this function returns.
void PA_DialOstraSetVariableRect(PA_Dialog dialog, const PA_Unichar* name, PA_WindowRect r)
{
    PA_WindowRect copy = r;
    On(pa_selector::DialOstraSetVariableRect, dialog, name,
       [&](HostCallBlock& b) { b.param2 = reinterpret_cast<int64_t>(&copy); });
}

void PA_DialOstraSetArrayTextFromResource(PA_Dialog dialog, const PA_Unichar* name, int32_t id)
{
    // The source is named by a resource type in param2, the four characters STR# packed in a
    // number, and by the resource id in param3.
    On(pa_selector::DialOstraSetArrayTextFromResource, dialog, name, [&](HostCallBlock& b) {
        b.param2 = pa_detail::FourCC("STR#");
        b.param3 = id;
    });
}

// Sends no table: the list is the host's own. Calls that deal with tables and fields pass the
// structure mode in param4.
void PA_DialOstraSetArrayTextFromTableList(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraSetArrayTextFromTableList, dialog, name,
       [](HostCallBlock& b) { b.param4 = pa_detail::StructureMode(); });
}

void PA_DialOstraSetArrayTextFromFieldList(PA_Dialog dialog, const PA_Unichar* name, int16_t table)
{
    // Adds the table number to what the table list call sends.
    On(pa_selector::DialOstraSetArrayTextFromFieldList, dialog, name, [&](HostCallBlock& b) {
        b.table = table;
        b.param2 = 0;
        b.param4 = pa_detail::StructureMode();
    });
}

// Begin and end are two separate host calls; nothing here counts them or checks that they are
// paired.
void PA_DialOstraBeginUpdateVariables(PA_Dialog dialog)
{
    OnDialog(pa_selector::DialOstraBeginUpdateVariables, dialog);
}

void PA_DialOstraEndUpdateVariables(PA_Dialog dialog)
{
    OnDialog(pa_selector::DialOstraEndUpdateVariables, dialog);
}

void PA_DialOstraNewArrayString(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraNewArrayString, dialog, name);
}

void PA_DialOstraSetArrayString(PA_Dialog dialog, const PA_Unichar* name, const PA_Unichar* text, int32_t index)
{
    On(pa_selector::DialOstraSetArrayString, dialog, name, [&](HostCallBlock& b) {
        TextIn(b.text1, text);
        b.param2 = index;
    });
}

void PA_DialOstraSetDate(PA_Dialog dialog, const PA_Unichar* name, int16_t d1, int16_t d2, int16_t d3)
{
    On(pa_selector::DialOstraSetDate, dialog, name, [&](HostCallBlock& b) { SetDate(b, d1, d2, d3); });
}

// Each output may be null when the caller does not need that part.
void PA_DialOstraGetDate(PA_Dialog dialog, const PA_Unichar* name, int16_t* d1, int16_t* d2, int16_t* d3)
{
    const HostCallBlock block = On(pa_selector::DialOstraGetDate, dialog, name);
    if (d1)
        *d1 = block.date[0];
    if (d2)
        *d2 = block.date[1];
    if (d3)
        *d3 = block.date[2];
}

// The value goes as a whole number in param2, not as a flag byte as in PA_DialOstraSetEnable.
void PA_DialOstraShowHideVariable(PA_Dialog dialog, const PA_Unichar* name, int32_t show)
{
    On(pa_selector::DialOstraShowHideVariable, dialog, name, [&](HostCallBlock& b) { b.param2 = show; });
}

void PA_DialOstraGotoPage(PA_Dialog dialog, int32_t page)
{
    OnDialog(pa_selector::DialOstraGotoPage, dialog, [&](HostCallBlock& b) { b.param2 = page; });
}

// The page comes back in param2, the field that PA_DialOstraGotoPage uses to send it.
int32_t PA_DialOstraGetCurrentPage(PA_Dialog dialog)
{
    return int32_t(OnDialog(pa_selector::DialOstraGetCurrentPage, dialog).param2);
}

void PA_DialOstraNewTableFieldHList(PA_Dialog dialog, const PA_Unichar* name, int16_t table, int16_t field, char a,
                                    char b, char c)
{
    On(pa_selector::DialOstraNewTableFieldHList, dialog, name, [&](HostCallBlock& block) {
        block.table = table;
        block.field = field;
        block.flag1 = uint8_t(a);
        block.flag2 = uint8_t(b);
        // Sign-extended, while a and b go as unsigned bytes: a char with all bits set arrives as
        // -1 here but as 255 in flag1.
        block.param3 = static_cast<signed char>(c);
        block.param2 = 0;
        block.param4 = pa_detail::StructureMode();
    });
}

void PA_DialOstraDisposeHList(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraDisposeHList, dialog, name);
}

// Takes no name: both texts are results, including text2, which carries the name in other calls.
void PA_DialOstraGetDragInfo(PA_Dialog dialog, PA_Unichar* a, int16_t* b, int16_t* c, int64_t* d, PA_Unichar* e,
                             int16_t* f, int16_t* g)
{
    const HostCallBlock block = OnDialog(pa_selector::DialOstraGetDragInfo, dialog);
    TextOut(block.text2, a);
    // param2 packs two 16-bit numbers, b at offset 2 and c at offset 0; param4 holds f and g in
    // the same way. If param2 is 0x00020005 on a little-endian machine, b is 2 and c is 5.
    if (b)
        *b = WordOf(block.param2, 2);
    if (c)
        *c = WordOf(block.param2, 0);
    if (d)
        *d = block.param3;
    TextOut(block.text1, e);
    if (f)
        *f = WordOf(block.param4, 2);
    if (g)
        *g = WordOf(block.param4, 0);
}

// Returns the pair that PA_DialOstraSetTableFieldHListCurrent sends, in the same fields. Null
// outputs are skipped.
void PA_DialOstraGetTableFieldHListCurrent(PA_Dialog dialog, const PA_Unichar* name, int16_t* table, int16_t* field)
{
    const HostCallBlock block = On(pa_selector::DialOstraGetTableFieldHListCurrent, dialog, name,
                                   [](HostCallBlock& b) { b.param4 = pa_detail::StructureMode(); });
    if (table)
        *table = block.table;
    if (field)
        *field = block.field;
}

void PA_DialOstraSetTableFieldHListCurrent(PA_Dialog dialog, const PA_Unichar* name, int16_t table, int16_t field)
{
    On(pa_selector::DialOstraSetTableFieldHListCurrent, dialog, name, [&](HostCallBlock& b) {
        b.table = table;
        b.field = field;
        b.param4 = pa_detail::StructureMode();
    });
}

void PA_DialOstraNewArrayLong(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraNewArrayLong, dialog, name);
}

// Takes value before index, while the block has the index in param2 and the value in param3. Both
// are int32_t, so swapped arguments would compile.
void PA_DialOstraSetArrayLong(PA_Dialog dialog, const PA_Unichar* name, int32_t value, int32_t index)
{
    On(pa_selector::DialOstraSetArrayLong, dialog, name, [&](HostCallBlock& b) {
        b.param3 = value;
        b.param2 = index;
    });
}

// A null text sends a zeroed unistring, as in PA_DialOstraSetText.
void PA_DialOstraSetArrayTextFromTTR(PA_Dialog dialog, const PA_Unichar* name, PA_Unistring* text)
{
    On(pa_selector::DialOstraSetArrayTextFromTTR, dialog, name, [&](HostCallBlock& b) {
        if (text)
            b.unistring = *text;
        b.param2 = 0;
    });
}

int32_t PA_DialOstraGetArraySize(PA_Dialog dialog, const PA_Unichar* name)
{
    return int32_t(On(pa_selector::DialOstraGetArraySize, dialog, name).param2);
}

// Takes a first index and a number of elements, not a last index: first 4 and count 2 asks for
// elements 4 and 5.
void PA_DialOstraDeleteArrayElements(PA_Dialog dialog, const PA_Unichar* name, int32_t first, int32_t count)
{
    On(pa_selector::DialOstraDeleteArrayElements, dialog, name, [&](HostCallBlock& b) {
        b.param2 = first;
        b.param3 = count;
    });
}

void PA_DialOstraRedrawExternalArea(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraRedrawExternalArea, dialog, name);
}

void PA_DialOstraNewArrayPicture(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraNewArrayPicture, dialog, name);
}

void PA_DialOstraSetArrayPicture(PA_Dialog dialog, const PA_Unichar* name, PA_Picture p, int32_t index)
{
    On(pa_selector::DialOstraSetArrayPicture, dialog, name, [&](HostCallBlock& b) {
        b.picture = p;
        b.param2 = index;
    });
}

// The handle is passed as it is and is neither locked nor disposed here.
void PA_DialOstraSetArrayPictureFromResources(PA_Dialog dialog, const PA_Unichar* name, PA_Handle h, int32_t a)
{
    On(pa_selector::DialOstraSetArrayPictureFromResources, dialog, name, [&](HostCallBlock& b) {
        b.handle = h;
        b.param2 = a;
    });
}

void PA_DialOstraSetEnterable(PA_Dialog dialog, const PA_Unichar* name, char enterable)
{
    On(pa_selector::DialOstraSetEnterable, dialog, name, [&](HostCallBlock& b) { b.flag1 = uint8_t(enterable); });
}

// Shares its selector with PA_DialOstraSetMinDate; param2 tells the host which field to read. With
// the wrong mark it would take a zeroed field as the limit.
void PA_DialOstraSetMin(PA_Dialog dialog, const PA_Unichar* name, double value)
{
    On(pa_selector::DialOstraSetMin, dialog, name, [&](HostCallBlock& b) {
        b.param2 = kRealRange;
        b.real = value;
    });
}

void PA_DialOstraSetMinDate(PA_Dialog dialog, const PA_Unichar* name, int16_t d1, int16_t d2, int16_t d3)
{
    On(pa_selector::DialOstraSetMin, dialog, name, [&](HostCallBlock& b) {
        b.param2 = kDateRange;
        SetDate(b, d1, d2, d3);
    });
}

// Same layout as the minimum, under the selector for the maximum.
void PA_DialOstraSetMax(PA_Dialog dialog, const PA_Unichar* name, double value)
{
    On(pa_selector::DialOstraSetMax, dialog, name, [&](HostCallBlock& b) {
        b.param2 = kRealRange;
        b.real = value;
    });
}

// Marks the limit as a date, so the host looks at date and not at the zeroed real.
void PA_DialOstraSetMaxDate(PA_Dialog dialog, const PA_Unichar* name, int16_t d1, int16_t d2, int16_t d3)
{
    On(pa_selector::DialOstraSetMax, dialog, name, [&](HostCallBlock& b) {
        b.param2 = kDateRange;
        SetDate(b, d1, d2, d3);
    });
}

// All 64 bits are passed, so a pointer converted to a number fits.
void PA_DialOstraSetUserData(PA_Dialog dialog, int64_t data)
{
    OnDialog(pa_selector::DialOstraSetUserData, dialog, [&](HostCallBlock& b) { b.param2 = data; });
}

int64_t PA_DialOstraGetUserData(PA_Dialog dialog)
{
    return OnDialog(pa_selector::DialOstraGetUserData, dialog).param2;
}

void PA_DialOstraSet3StatesCheckBox(PA_Dialog dialog, const PA_Unichar* name, int32_t state)
{
    On(pa_selector::DialOstraSet3StatesCheckBox, dialog, name, [&](HostCallBlock& b) { b.param2 = state; });
}

// Runs the other way from the rest: the window goes in through param2 and the dialog comes out of
// param1, so the Dialog helper does not fit. The result is null if the host leaves param1
// untouched.
PA_Dialog PA_DialOstraDialOstraFromWindow(PA_WindowRef window)
{
    HostCallBlock block{};
    block.param2 = reinterpret_cast<int64_t>(window);
    Call(pa_selector::DialOstraDialOstraFromWindow, block);
    return reinterpret_cast<PA_Dialog>(block.param1);
}

// Null when the host leaves param2 at the zero it was sent.
PA_WindowRef PA_DialOstraWindowFromDialOstra(PA_Dialog dialog)
{
    return reinterpret_cast<PA_WindowRef>(OnDialog(pa_selector::DialOstraWindowFromDialOstra, dialog).param2);
}

void PA_DialOstraNewArrayReal(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraNewArrayReal, dialog, name);
}

void PA_DialOstraSetArrayReal(PA_Dialog dialog, const PA_Unichar* name, double value, int32_t index)
{
    On(pa_selector::DialOstraSetArrayReal, dialog, name, [&](HostCallBlock& b) {
        b.real = value;
        b.param2 = index;
    });
}

// The filter uses text1, as the display format does in the next function; only the selector tells
// the host which of them it is.
void PA_DialOstraSetEntryFilter(PA_Dialog dialog, const PA_Unichar* name, const PA_Unichar* filter)
{
    On(pa_selector::DialOstraSetEntryFilter, dialog, name, [&](HostCallBlock& b) { TextIn(b.text1, filter); });
}

void PA_DialOstraSetDisplayFormat(PA_Dialog dialog, const PA_Unichar* name, const PA_Unichar* format)
{
    On(pa_selector::DialOstraSetDisplayFormat, dialog, name, [&](HostCallBlock& b) { TextIn(b.text1, format); });
}

void PA_DialOstraNewArrayText(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraNewArrayText, dialog, name);
}

// A null text still makes the call, with a zeroed unistring for that index.
void PA_DialOstraSetArrayText(PA_Dialog dialog, const PA_Unichar* name, PA_Unistring* text, int32_t index)
{
    On(pa_selector::DialOstraSetArrayText, dialog, name, [&](HostCallBlock& b) {
        if (text)
            b.unistring = *text;
        b.param2 = index;
    });
}

// The unistring record is returned as the host wrote it in the block; its text is not copied here.
PA_Unistring PA_DialOstraGetArrayText(PA_Dialog dialog, const PA_Unichar* name, int32_t index)
{
    return On(pa_selector::DialOstraGetArrayText, dialog, name, [&](HostCallBlock& b) { b.param2 = index; }).unistring;
}

void PA_DialOstraDisposeEmptyDialog(PA_Dialog dialog)
{
    OnDialog(pa_selector::DialOstraDisposeEmptyDialog, dialog);
}

void PA_DialOstraShowHideObject(PA_Dialog dialog, const PA_Unichar* name, int32_t show)
{
    On(pa_selector::DialOstraShowHideObject, dialog, name, [&](HostCallBlock& b) { b.param2 = show; });
}

// Times travel in longint like the values of PA_DialOstraSetLong, but under their own selector.
void PA_DialOstraSetTime(PA_Dialog dialog, const PA_Unichar* name, int32_t time)
{
    On(pa_selector::DialOstraSetTime, dialog, name, [&](HostCallBlock& b) { b.longint = time; });
}

int32_t PA_DialOstraGetTime(PA_Dialog dialog, const PA_Unichar* name)
{
    return On(pa_selector::DialOstraGetTime, dialog, name).longint;
}

// The title is in text1 and the object's name in text2; flag1 is sent as 0.
void PA_DialOstraSetObjectTitle(PA_Dialog dialog, const PA_Unichar* name, const PA_Unichar* title)
{
    On(pa_selector::DialOstraSetObjectTitle, dialog, name, [&](HostCallBlock& b) {
        TextIn(b.text1, title);
        b.flag1 = 0;
    });
}

void PA_DialOstraUpdateObjectTitle(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraUpdateObjectTitle, dialog, name);
}

void PA_DialOstraAllowXResize(PA_Dialog dialog, int32_t allow)
{
    OnDialog(pa_selector::DialOstraAllowXResize, dialog, [&](HostCallBlock& b) { b.param2 = allow; });
}

void PA_DialOstraAllowYResize(PA_Dialog dialog, int32_t allow)
{
    OnDialog(pa_selector::DialOstraAllowYResize, dialog, [&](HostCallBlock& b) { b.param2 = allow; });
}

// param1 carries the dialog in and the first number out, so a is a real result only once the host
// has overwritten it. The four numbers are cut to 32 bits, and null outputs are skipped.
void PA_DialOstraGetWindowMinMaxInfo(PA_Dialog dialog, int32_t* a, int32_t* b, int32_t* c, int32_t* d)
{
    const HostCallBlock block = OnDialog(pa_selector::DialOstraGetWindowMinMaxInfo, dialog);
    if (a)
        *a = int32_t(block.param1);
    if (b)
        *b = int32_t(block.param2);
    if (c)
        *c = int32_t(block.param3);
    if (d)
        *d = int32_t(block.param4);
}

void PA_DialOstraSetWindowSize(PA_Dialog dialog, int32_t width, int32_t height)
{
    OnDialog(pa_selector::DialOstraSetWindowSize, dialog, [&](HostCallBlock& b) {
        b.param2 = width;
        b.param3 = height;
    });
}

// param2 carries the start index in and the index found out. The value sought is in longint, not
// in param3 as when an array element is set.
int32_t PA_DialOstraFindArrayLong(PA_Dialog dialog, const PA_Unichar* name, int32_t value, int32_t start)
{
    return int32_t(On(pa_selector::DialOstraFindArrayLong, dialog, name, [&](HostCallBlock& b) {
                       b.longint = value;
                       b.param2 = start;
                   }).param2);
}

// Same use of param2 as the search for a long, with the value in real.
int32_t PA_DialOstraFindArrayReal(PA_Dialog dialog, const PA_Unichar* name, double value, int32_t start)
{
    return int32_t(On(pa_selector::DialOstraFindArrayReal, dialog, name, [&](HostCallBlock& b) {
                       b.real = value;
                       b.param2 = start;
                   }).param2);
}

// Here the name is a result, read from text1; name needs room for it, since no size is passed.
void PA_DialOstraGetLastObject(PA_Dialog dialog, PA_Unichar* name)
{
    TextOut(OnDialog(pa_selector::DialOstraGetLastObject, dialog).text1, name);
}

void PA_DialOstraGotoVariable(PA_Dialog dialog, const PA_Unichar* name)
{
    On(pa_selector::DialOstraGotoVariable, dialog, name);
}

// This call takes the dialog in handle and leaves param1 zero, so it cannot go through OnDialog.
void PA_DialOstraCancelValidate(PA_Dialog dialog, int32_t a)
{
    HostCallBlock block{};
    block.handle = dialog;
    block.param2 = a;
    Call(pa_selector::DialOstraCancelValidate, block);
}

// Makes two host calls on one block: the first goes to the variable, the second highlights from
// start to end in it.
void PA_DialOstraHighlightText(PA_Dialog dialog, const PA_Unichar* name, int32_t start, int32_t end)
{
    HostCallBlock block = Named(dialog, name);
    // The range is set before the first call and not again after it, so the second call depends on
    // param2 and param3 coming through the first one unchanged.
    block.param2 = start;
    block.param3 = end;
    block.error = 0;
    Call(pa_selector::DialOstraGotoVariable, block);
    Call(pa_selector::DialOstraHighlightText, block, false);
}

/*
 * Shows the host's dialogs and converts pictures. A function fills a zeroed HostCallBlock, sends
 * it through pa_detail::Call and reads any answer from the same block. Call also records the
 * host's error for PA_GetLastError; PA_ModalDialog and the picture conversion adjust that record
 * afterwards. A dialog from PA_NewDialog or PA_OpenDialog is the handle that PA_ModalDialog and
 * PA_CloseDialog expect.
 */
#include "plugin_api/PluginDialogs.h"

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"
#include "plugin_api/PluginEntry.h"

using pa_detail::Call;
using pa_detail::FourCC;
using pa_detail::TextIn;

namespace {

// The conversion: the temporary handle holds the data, and the result is
// the host's param1. A failed conversion keeps its own error, whatever the
// freeing of the handle reports after it.
int64_t Convert(const void* data, int32_t length, int64_t target, int64_t format, bool freeHandle)
{
    PA_Handle h = nullptr;
    // Null data skips the handle, and the conversion is still requested with a null one.
    if (data) {
        h = pa_detail::HandleFromBytes(data, length);
        if (!h)
            return 0;
    }
    HostCallBlock block{};
    block.handle = h;
    block.param1 = 0;
    block.param2 = target;
    // A negative format means none, and param3 stays 0. A caller's uint32_t is widened first, so
    // 0xFFFFFFFF arrives as 4294967295 and is not taken for -1.
    if (format >= 0)
        block.param3 = format;
    Call(pa_selector::ConvertPicture, block);
    // Both answers are saved before the handle is freed, since freeing is a host call that
    // replaces the last error. After a successful conversion the error of the freeing stands.
    const int16_t code = block.error;
    const int64_t result = block.param1;
    if (freeHandle && block.handle) {
        pa_detail::DisposeHandle(static_cast<PA_Handle>(block.handle));
        if (code != 0)
            pa_detail::SetLastError(code);
    }
    return result;
}

void SortOrQueryDialog(int32_t selector, int16_t table)
{
    HostCallBlock block{};
    block.table = table;
    block.lineCount = 0;
    Call(selector, block);
}

}  // namespace

void PA_Alert(const PA_Unichar* text, int32_t a)
{
    HostCallBlock block{};
    TextIn(block.text1, text);
    block.param1 = a;
    Call(pa_selector::Alert, block);
}

void PA_CharAlert(const char* text, int32_t a)
{
    HostCallBlock block{};
    size_t n = 0;
    // The byte 0xE9 is -23 as a signed char and becomes the unit 0xFFE9. Stopping at 255 leaves a
    // place for the terminator.
    if (text)
        for (; n < 255 && text[n] != 0; ++n)
            block.text1[n] = PA_Unichar(int16_t(static_cast<signed char>(text[n])));
    block.text1[n] = 0;
    block.param1 = a;
    Call(pa_selector::Alert, block);
}

char PA_Confirm(const PA_Unichar* text, int32_t a)
{
    HostCallBlock block{};
    TextIn(block.text1, text, 127);
    block.param1 = a;
    Call(pa_selector::Confirm, block);
    // param1 carried the argument in; the answer is the low byte of param2.
    return char(block.param2 & 0xFF);
}

char PA_Request(int64_t a, int64_t b, int64_t c, int64_t d)
{
    HostCallBlock block{};
    block.param1 = a;
    block.param2 = b;
    block.param3 = c;
    block.param4 = d;
    Call(pa_selector::Request, block);
    return char(block.flag1);
}

void PA_AboutDialog()
{
    HostCallBlock block{};
    Call(pa_selector::AboutDialog, block);
}

void PA_QueryDialog(int16_t table)
{
    SortOrQueryDialog(pa_selector::Query, table);
}

void PA_OrderByDialog(int16_t table)
{
    SortOrQueryDialog(pa_selector::OrderBy, table);
}

PA_Dialog PA_NewDialog()
{
    HostCallBlock block{};
    Call(pa_selector::NewDialog, block);
    return reinterpret_cast<PA_Dialog>(block.param1);
}

PA_Dialog PA_OpenDialog(int64_t a, const PA_Unichar* b, const PA_Unichar* c, char d)
{
    // The host gets the address of this local, so it is valid only during the call.
    int64_t place = 0;
    HostCallBlock block{};
    TextIn(block.text1, b);
    TextIn(block.text2, c);
    block.param4 = a;
    // Call leaves param1 alone when there is no host, so the caller then gets a null dialog.
    block.param1 = 0;
    block.param2 = reinterpret_cast<int64_t>(&place);
    block.param3 = 5;
    block.longint = FourCC("5656");
    block.integer = 1;
    block.flag1 = uint8_t(d);
    block.flag2 = 0;
    Call(pa_selector::OpenDialog, block);
    return reinterpret_cast<PA_Dialog>(block.param1);
}

char PA_ModalDialog(PA_Dialog dialog, PA_Unichar* variable)
{
    const int32_t before = PA_GetLastError();
    HostCallBlock block{};
    block.param1 = reinterpret_cast<int64_t>(dialog);
    block.param2 = 0;
    block.param3 = FourCC("MACH");
    Call(pa_selector::ModalDialog, block, false);
    pa_detail::SetLastError(int16_t(before));
    // Up to 255 units and a terminator are written, so a non-null buffer needs 256.
    pa_detail::TextOut(block.text2, variable);
    // flag1 outranks flag2: with both set the answer is 2.
    if (block.flag1)
        return 2;
    return block.flag2 ? 1 : 0;
}

void PA_CloseDialog(PA_Dialog dialog)
{
    HostCallBlock block{};
    block.param1 = reinterpret_cast<int64_t>(dialog);
    Call(pa_selector::CloseDialog, block);
}

int64_t PA_ConvertPicture(const void* data, int32_t length, uint32_t format)
{
    return Convert(data, length, FourCC("QTIM"), int64_t(format), false);
}

int64_t PA_PictureToGIF(const void* data, int32_t length)
{
    return Convert(data, length, FourCC("GIF "), -1, true);
}

int64_t PA_PictureToEMF(const void* data, int32_t length)
{
    return Convert(data, length, FourCC("EMF "), -1, true);
}

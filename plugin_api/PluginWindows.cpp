/*
 * Turns plain function calls about windows, menus, the web server and editors into host callbacks.
 * A function starts a fresh HostCallBlock, fills the fields its selector works with, hands it to
 * Call, and reads any answer back out of the same block. Nothing is kept here between calls.
 * PA_NewWindow and PA_PictureEditor are the ones that can call the host twice on one block, so
 * there the order of calls and of field writes matters.
 */
#include "plugin_api/PluginWindows.h"

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"

using pa_detail::Call;

namespace {

// Starts from a value-initialised block, so a selector that looks at more than the handle does not
// meet leftover stack contents.
HostCallBlock WindowBlock(PA_WindowRef window)
{
    HostCallBlock block{};
    block.handle = window;
    return block;
}

void WindowCall(int32_t selector, PA_WindowRef window)
{
    HostCallBlock block = WindowBlock(window);
    Call(selector, block);
}

void WindowFlagCall(int32_t selector, PA_WindowRef window, char flag)
{
    HostCallBlock block = WindowBlock(window);
    // The cast keeps a negative char within one byte: a flag of -1 arrives as 255, still nonzero.
    block.flag1 = uint8_t(flag);
    Call(selector, block);
}

void Simple(int32_t selector)
{
    HostCallBlock block{};
    Call(selector, block);
}

// The handle field is used both ways: the window reference goes in and the native window is read
// from the same place.
void* NativeWindow(PA_WindowRef window)
{
    HostCallBlock block = WindowBlock(window);
    Call(pa_selector::NativeWindow, block);
    return block.handle;
}

}  // namespace

void PA_UpdateVariables()
{
    Simple(pa_selector::UpdateVariables);
}

void* PA_GetHWND(PA_WindowRef window)
{
    return NativeWindow(window);
}

void* PA_GetWindowPtr(PA_WindowRef window)
{
    return NativeWindow(window);
}

void* PA_GetMainWindowHWND()
{
    HostCallBlock block{};
    Call(pa_selector::GetMainWindowHWND, block);
    // The answer comes as an integer in param1, not in handle, and is turned into a pointer only
    // when the host reported no error.
    return block.error != 0 ? nullptr : reinterpret_cast<void*>(block.param1);
}

PA_WindowRef PA_OpenPluginWindow(const PA_Unichar* a, const PA_Unichar* b, PA_WindowRect r)
{
    HostCallBlock block{};
    // The texts cross over: the first argument fills text2 and the second fills text1.
    pa_detail::TextIn(block.text2, a);
    pa_detail::TextIn(block.text1, b);
    // Packs two int16 into one int32, top in the upper half: top 100 and left 50 give 6553600 + 50
    // = 6553650. Going through uint16_t and uint32_t keeps the shift of a negative top on unsigned
    // values.
    const auto first = int32_t(uint32_t(uint16_t(r.top)) << 16) + r.left;
    const auto second = int32_t(uint32_t(uint16_t(r.bottom)) << 16) + r.right;
    block.param1 = first;
    block.param2 = second;
    block.handle = nullptr;
    Call(pa_selector::OpenPluginWindow, block);
    return static_cast<PA_WindowRef>(block.handle);
}

void PA_ClosePluginWindow(PA_WindowRef window)
{
    WindowCall(pa_selector::ClosePluginWindow, window);
}

void PA_SetPluginWindowTitle(PA_WindowRef window, const PA_Unichar* title)
{
    HostCallBlock block = WindowBlock(window);
    pa_detail::TextIn(block.text1, title);
    Call(pa_selector::SetPluginWindowTitle, block);
}

void PA_SetPluginAreaClipMode(PA_WindowRef window, char mode)
{
    WindowFlagCall(pa_selector::SetPluginAreaClipMode, window, mode);
}

int16_t PA_GetCurrentPage()
{
    HostCallBlock block{};
    block.param1 = 0;
    Call(pa_selector::GetCurrentPage, block);
    return int16_t(block.param1);
}

// Two steps share one block: the style call takes a in param1, then the window call overwrites
// param1 to param4 and text1. Fields not overwritten still hold what the style call left there.
PA_WindowRef PA_NewWindow(int64_t v, int32_t a, int16_t b, const PA_Unichar* title, char c)
{
    HostCallBlock block{};
    block.param1 = a;
    Call(pa_selector::NewWindowStyle, block);
    // The host gets the address of this local rather than the value, so the local has to stay
    // alive until the second call returns.
    int64_t copy = v;
    block.param1 = reinterpret_cast<int64_t>(&copy);
    pa_detail::TextIn(block.text1, title);
    block.param2 = b;
    block.param3 = c;
    block.param4 = 0;
    // The second call starts from the error the first left in the block.
    Call(pa_selector::NewWindow, block, false);
    return static_cast<PA_WindowRef>(block.handle);
}

void PA_CloseWindow(PA_WindowRef window)
{
    WindowCall(pa_selector::CloseWindow, window);
}

void PA_SetWindowFocusable(PA_WindowRef window, char focusable)
{
    WindowFlagCall(pa_selector::SetWindowFocusable, window, focusable);
}

bool PA_IsWindowFocusable(PA_WindowRef window)
{
    HostCallBlock block = WindowBlock(window);
    // Cleared first, so a call that leaves flag1 alone reads as not focusable.
    block.flag1 = 0;
    Call(pa_selector::IsWindowFocusable, block);
    return block.flag1 != 0;
}

// Shares the WindowFocused selector with PA_IsWindowFocused. Here the handle goes in null and the
// answer is read from handle; there a window goes in and the answer is read from flag1.
PA_WindowRef PA_GetWindowFocused()
{
    HostCallBlock block{};
    block.handle = nullptr;
    Call(pa_selector::WindowFocused, block);
    return static_cast<PA_WindowRef>(block.handle);
}

void PA_SetWindowFocused(PA_WindowRef window)
{
    WindowCall(pa_selector::SetWindowFocused, window);
}

bool PA_IsWindowFocused(PA_WindowRef window)
{
    HostCallBlock block = WindowBlock(window);
    block.flag1 = 0;
    Call(pa_selector::WindowFocused, block);
    return block.flag1 != 0;
}

void PA_CreateTip(PA_Unistring* text, int32_t a, int32_t b, int32_t c, int64_t d)
{
    // The 64-bit argument travels by address in param1, which pushes a, b and c on to param2,
    // param3 and param4.
    int64_t copy = d;
    HostCallBlock block{};
    if (text)
        block.unistring = *text;
    block.param1 = reinterpret_cast<int64_t>(&copy);
    block.param2 = a;
    block.param3 = b;
    block.param4 = c;
    Call(pa_selector::CreateTip, block);
}

void PA_GotoArea(const PA_Unichar* name)
{
    HostCallBlock block{};
    // NameIn fills text1 and its result becomes the 1 or 0 in param1, so the host is told
    // separately whether the name was taken.
    block.param1 = pa_detail::NameIn(block.text1, name) ? 1 : 0;
    Call(pa_selector::GotoArea, block);
}

void PA_UpdateEditMenu(char c1, char c2, char c3, char c4, char c5, char c6, char c7)
{
    // The position in this array is the bit number, so the order must not change: c1 is bit 0 and
    // c7 is bit 6. With only c1 and c3 nonzero the mask is 1 + 4 = 5.
    const char flags[7] = {c1, c2, c3, c4, c5, c6, c7};
    int64_t mask = 0;
    for (int i = 0; i < 7; ++i)
        if (flags[i] != 0)
            mask |= int64_t(1) << i;
    HostCallBlock block{};
    block.param1 = mask;
    Call(pa_selector::UpdateEditMenu, block);
}

PA_Handle PA_GetCurrentTEHandle()
{
    HostCallBlock block{};
    block.handle = nullptr;
    Call(pa_selector::GetCurrentTEHandle, block);
    return static_cast<PA_Handle>(block.handle);
}

void PA_StartWebServer()
{
    Simple(pa_selector::StartWebServer);
}

void PA_StopWebServer()
{
    Simple(pa_selector::StopWebServer);
}

// The outputs are crossed: a receives param2 and b receives param1, unlike PA_GetWebContext.
// Either pointer may be null to skip that value.
void PA_GetWebServerInfo(int32_t* a, int32_t* b)
{
    HostCallBlock block{};
    Call(pa_selector::GetWebServerInfo, block);
    if (a)
        *a = int32_t(block.param2);
    if (b)
        *b = int32_t(block.param1);
}

void PA_SetWebTCPport(int32_t port)
{
    HostCallBlock block{};
    block.param1 = port;
    Call(pa_selector::SetWebTCPport, block);
}

void PA_GetWebContext(int32_t* a, int32_t* b, PA_Unichar* text)
{
    HostCallBlock block{};
    Call(pa_selector::GetWebContext, block);
    if (a)
        *a = int32_t(block.param1);
    if (b)
        *b = int32_t(block.param2);
    pa_detail::TextOut(block.text1, text);
}

int32_t PA_GetWebTimeOut()
{
    HostCallBlock block{};
    // Reading and setting share one selector. The read sends -1 in both fields and takes its
    // answer from param2, so an untouched param2 comes back as -1; PA_SetWebTimeOut puts its value
    // in param1 instead.
    block.param1 = -1;
    block.param2 = -1;
    Call(pa_selector::WebTimeOut, block);
    return int32_t(block.param2);
}

void PA_SetWebTimeOut(int32_t timeout)
{
    HostCallBlock block{};
    block.param1 = timeout;
    Call(pa_selector::WebTimeOut, block);
}

void PA_OpenURL(PA_Unistring* url)
{
    HostCallBlock block{};
    if (url)
        block.unistring = *url;
    Call(pa_selector::OpenURL, block);
}

void PA_InstallQuilletSpeller(PA_Procedure procedure)
{
    HostCallBlock block{};
    block.handle = reinterpret_cast<void*>(procedure);
    block.param1 = pa_detail::FourCC("MACH");
    Call(pa_selector::InstallQuilletSpeller, block);
}

PA_Procedure PA_GetQuilletSpellerProcPtr()
{
    HostCallBlock block{};
    block.handle = nullptr;
    block.param1 = pa_detail::FourCC("MACH");
    Call(pa_selector::GetQuilletSpellerProcPtr, block);
    return reinterpret_cast<PA_Procedure>(block.handle);
}

bool PA_FormulaEditor(int16_t table, PA_Unistring* formula)
{
    HostCallBlock block{};
    block.table = table;
    if (formula)
        block.unistring = *formula;
    block.param1 = 0;
    Call(pa_selector::FormulaEditor, block);
    // Only the low byte of param1 counts as the answer; 0x100 would read as not edited. The
    // caller's formula is replaced only after an edit, otherwise it keeps its text.
    const bool edited = (block.param1 & 0xFF) != 0;
    if (edited && formula)
        *formula = block.unistring;
    return edited;
}

int64_t PA_PictureEditor(const PA_Unichar* title, const void* data, int32_t length)
{
    HostCallBlock block{};
    PA_Handle h = nullptr;
    // Given bytes are first turned into a handle by the Transfer selector; with null data that
    // step is skipped and the editor is called with a null handle.
    if (data) {
        block.param1 = 5;
        block.param2 = 0;
        block.param3 = reinterpret_cast<int64_t>(data);
        block.param4 = length;
        block.handle = nullptr;
        Call(pa_selector::Transfer, block);
        h = static_cast<PA_Handle>(block.handle);
    }
    // The block may still hold the transfer's values, so the handle, param1 and param4 are set
    // again after it. Moving these lines above the transfer would let it overwrite them.
    block.handle = h;
    block.param1 = 0;
    pa_detail::TextIn(block.text1, title);
    block.param4 = pa_detail::FourCC("PICT");
    Call(pa_selector::PictureEditor, block);
    return block.param1;
}

void PA_MethodEditor(const PA_Unichar* name, int32_t line)
{
    HostCallBlock block{};
    pa_detail::TextIn(block.text1, name);
    block.param2 = line;
    block.flag1 = 1;
    block.param1 = 0;
    Call(pa_selector::MethodEditor, block);
}

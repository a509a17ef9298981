/*
 * Each query or setting here is one host call: a zeroed HostCallBlock gets its arguments,
 * pa_detail::Call runs the selector, and the results are read from the same block. The block is
 * thus both request and reply, and a field nobody sets goes out as zero. Nothing is cached, so
 * each query asks the host again. The functions do not report errors themselves; the code stays
 * behind as the thread's last error.
 */
#include "plugin_api/PluginApplication.h"

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"

using pa_detail::Call;

namespace {

// The application-information call with "FAST": flags and version only.
HostCallBlock Information()
{
    // The whole block is returned because the callers read different fields of it: param1 for most
    // flags, handle for the database lock.
    HostCallBlock block{};
    block.param3 = pa_detail::FourCC("FAST");
    Call(pa_selector::ApplicationInfo, block);
    return block;
}

bool Bit(int64_t value, int bit)
{
    // Bits count from 0 at the low end, so 0x6000000 has bits 25 and 26 set. The bit number must
    // lie between 0 and 63.
    return (uint64_t(value) >> bit) & 1;
}

PA_Unistring UnistringCall(int32_t selector)
{
    HostCallBlock block{};
    Call(selector, block);
    return block.unistring;
}

HostCallBlock NamesCall()
{
    HostCallBlock block{};
    // Information() puts "FAST" in this field; zero makes it the request whose text1 and text2
    // hold the names.
    block.param3 = 0;
    Call(pa_selector::ApplicationInfo, block);
    return block;
}

}  // namespace

bool PA_IsDatabaseLocked()
{
    // The handle field carries plain flag bits here and must not be followed as a pointer.
    return Bit(reinterpret_cast<int64_t>(Information().handle), 30);
}

bool PA_IsCompiled(char which)
{
    // Any nonzero argument selects bit 23, zero selects bit 27.
    return Bit(Information().param1, which != 0 ? 23 : 27);
}

bool PA_IsOstraClient()
{
    return Bit(Information().param1, 26);
}

bool PA_IsOstraServer()
{
    return Bit(Information().param1, 25);
}

bool PA_IsOstraMono()
{
    // Both bits are tested on the answer of one call; mono means neither client nor server.
    const int64_t flags = Information().param1;
    return !Bit(flags, 25) && !Bit(flags, 26);
}

bool PA_IsWebProcess()
{
    return Bit(Information().param1, 24);
}

bool PA_GetMessagesStatus()
{
    return Bit(Information().param1, 28);
}

void PA_SetMessagesStatus(int32_t status)
{
    HostCallBlock block{};
    block.param1 = status;
    Call(pa_selector::SetMessagesStatus, block);
}

void PA_SetThermometerRect(PA_Rect rect)
{
    HostCallBlock block{};
    // The members go out swapped within each pair: a rect of 10, 20, 30, 40 is sent as 20, 10, 40,
    // 30.
    block.param1 = rect.r1;
    block.param2 = rect.r0;
    block.param3 = rect.r3;
    block.param4 = rect.r2;
    Call(pa_selector::SetThermometerRect, block);
}

void PA_GetStructureName(PA_Unichar* name)
{
    const HostCallBlock block = NamesCall();
    pa_detail::TextOut(block.text1, name);
}

void PA_GetDataName(PA_Unichar* name)
{
    const HostCallBlock block = NamesCall();
    pa_detail::TextOut(block.text2, name);
}

PA_Unistring PA_GetApplicationFullPath()
{
    return UnistringCall(pa_selector::GetApplicationFullPath);
}

PA_Unistring PA_GetStructureFullPath()
{
    return UnistringCall(pa_selector::GetStructureFullPath);
}

PA_Unistring PA_GetOstraPreferencesFilePath()
{
    return UnistringCall(pa_selector::GetOstraPreferencesFilePath);
}

PA_Unistring PA_GetOstrafolder(uint32_t kind, int32_t option)
{
    HostCallBlock block{};
    // The kind is widened without a sign, so 0xFFFFFFFF arrives as 4294967295 and not as -1.
    block.param1 = int64_t(kind);
    block.param2 = option;
    block.param3 = pa_detail::FourCC("GOTF");
    Call(pa_selector::GetOstrafolder, block);
    return block.unistring;
}

int16_t PA_FindPackage(int32_t id)
{
    HostCallBlock block{};
    block.param1 = id;
    // The answer comes back in param2, not in param1 where the id went; it stays 0 if the host
    // writes nothing there.
    block.param2 = 0;
    Call(pa_selector::FindPackage, block);
    return int16_t(block.param2);
}

void PA_PackageInfo(int32_t package, int16_t* a, int64_t* b, int64_t* c, int16_t* d, PA_Unichar* name)
{
    HostCallBlock block{};
    block.param1 = package;
    Call(pa_selector::PackageInfo, block);
    // param1 held the package number on the way in and holds the first result now, so it can be
    // read only after the call.
    if (a)
        *a = int16_t(block.param1);
    if (b)
        *b = block.param2;
    // The third result is an integer that travels in the pointer-typed handle field.
    if (c)
        *c = reinterpret_cast<int64_t>(block.handle);
    if (d)
        *d = int16_t(block.param4);
    pa_detail::TextOut(block.text1, name);
}

void PA_QuitOstra()
{
    HostCallBlock block{};
    Call(pa_selector::QuitOstra, block);
}

int32_t PA_GetPlatformInterface()
{
    HostCallBlock block{};
    block.param1 = 0;
    Call(pa_selector::GetPlatformInterface, block);
    return int32_t(block.param1);
}

void PA_GetToolBarInfo(char* shown, int16_t* height)
{
    HostCallBlock block{};
    Call(pa_selector::GetToolBarInfo, block);
    // Only the low byte of param1 counts; higher bits are dropped.
    if (shown)
        *shown = char(block.param1 & 0xFF);
    if (height)
        *height = int16_t(block.param2);
}

void PA_ShowHideToolBar(char show)
{
    HostCallBlock block{};
    block.param1 = show;
    Call(pa_selector::ShowHideToolBar, block);
}

char PA_GetTipsEnabled()
{
    HostCallBlock block{};
    block.param1 = 0;
    Call(pa_selector::GetTipsEnabled, block);
    return char(block.param1 & 0xFF);
}

void PA_SetTipsEnabled(char enabled)
{
    HostCallBlock block{};
    block.param1 = enabled;
    Call(pa_selector::SetTipsEnabled, block);
}

int32_t PA_CheckFreeStack(int32_t size)
{
    HostCallBlock block{};
    block.param1 = size;
    block.param2 = 0;
    Call(pa_selector::CheckFreeStack, block);
    return int32_t(block.param2);
}

void PA_GetCenturyInfo(int32_t* a, int32_t* b)
{
    HostCallBlock block{};
    Call(pa_selector::GetCenturyInfo, block);
    if (a)
        *a = int32_t(block.param1);
    if (b)
        *b = int32_t(block.param2);
}

void* PA_GetOstraHInstance()
{
    HostCallBlock block{};
    Call(pa_selector::GetOstraHInstance, block);
    return reinterpret_cast<void*>(block.param1);
}

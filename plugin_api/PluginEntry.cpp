/*
 * Takes the host's calls into the plug-in and carries the plug-in's requests back. The entry point
 * stores the host's callback on a start selector, and pa_detail::Call then sends HostCallBlocks
 * through it; before that, each such request ends with kNoHost. Call leaves the block's error in a
 * variable of the calling thread, where PA_GetLastError finds it. Memory handles, unistrings and
 * comparisons are wrappers round such blocks, while the copying and length helpers work without
 * the host.
 */
#include "plugin_api/PluginEntry.h"

#include <cstring>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"

// Null until a start selector arrives, and shared by all threads, unlike the error code below.
PA_HostCallback gCallOstra = nullptr;

namespace {

// One per thread, so a host call on one thread does not replace the error another is about to
// read.
thread_local int16_t sErrorCode = 0;

constexpr int32_t kStartSelector = -1;
constexpr int32_t kStartSelectorNew = -200;
constexpr int32_t kInterfaceVersion = 0x1400;

}  // namespace

extern "C" void OstraPackex(int32_t selector, void* params, void* data, void* result)
{
    if ((selector == kStartSelector || selector == kStartSelectorNew) && params) {
        auto* record = static_cast<unsigned char*>(params);
        PA_HostCallback callback;
        // The record is raw bytes, so memcpy is used and no alignment is assumed. The callback is
        // read from offset 24; the version written at offset 20 fills bytes 20 to 23 and does not
        // touch it.
        std::memcpy(&callback, record + 24, sizeof callback);
        gCallOstra = callback;
        std::memcpy(record + 20, &kInterfaceVersion, sizeof kInterfaceVersion);
    }
    // The members are filled in the order params, result, data, not in the order of the arguments.
    // The block is a local, so PluginMain must not keep its address. The callback is already
    // stored, so PluginMain can call the host even while handling a start selector.
    PluginBlock block{params, result, data};
    PluginMain(selector, &block);
}

namespace pa_detail {

void SetLastError(int16_t code)
{
    sErrorCode = code;
}

void Call(int32_t selector, HostCallBlock& block, bool clearError)
{
    if (clearError)
        block.error = 0;
    // Without a host the block keeps what the caller put in, apart from the cleared error, so
    // results preset to 0 are read as 0 or null.
    if (!gCallOstra) {
        sErrorCode = kNoHost;
        return;
    }
    gCallOstra(selector, &block);
    // Success overwrites too: a later call that works sets the code back to 0, so an error has to
    // be read before the next host call.
    sErrorCode = block.error;
}

// The buffer needs maxUnits + 1 units, since the terminator comes on top: a limit of 127 needs
// 128. Null text gives an empty string.
void TextIn(PA_Unichar* buffer, const PA_Unichar* text, size_t maxUnits)
{
    size_t n = 0;
    if (text) {
        while (n < maxUnits && text[n] != 0) {
            buffer[n] = text[n];
            ++n;
        }
    }
    buffer[n] = 0;
}

void TextOut(const PA_Unichar* buffer, PA_Unichar* text)
{
    if (text)
        TextIn(text, buffer, 255);
}

// Copies a name and strips a leading "<>", answering whether it was there: "<>abc" leaves "abc"
// and gives true, "abc" stays and gives false.
bool NameIn(PA_Unichar* buffer, const PA_Unichar* name)
{
    TextIn(buffer, name);
    // For an empty name the first test already succeeds, so the unit after the terminator is not
    // read.
    if (buffer[0] != u'<' || buffer[1] != u'>')
        return false;
    size_t n = 0;
    // Shifting in place works from the front because each read is two units ahead of the write.
    while (n < 127 && buffer[n + 2] != 0) {
        buffer[n] = buffer[n + 2];
        ++n;
    }
    buffer[n] = 0;
    return true;
}

namespace {

// Starts a memory request. The operations used here are 1 new, 2 dispose, 3 set size, 4 get size,
// 5 lock, 6 unlock, 7 get state and 8 set state; a size or state travels in param2.
HostCallBlock MemoryBlock(int64_t operation, PA_Handle h)
{
    HostCallBlock block{};
    block.param1 = operation;
    block.handle = h;
    return block;
}

}  // namespace

PA_Handle NewHandle(int32_t size)
{
    HostCallBlock block = MemoryBlock(1, nullptr);
    block.param2 = size;
    Call(pa_selector::Memory, block);
    return static_cast<PA_Handle>(block.handle);
}

void DisposeHandle(PA_Handle h)
{
    HostCallBlock block = MemoryBlock(2, h);
    Call(pa_selector::Memory, block);
}

char* LockHandle(PA_Handle h)
{
    HostCallBlock block = MemoryBlock(5, h);
    Call(pa_selector::Memory, block);
    // The address of the locked bytes comes back in param3, and is null without a host.
    return reinterpret_cast<char*>(block.param3);
}

void UnlockHandle(PA_Handle h)
{
    HostCallBlock block = MemoryBlock(6, h);
    Call(pa_selector::Memory, block);
}

// The host makes the handle and copies the bytes in; whoever receives it has to see to its
// disposal.
PA_Handle HandleFromBytes(const void* data, int32_t length)
{
    HostCallBlock block{};
    block.param1 = 5;
    block.param2 = 0;
    block.param3 = reinterpret_cast<int64_t>(data);
    block.param4 = length;
    block.handle = nullptr;
    Call(pa_selector::Transfer, block);
    return static_cast<PA_Handle>(block.handle);
}

// No size is given for the destination, so it must have room for the whole handle. param4 goes in
// as 0 and comes back as the count.
int32_t CopyHandleBytes(PA_Handle h, void* destination)
{
    HostCallBlock block{};
    block.param1 = 4;
    block.param2 = 0;
    block.handle = h;
    block.param3 = reinterpret_cast<int64_t>(destination);
    block.param4 = 0;
    Call(pa_selector::Transfer, block);
    return int32_t(block.param4);
}

}  // namespace pa_detail

int32_t PA_GetLastError()
{
    return sErrorCode;
}

PA_Handle PA_NewHandle(int32_t size)
{
    return pa_detail::NewHandle(size);
}

void PA_DisposeHandle(PA_Handle h)
{
    // Null counts as success: the host is not called and the last error is cleared.
    if (!h) {
        sErrorCode = 0;
        return;
    }
    pa_detail::DisposeHandle(h);
}

bool PA_SetHandleSize(PA_Handle h, int32_t size)
{
    HostCallBlock block = pa_detail::MemoryBlock(3, h);
    block.param2 = size;
    pa_detail::Call(pa_selector::Memory, block);
    return block.error == 0;
}

int32_t PA_GetHandleSize(PA_Handle h)
{
    HostCallBlock block = pa_detail::MemoryBlock(4, h);
    block.param2 = 0;
    pa_detail::Call(pa_selector::Memory, block);
    return int32_t(block.param2);
}

char* PA_LockHandle(PA_Handle h)
{
    return pa_detail::LockHandle(h);
}

void PA_UnlockHandle(PA_Handle h)
{
    pa_detail::UnlockHandle(h);
}

char PA_GetHandleState(PA_Handle h)
{
    HostCallBlock block = pa_detail::MemoryBlock(7, h);
    pa_detail::Call(pa_selector::Memory, block);
    return char(block.param2 & 0xFF);
}

void PA_SetHandleState(PA_Handle h, int32_t state)
{
    HostCallBlock block = pa_detail::MemoryBlock(8, h);
    block.param2 = state;
    pa_detail::Call(pa_selector::Memory, block);
}

PA_Unistring PA_CreateUnistring(const PA_Unichar* text)
{
    HostCallBlock block{};
    block.handle = const_cast<PA_Unichar*>(text);
    pa_detail::Call(pa_selector::CreateUnistring, block);
    return block.unistring;
}

void PA_SetUnistring(PA_Unistring* u, const PA_Unichar* text)
{
    if (!u)
        return;
    HostCallBlock block{};
    // The structure travels by value inside the block, so it is copied back after the call for the
    // caller to see what the host changed.
    block.unistring = *u;
    block.handle = const_cast<PA_Unichar*>(text);
    pa_detail::Call(pa_selector::SetUnistring, block);
    *u = block.unistring;
}

void PA_DisposeUnistring(PA_Unistring* u)
{
    if (!u)
        return;
    HostCallBlock block{};
    block.unistring = *u;
    pa_detail::Call(pa_selector::DisposeUnistring, block);
    // Clearing the structure leaves null text and length 0, so later reads do not meet the old
    // pointer.
    std::memset(static_cast<void*>(u), 0, sizeof *u);
}

PA_Unichar* PA_GetUnistring(PA_Unistring* u)
{
    // This is the unistring's own pointer, not a copy, so it must not be used after the unistring
    // is disposed of or set anew.
    return u ? u->text : nullptr;
}

int32_t PA_GetUnistringLength(PA_Unistring* u)
{
    return u ? u->length : 0;
}

int64_t PA_GetUnicharsLength(const PA_Unichar* s)
{
    int64_t n = 0;
    if (s)
        while (s[n] != 0)
            ++n;
    return n;
}

void PA_CopyUnichars(const PA_Unichar* src, PA_Unichar* dst, uint32_t size)
{
    // A destination of fewer than two bytes has no room for even the
    // terminator: nothing is written.
    if (!dst || size < sizeof(PA_Unichar))
        return;
    // The size is in bytes: 10 gives room for 4 units and the terminator, and an odd 5 gives room
    // for 1. Sizes below 2 had to be turned away first, as the unsigned subtraction would wrap to
    // 4294967295.
    const uint32_t room = size / 2 - 1;
    uint32_t n = 0;
    if (src)
        while (n < room && src[n] != 0) {
            dst[n] = src[n];
            ++n;
        }
    dst[n] = 0;
}

void PA_MoveBlock(const void* src, void* dst, int32_t len)
{
    if (!src || !dst || len < 1)
        return;
    auto* from = static_cast<const unsigned char*>(src);
    auto* to = static_cast<unsigned char*>(dst);
    // When the destination starts inside the source, copying runs from the end. With a shift of 2
    // and a length of 4, a forward copy would overwrite bytes 2 and 3 before reading them.
    if (from < to && to < from + len) {
        for (int32_t i = len; i-- > 0;)
            to[i] = from[i];
    } else {
        for (int32_t i = 0; i < len; ++i)
            to[i] = from[i];
    }
}

signed char PA_CompareUniBuffers(const PA_Unichar* a, int32_t lenA, const PA_Unichar* b, int32_t lenB, char option1,
                                 char option2)
{
    HostCallBlock block{};
    block.param1 = reinterpret_cast<int64_t>(a);
    block.param2 = reinterpret_cast<int64_t>(b);
    block.param3 = lenA;
    block.param4 = lenB;
    // The options go in crosswise: the first into flag2, the second into flag1.
    block.flag2 = uint8_t(option1);
    block.flag1 = uint8_t(option2);
    pa_detail::Call(pa_selector::Compare, block);
    // The low byte is read as signed, so 0xFF means -1.
    return static_cast<signed char>(block.param1 & 0xFF);
}

signed char PA_CompareUnichars(const PA_Unichar* a, const PA_Unichar* b, char option1, char option2)
{
    return PA_CompareUniBuffers(a, int32_t(PA_GetUnicharsLength(a)), b, int32_t(PA_GetUnicharsLength(b)), option1,
                                option2);
}

signed char PA_CompareUnistrings(PA_Unistring* a, PA_Unistring* b, char option1, char option2)
{
    // Lengths come from the structures, so a zero unit inside a text does not end it as it does in
    // PA_CompareUnichars. A null unistring is passed as null text of length 0.
    return PA_CompareUniBuffers(a ? a->text : nullptr, a ? a->length : 0, b ? b->text : nullptr, b ? b->length : 0,
                                option1, option2);
}

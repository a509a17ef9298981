#pragma once
// The one path from every PA_* function to the host: fill a block, clear its
// error, call the host, keep the error as the thread's last error.
// Private to the layer.

#include <initializer_list>

#include "plugin_api/PluginTypes.h"

extern PA_HostCallback gCallOstra;

namespace pa_detail {

// Code of the last error when no host has started the plug-in yet.
constexpr int16_t kNoHost = -1;

constexpr int32_t FourCC(const char (&code)[5])
{
    return int32_t(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                   uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3])));
}

// Clears the block's error (unless told not to), calls the host and keeps
// its error code as the thread's last error.
void Call(int32_t selector, HostCallBlock& block, bool clearError = true);
void SetLastError(int16_t code);

// Copies a NUL-terminated text into a block buffer: at most maxUnits units,
// then a zero unit; a null text gives the empty text.
void TextIn(PA_Unichar* buffer, const PA_Unichar* text, size_t maxUnits = 255);
// Copies a block buffer out to a caller's buffer of 256 units, the same way;
// a null destination is skipped.
void TextOut(const PA_Unichar* buffer, PA_Unichar* text);
// Stores "name" into text1 with the "<>" rule: answers true, with the prefix
// removed and at most 127 units kept, when the name began with "<>".
bool NameIn(PA_Unichar* buffer, const PA_Unichar* name);

// Handle operations of the host memory service (selector -434).
PA_Handle NewHandle(int32_t size);
void DisposeHandle(PA_Handle h);
char* LockHandle(PA_Handle h);
void UnlockHandle(PA_Handle h);
// Selector -424 operation 5: a new handle holding a copy of the bytes.
PA_Handle HandleFromBytes(const void* data, int32_t length);
// Selector -424 operation 4: copies the handle's bytes out; the byte count.
int32_t CopyHandleBytes(PA_Handle h, void* destination);

// 911 in virtual-structure numbering mode, else 0: the param4 of the calls
// that number tables and fields.
int64_t StructureMode();

// The area call records (params of an area event): the pointer at index i,
// or null when the block has none.
void* AreaParam(PluginBlock* block, int index);
// The event record, or null.
PA_AreaEvent* AreaEvent(PluginBlock* block);
// The event record when its code is one of the codes; otherwise the last
// error becomes 4005 and the answer is null.
PA_AreaEvent* AcceptEvent(PluginBlock* block, std::initializer_list<int> codes);

// The data of a handle as the host keeps it, or null.
inline char* HandleData(PA_Handle h)
{
    return h ? *h : nullptr;
}

}  // namespace pa_detail

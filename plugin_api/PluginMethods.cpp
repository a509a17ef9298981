/*
 * Wraps the host's calls on named selections, sets, methods, tokens and localised strings. Plain
 * name calls go through NameCall. Token calls and calls by method number pack bytes into a handle,
 * call the host, free the handle the block then holds and restore the call's error. Functions that
 * answer a PA_Variable start from an undefined record, so the caller gets a defined value even if
 * the host writes nothing.
 */
#include "plugin_api/PluginMethods.h"

#include <algorithm>
#include <cstring>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"
#include "plugin_api/PluginEntry.h"

using pa_detail::Call;
using pa_detail::TextIn;

namespace {

// Goes into the block's record member when a method is created or modified.
constexpr int32_t kMethodRecord = pa_detail::FourCC("11.0");
constexpr int64_t kPlug = pa_detail::FourCC("PLUG");
// Sent in param2 to look a string up by numbers; PA_LocaliseString sends 0 there and a key in
// text1 instead.
constexpr int64_t kStrings = pa_detail::FourCC("STR#");
constexpr size_t kRecordSize = sizeof(PA_Variable);

// Serves the selectors that need a table and a name alone. Calls whose public function takes no
// table pass a constant: 0 for selections, 1 for sets.
void NameCall(int32_t selector, int16_t table, const PA_Unichar* name)
{
    HostCallBlock block{};
    block.table = table;
    TextIn(block.text1, name);
    Call(selector, block);
}

// Clears every byte before setting the kind, so no leftover stack contents reach the host or the
// caller.
PA_Variable Undefined()
{
    PA_Variable v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    v.kind = eVK_Undefined;
    return v;
}

// The main call of a token function keeps its error as the last error,
// whatever the handle operations after it report.
void KeepError(int16_t code)
{
    pa_detail::SetLastError(code);
}

// Disposing may change the last error, so callers save block.error before this and call KeepError
// after it.
void FreeIfAny(void* h)
{
    if (h)
        pa_detail::DisposeHandle(static_cast<PA_Handle>(h));
}

// Null tokens become a null handle, and the callers still make their host call with it.
PA_Handle TokenHandle(const void* tokens, int32_t length)
{
    return tokens ? pa_detail::HandleFromBytes(tokens, length) : nullptr;
}

}  // namespace

void PA_CopyNamedSelection(int16_t table, const PA_Unichar* name)
{
    HostCallBlock block{};
    block.table = table;
    TextIn(block.text1, name);
    // Copy and cut share one selector; this flag tells them apart, 1 to copy and 0 to cut.
    block.flag1 = 1;
    Call(pa_selector::CopyNamedSelection, block);
}

void PA_CutNamedSelection(int16_t table, const PA_Unichar* name)
{
    HostCallBlock block{};
    block.table = table;
    TextIn(block.text1, name);
    block.flag1 = 0;
    Call(pa_selector::CopyNamedSelection, block);
}

void PA_UseNamedSelection(const PA_Unichar* name)
{
    NameCall(pa_selector::UseNamedSelection, 0, name);
}

void PA_ClearNamedSelection(const PA_Unichar* name)
{
    NameCall(pa_selector::ClearNamedSelection, 0, name);
}

void PA_CreateEmptySet(int16_t table, const PA_Unichar* name)
{
    NameCall(pa_selector::CreateEmptySet, table, name);
}

void PA_CreateSet(int16_t table, const PA_Unichar* name)
{
    NameCall(pa_selector::CreateSet, table, name);
}

void PA_UseSet(const PA_Unichar* name)
{
    NameCall(pa_selector::UseSet, 1, name);
}

void PA_DeleteSet(const PA_Unichar* name)
{
    NameCall(pa_selector::DeleteSet, 1, name);
}

void PA_AddToSet(int16_t table, const PA_Unichar* name)
{
    NameCall(pa_selector::AddToSet, table, name);
}

void PA_CreateMethod(const PA_Unichar* name, uint32_t attributes, PA_Unistring* code, const PA_Unichar* folder)
{
    HostCallBlock block{};
    TextIn(block.text1, name);
    TextIn(block.text2, folder);
    if (code)
        block.unistring = *code;
    block.record = kMethodRecord;
    // Spreads the low six attribute bits over separate block members, each 0 or 1. The order is
    // not straight: bit 0 goes to param2 and bit 1 to param1. Attributes 0x21, bits 0 and 5, set
    // param2 and table to 1 and leave the other four at 0. For this selector field and table hold
    // flags, not numbers of a field or table.
    auto bit = [attributes](int n) { return (attributes >> n) & 1u; };
    block.param2 = bit(0);
    block.param1 = bit(1);
    block.param3 = bit(2);
    block.param4 = bit(3);
    block.field = int16_t(bit(4));
    block.table = int16_t(bit(5));
    Call(pa_selector::CreateMethod, block);
}

void PA_ModifyMethod(const PA_Unichar* name, PA_Unistring* code)
{
    HostCallBlock block{};
    TextIn(block.text1, name);
    if (code)
        block.unistring = *code;
    block.record = kMethodRecord;
    Call(pa_selector::ModifyMethod, block);
}

void PA_ExecuteMethod(PA_Unistring* code)
{
    HostCallBlock block{};
    if (code)
        block.unistring = *code;
    Call(pa_selector::ExecuteMethod, block);
}

PA_Variable PA_ExecuteFunction(PA_Unistring* code)
{
    PA_Variable result = Undefined();
    HostCallBlock block{};
    if (code)
        block.unistring = *code;
    // The host receives the address of the local result, so result must stay alive until Call
    // returns.
    block.param1 = reinterpret_cast<int64_t>(&result);
    Call(pa_selector::ExecuteFunction, block);
    return result;
}

int32_t PA_Tokenize(PA_Unistring* code, void* buffer)
{
    HostCallBlock block{};
    if (code)
        block.unistring = *code;
    block.param1 = 0;
    Call(pa_selector::Tokenize, block);
    const int16_t code82 = block.error;
    auto* h = reinterpret_cast<PA_Handle>(block.param1);
    int32_t length = 0;
    // Bytes are copied only after a successful call, but a handle that came back with an error is
    // still freed below.
    if (h && code82 == 0)
        length = pa_detail::CopyHandleBytes(h, buffer);
    FreeIfAny(h);
    KeepError(code82);
    return length;
}

PA_Unistring PA_Detokenize(const void* tokens, int32_t length)
{
    HostCallBlock block{};
    block.param1 = reinterpret_cast<int64_t>(TokenHandle(tokens, length));
    block.handle = nullptr;
    block.unistring.length = 0;
    // Clears eight bytes at a raw position in the block, so this line depends on the layout of
    // HostCallBlock and must follow any change to it.
    std::memset(reinterpret_cast<char*>(&block) + 0x418, 0, 8);
    Call(pa_selector::Detokenize, block);
    const int16_t code = block.error;
    // Reads the handle back from param1, where the call may have left a different one.
    FreeIfAny(reinterpret_cast<void*>(block.param1));
    KeepError(code);
    return block.unistring;
}

void PA_ByteSwapTokens(void* tokens, int32_t length)
{
    HostCallBlock block{};
    block.param1 = reinterpret_cast<int64_t>(TokenHandle(tokens, length));
    Call(pa_selector::ByteSwapTokens, block);
    const int16_t code = block.error;
    auto* h = reinterpret_cast<PA_Handle>(block.param1);
    if (!h) {
        KeepError(code);
        return;
    }
    // The swapped tokens go back into the caller's buffer, never past its
    // length, whatever size the host's handle has.
    if (tokens && length > 0) {
        const int32_t size = PA_GetHandleSize(h);
        // Handles no larger than the buffer are copied whole: with length 10 and size 8, the last
        // two bytes keep their old contents. With size 12, the branch below copies just the first
        // 10.
        if (PA_GetLastError() == 0 && size >= 0 && size <= length) {
            pa_detail::CopyHandleBytes(h, tokens);
        } else if (PA_GetLastError() == 0 && size > length) {
            // CopyHandleBytes takes no limit, so a partial copy needs the handle locked and a
            // direct memcpy.
            if (const char* data = pa_detail::LockHandle(h)) {
                std::memcpy(tokens, data, size_t(length));
                pa_detail::UnlockHandle(h);
            }
        }
    }
    pa_detail::DisposeHandle(h);
    KeepError(code);
}

void PA_ExecuteTokens(const void* tokens, int32_t length)
{
    HostCallBlock block{};
    block.handle = TokenHandle(tokens, length);
    Call(pa_selector::ExecuteTokens, block);
    const int16_t code = block.error;
    FreeIfAny(block.handle);
    KeepError(code);
}

PA_Variable PA_ExecuteTokensAsFunction(const void* tokens, int32_t length)
{
    PA_Variable result = Undefined();
    HostCallBlock block{};
    block.handle = TokenHandle(tokens, length);
    block.param1 = reinterpret_cast<int64_t>(&result);
    Call(pa_selector::ExecuteTokensAsFunction, block);
    const int16_t code = block.error;
    FreeIfAny(block.handle);
    KeepError(code);
    return result;
}

int32_t PA_GetMethodID(const PA_Unichar* name)
{
    HostCallBlock block{};
    TextIn(block.text1, name);
    Call(pa_selector::GetMethodID, block);
    return int32_t(block.param1);
}

PA_Variable PA_ExecuteMethodByID(int32_t id, PA_Variable* parameters, int16_t count)
{
    PA_Variable result = Undefined();
    const int32_t n = std::max<int32_t>(count, 0);
    // One record more than the parameters: the first is for the answer and the parameters follow
    // it. Two parameters need three records. A negative count is sized as none.
    const int32_t size = int32_t(kRecordSize) * (n + 1);
    PA_Handle h = pa_detail::NewHandle(size);
    if (!h)
        return result;
    if (char* data = pa_detail::LockHandle(h)) {
        // The answer's place starts as an undefined record, so reading it back unchanged gives an
        // undefined result.
        std::memcpy(data, &result, kRecordSize);
        if (n > 0 && parameters)
            std::memcpy(data + kRecordSize, parameters, kRecordSize * size_t(n));
        pa_detail::UnlockHandle(h);
    }
    HostCallBlock block{};
    block.handle = h;
    block.param1 = id;
    block.param2 = count;
    Call(pa_selector::ExecuteMethodByID, block);
    const int16_t code = block.error;
    // The block's handle is used from here on rather than h, as the call may have put another in
    // its place.
    if (auto* answer = static_cast<PA_Handle>(block.handle)) {
        // The answer is read back only from a handle that holds a whole
        // record.
        const int32_t answerSize = PA_GetHandleSize(answer);
        if (PA_GetLastError() == 0 && answerSize >= int32_t(kRecordSize)) {
            if (const char* data = pa_detail::LockHandle(answer)) {
                std::memcpy(static_cast<void*>(&result), data, kRecordSize);
                pa_detail::UnlockHandle(answer);
            }
        }
        pa_detail::DisposeHandle(answer);
    }
    KeepError(code);
    return result;
}

int32_t PA_GetCommandID(const PA_Unichar* name)
{
    HostCallBlock block{};
    TextIn(block.text1, name);
    Call(pa_selector::GetCommandID, block);
    return int32_t(block.param1);
}

// The number goes in through integer and the name comes back in text2.
void PA_GetCommandName(int16_t id, PA_Unichar* name)
{
    HostCallBlock block{};
    block.integer = id;
    Call(pa_selector::GetCommandName, block);
    pa_detail::TextOut(block.text2, name);
}

PA_Unistring PA_LocaliseStringByID(int32_t resource, int32_t index, char flag)
{
    HostCallBlock block{};
    // A nonzero flag sends the four-character code, a zero flag sends 0.
    block.param1 = flag ? kPlug : 0;
    block.param2 = kStrings;
    block.param3 = resource;
    block.param4 = index;
    Call(pa_selector::LocaliseString, block);
    return block.unistring;
}

PA_Unistring PA_LocaliseString(const PA_Unichar* key, char flag)
{
    HostCallBlock block{};
    block.param1 = flag ? kPlug : 0;
    block.param2 = 0;
    TextIn(block.text1, key);
    Call(pa_selector::LocaliseString, block);
    return block.unistring;
}

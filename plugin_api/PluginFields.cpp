/*
 * Moves single field values between plugin code and the host. Each function addresses a
 * HostCallBlock with a table and field number and hands it to Call. Getters take the member for
 * their type from the returned block; setters pass a lambda that places the value just before the
 * call. One selector serves all reads and another all writes, so the block member used is what
 * ties a function to its type.
 */
#include "plugin_api/PluginFields.h"

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"

using pa_detail::Call;

namespace {

HostCallBlock FieldBlock(int16_t table, int16_t field)
{
    HostCallBlock block{};
    block.table = table;
    block.field = field;
    block.handle = nullptr;
    return block;
}

// Hands back the whole block by value, so a getter can look at error beside the value it wants.
HostCallBlock Read(int16_t table, int16_t field)
{
    HostCallBlock block = FieldBlock(table, field);
    Call(pa_selector::GetField, block);
    return block;
}

// Runs fill after the addressing and before the call, so a value set by the lambda is in place
// when the host sees the block. The block is local: its error field is gone on return.
template <typename Fill>
void Write(int16_t table, int16_t field, Fill fill)
{
    HostCallBlock block = FieldBlock(table, field);
    fill(block);
    Call(pa_selector::SetField, block);
}

}  // namespace

PA_Unistring PA_GetStringField(int16_t table, int16_t field)
{
    return Read(table, field).unistring;
}

int32_t PA_GetBlobField(int16_t table, int16_t field, void* buffer)
{
    const HostCallBlock block = Read(table, field);
    // A failed read and a null handle both answer 0, and the buffer is then left untouched.
    if (block.error != 0 || !block.blobHandle)
        return 0;
    return pa_detail::CopyHandleBytes(block.blobHandle, buffer);
}

// Passes the host's handle on without copying its bytes; an error gives null, whatever the block
// holds.
PA_Handle PA_GetBlobHandleField(int16_t table, int16_t field)
{
    const HostCallBlock block = Read(table, field);
    return block.error == 0 ? block.blobHandle : nullptr;
}

PA_Picture PA_GetPictureField(int16_t table, int16_t field)
{
    HostCallBlock block = FieldBlock(table, field);
    // The handle member is cleared before the call, which is why this getter fills its own block
    // instead of using Read.
    block.blobHandle = nullptr;
    Call(pa_selector::GetField, block);
    return block.error == 0 ? block.picture : nullptr;
}

double PA_GetRealField(int16_t table, int16_t field)
{
    return Read(table, field).real;
}

int32_t PA_GetLongintField(int16_t table, int16_t field)
{
    return Read(table, field).longint;
}

int32_t PA_GetTimeField(int16_t table, int16_t field)
{
    return Read(table, field).longint;
}

int16_t PA_GetIntegerField(int16_t table, int16_t field)
{
    return Read(table, field).integer;
}

char PA_GetBooleanField(int16_t table, int16_t field)
{
    // Keeps the low byte alone: 0x0001 answers 1, while 0x0100 answers 0.
    return char(Read(table, field).integer & 0xFF);
}

// Any of the three pointers may be null, and that part is then skipped.
void PA_GetDateField(int16_t table, int16_t field, int16_t* d1, int16_t* d2, int16_t* d3)
{
    const HostCallBlock block = Read(table, field);
    if (d1)
        *d1 = block.date[0];
    if (d2)
        *d2 = block.date[1];
    if (d3)
        *d3 = block.date[2];
}

PA_ObjectRef PA_GetObjectField(int16_t table, int16_t field)
{
    const HostCallBlock block = Read(table, field);
    return block.error == 0 ? static_cast<PA_ObjectRef>(block.pointer1) : nullptr;
}

// A null text still makes the call, with the block's unistring left as initialised.
void PA_SetStringField(int16_t table, int16_t field, PA_Unistring* text)
{
    Write(table, field, [&](HostCallBlock& b) {
        if (text)
            b.unistring = *text;
    });
}

void PA_SetBlobField(int16_t table, int16_t field, const void* data, int32_t length)
{
    // The host takes the new handle over.
    PA_Handle h = data ? pa_detail::HandleFromBytes(data, length) : nullptr;
    // Null data reaches the host as a null handle; the write is not skipped.
    PA_SetBlobHandleField(table, field, h);
}

void PA_SetBlobHandleField(int16_t table, int16_t field, PA_Handle h)
{
    Write(table, field, [&](HostCallBlock& b) {
        // Set together with the handle; no other setter here touches this option.
        b.blobOption = -1;
        b.blobHandle = h;
    });
}

void PA_SetPictureField(int16_t table, int16_t field, PA_Picture p)
{
    Write(table, field, [&](HostCallBlock& b) { b.picture = p; });
}

void PA_SetRealField(int16_t table, int16_t field, double v)
{
    Write(table, field, [&](HostCallBlock& b) { b.real = v; });
}

void PA_SetLongintField(int16_t table, int16_t field, int32_t v)
{
    Write(table, field, [&](HostCallBlock& b) { b.longint = v; });
}

void PA_SetTimeField(int16_t table, int16_t field, int32_t v)
{
    Write(table, field, [&](HostCallBlock& b) { b.longint = v; });
}

void PA_SetIntegerField(int16_t table, int16_t field, int16_t v)
{
    Write(table, field, [&](HostCallBlock& b) { b.integer = v; });
}

void PA_SetBooleanField(int16_t table, int16_t field, char v)
{
    // The cast fixes the sign on platforms where plain char is unsigned: byte 0xFF is stored as
    // -1, and the getter's mask turns it back into 0xFF.
    Write(table, field, [&](HostCallBlock& b) { b.integer = static_cast<signed char>(v); });
}

void PA_SetDateField(int16_t table, int16_t field, int16_t d1, int16_t d2, int16_t d3)
{
    Write(table, field, [&](HostCallBlock& b) {
        b.date[0] = d1;
        b.date[1] = d2;
        b.date[2] = d3;
    });
}

void PA_SetObjectField(int16_t table, int16_t field, PA_ObjectRef o)
{
    Write(table, field, [&](HostCallBlock& b) { b.pointer1 = o; });
}

/*
 * Exchanges documents, data and resources with the host. FileBlock and ResourceBlock prepare a
 * HostCallBlock with the file number in table, the kind in param1 and the id in param2; Call sends
 * it, and small answers are read from the block. Larger answers arrive as a handle, which
 * ReadAnswer or ReadList copies into the caller's buffer. Handles made for a transfer are freed
 * here, while those of resources are left to the release calls. The file number comes from
 * PA_OpenResFile, PA_CreateResFile or PA_GetDatabaseResFile.
 */
#include "plugin_api/PluginResources.h"

#include <cstring>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"
#include "plugin_api/PluginEntry.h"

using pa_detail::Call;
using pa_detail::TextIn;

namespace {

HostCallBlock FileBlock(int16_t file)
{
    HostCallBlock block{};
    block.table = file;
    return block;
}

// The kind travels as a signed 32-bit value: 0xFFFFFFFF goes out as -1, and
// PA_GetIndexedResourceKind casts the other way to get it back.
HostCallBlock ResourceBlock(int16_t file, uint32_t kind, int32_t id)
{
    HostCallBlock block = FileBlock(file);
    block.param1 = int32_t(kind);
    block.param2 = id;
    block.handle = nullptr;
    return block;
}

// After the main call: the bytes of the answered handle copied into the
// buffer, its length from param4; the handle freed when it was made for
// this transfer. The last error stays that of the main call.
int32_t ReadAnswer(const HostCallBlock& block, void* buffer, bool freeHandle)
{
    auto* h = static_cast<PA_Handle>(block.handle);
    // No handle reads as length 0, and the buffer stays untouched.
    if (!h)
        return 0;
    const int32_t length = pa_detail::CopyHandleBytes(h, buffer);
    if (freeHandle)
        pa_detail::DisposeHandle(h);
    pa_detail::SetLastError(block.error);
    return length;
}

// The block is taken by value, so the answer lands in this copy and the caller's block stays as it
// was. freeHandle is true for server transfers and false for resources, whose handle is not ours
// to dispose of.
int32_t Receive(int32_t selector, HostCallBlock block, void* buffer, bool freeHandle)
{
    Call(selector, block);
    return ReadAnswer(block, buffer, freeHandle);
}

void FileCall(int32_t selector, int16_t file)
{
    HostCallBlock block = FileBlock(file);
    Call(selector, block);
}

// A flag of -1 leaves flag1 as FileBlock made it; 1 and 0 let the lock and unlock calls share one
// selector.
void HandleCall(int32_t selector, int16_t file, PA_Handle h, int flag = -1)
{
    HostCallBlock block = FileBlock(file);
    block.handle = h;
    if (flag >= 0)
        block.flag1 = uint8_t(flag);
    Call(selector, block);
}

// The int32 values of a handle the host answered, copied into values when
// it is not null; the handle is freed.
int32_t ReadList(int32_t selector, HostCallBlock block, void* values)
{
    Call(selector, block);
    // Saved now because the handle calls below may change the last error; it is put back at the
    // end.
    const int16_t code = block.error;
    auto* h = static_cast<PA_Handle>(block.handle);
    if (!h)
        return 0;
    const int32_t size = PA_GetHandleSize(h);
    // Counts whole 4-byte values: a size of 10 gives 2 and the odd two bytes are dropped, while a
    // size of 0 or below gives 0.
    const int32_t count = size > 0 ? size / 4 : 0;
    // The array must have room for count values, as no capacity is passed in; a first call with
    // null tells how many that is.
    if (values && count > 0) {
        if (const char* data = pa_detail::LockHandle(h)) {
            std::memcpy(values, data, size_t(count) * 4);
            pa_detail::UnlockHandle(h);
        }
    }
    pa_detail::DisposeHandle(h);
    pa_detail::SetLastError(code);
    return count;
}

// The result is the file number the host leaves in table. A null path leaves the block's string
// empty.
int16_t OpenFile(int32_t selector, PA_Unistring* path, bool open)
{
    HostCallBlock block{};
    if (path)
        block.unistring = *path;
    // Preset so that a call in which the host writes no file number answers -1 rather than 0,
    // which would look like a number.
    block.table = -1;
    // Only opening sends the tag; creating leaves param1 and flag1 at zero.
    if (open) {
        block.flag1 = 0;
        block.param1 = pa_detail::FourCC("PRez");
    }
    Call(selector, block);
    return block.table;
}

}  // namespace

// The answered handle is freed after the copy, so asking first for the length and then for the
// bytes makes two requests. The buffer must hold the whole document, since its size is not passed.
int32_t PA_ReceiveDocumentFromServer(const PA_Unichar* name, void* buffer)
{
    HostCallBlock block{};
    TextIn(block.text1, name);
    block.handle = nullptr;
    return Receive(pa_selector::ReceiveDocumentFromServer, block, buffer, true);
}

void PA_SendDocumentToServer(const PA_Unichar* name, const void* data, int32_t length, int32_t c, int32_t d)
{
    HostCallBlock block{};
    TextIn(block.text1, name);
    // The raw address of the bytes goes in, not a PA_Handle; the cast is there because the field
    // is not const.
    block.handle = const_cast<void*>(data);
    block.param2 = length;
    block.param3 = c;
    block.param4 = d;
    Call(pa_selector::SendDocumentToServer, block);
}

bool PA_DocumentExistOnServer(const PA_Unichar* name, int32_t c, int32_t d)
{
    HostCallBlock block{};
    TextIn(block.text1, name);
    block.param1 = 0;
    block.param3 = c;
    block.param4 = d;
    Call(pa_selector::DocumentExistOnServer, block);
    // Just the low byte is the answer: 0x100 would read as false.
    return (block.param1 & 0xFF) != 0;
}

// The arguments do not follow the field order: b goes to param4 and c to param3. e goes to param2,
// the field where PA_SendDocumentToServer puts its length.
void PA_SendDataToServer(int32_t a, int32_t b, int32_t c, const void* data, int32_t e)
{
    HostCallBlock block{};
    block.param1 = a;
    block.param4 = b;
    block.param3 = c;
    block.handle = const_cast<void*>(data);
    block.param2 = e;
    Call(pa_selector::SendDataToServer, block);
}

// a, b and c use the same fields as in PA_SendDataToServer; keep the two in step.
int32_t PA_ReceiveDataFromServer(int32_t a, int32_t b, int32_t c, void* buffer)
{
    HostCallBlock block{};
    block.param1 = a;
    block.param4 = b;
    block.param3 = c;
    block.handle = nullptr;
    return Receive(pa_selector::ReceiveDataFromServer, block, buffer, true);
}

// Copies the bytes into a new handle and leaves the rest to PA_CreateResourceFromHandle. Null data
// sends a null handle.
int32_t PA_CreateResource(int16_t file, uint32_t kind, int32_t id, const PA_Unichar* name, const void* data,
                          int32_t length)
{
    // The host keeps the temporary handle.
    PA_Handle h = data ? pa_detail::HandleFromBytes(data, length) : nullptr;
    return PA_CreateResourceFromHandle(file, kind, id, name, h);
}

int32_t PA_CreateResourceFromHandle(int16_t file, uint32_t kind, int32_t id, const PA_Unichar* name, PA_Handle h)
{
    HostCallBlock block = FileBlock(file);
    block.param1 = int32_t(kind);
    TextIn(block.text1, name);
    block.handle = h;
    // An id of -1 asks the host to choose one: param2 goes as 0 with flag1 set. An id of 128 goes
    // as 128 with flag1 clear. In both cases the id is read back from param2, so the caller learns
    // the chosen one.
    if (id == -1) {
        block.param2 = 0;
        block.flag1 = 1;
    } else {
        block.param2 = id;
        block.flag1 = 0;
    }
    Call(pa_selector::CreateResourceFromHandle, block);
    return int32_t(block.param2);
}

// Shares its selector with PA_RemoveResourceByName: here the id is filled and the name left empty,
// there the name is filled and the id left at 0.
void PA_RemoveResourceByID(int16_t file, uint32_t kind, int32_t id)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    Call(pa_selector::RemoveResource, block);
}

void PA_RemoveResourceByName(int16_t file, uint32_t kind, const PA_Unichar* name)
{
    HostCallBlock block = FileBlock(file);
    block.param1 = int32_t(kind);
    TextIn(block.text1, name);
    Call(pa_selector::RemoveResource, block);
}

// Copies the resource's bytes and does not free the handle, which still belongs to the resource.
// The buffer must hold all of them.
int32_t PA_GetResource(int16_t file, uint32_t kind, int32_t id, void* buffer)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    block.flag1 = 0;
    return Receive(pa_selector::GetResource, block, buffer, false);
}

// Answers the resource's own handle instead of a copy. Give it back with PA_ReleaseResourceHandle,
// and after changing its bytes pass it to PA_WriteResourceHandle.
PA_Handle PA_GetResourceHandle(int16_t file, uint32_t kind, int32_t id)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    block.flag1 = 0;
    Call(pa_selector::GetResource, block);
    return static_cast<PA_Handle>(block.handle);
}

void PA_WriteResourceHandle(int16_t file, PA_Handle h)
{
    HandleCall(pa_selector::SetResource, file, h);
}

// Replaces the bytes of an existing resource: fetch its handle, resize it, copy the data in, then
// write it back. It creates nothing, so a resource the host does not find leaves everything as it
// was.
void PA_SetResource(int16_t file, uint32_t kind, int32_t id, const void* data, int32_t length)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    block.flag1 = 0;
    Call(pa_selector::GetResource, block);
    auto* h = static_cast<PA_Handle>(block.handle);
    if (block.error != 0 || !h || !data)
        return;
    // The resize comes before the lock, because it may move the bytes and an address taken earlier
    // would no longer hold.
    if (!PA_SetHandleSize(h, length))
        return;
    char* bytes = pa_detail::LockHandle(h);
    if (!bytes)
        return;
    // A length of 0 skips the copy but still writes, which leaves an empty resource.
    if (length > 0)
        std::memcpy(bytes, data, size_t(length));
    pa_detail::UnlockHandle(h);
    // The block from the fetch is sent again because it already holds the file number and the
    // resource's handle.
    Call(pa_selector::SetResource, block);
}

// flag1 is both request and answer: it goes out as 1, and a 0 coming back means that the lock was
// obtained.
bool PA_LockResource(int16_t file, uint32_t kind, int32_t id)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    block.flag1 = 1;
    Call(pa_selector::GetResource, block);
    return block.flag1 == 0;
}

void PA_UnlockResource(int16_t file, uint32_t kind, int32_t id)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    Call(pa_selector::UnlockResource, block);
}

void PA_LockResourceHandle(int16_t file, PA_Handle h)
{
    HandleCall(pa_selector::LockResourceHandle, file, h, 1);
}

void PA_UnlockResourceHandle(int16_t file, PA_Handle h)
{
    HandleCall(pa_selector::LockResourceHandle, file, h, 0);
}

void PA_ReleaseResourceHandle(int16_t file, PA_Handle h)
{
    HandleCall(pa_selector::ReleaseResource, file, h);
}

// Uses the selector of PA_ReleaseResourceHandle, but names the resource by kind and id with a null
// handle.
void PA_ReleaseResource(int16_t file, uint32_t kind, int32_t id)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    Call(pa_selector::ReleaseResource, block);
}

int32_t PA_GetIndexedResource(int16_t file, uint32_t kind, int32_t index, void* buffer)
{
    // The index takes the place of the id in param2 and is passed on unchanged.
    HostCallBlock block = ResourceBlock(file, kind, index);
    return Receive(pa_selector::GetIndexedResource, block, buffer, false);
}

int32_t PA_CountResources(int16_t file, uint32_t kind)
{
    HostCallBlock block = FileBlock(file);
    block.param1 = int32_t(kind);
    block.param3 = 0;
    Call(pa_selector::CountResources, block);
    return int32_t(block.param3);
}

int32_t PA_CountResourceKinds(int16_t file)
{
    HostCallBlock block = FileBlock(file);
    block.param3 = 0;
    Call(pa_selector::CountResourceKinds, block);
    return int32_t(block.param3);
}

// The index goes out in param3 and the kind comes back in param1.
uint32_t PA_GetIndexedResourceKind(int16_t file, int32_t index)
{
    HostCallBlock block = FileBlock(file);
    block.param1 = 0;
    block.param3 = index;
    Call(pa_selector::GetIndexedResourceKind, block);
    return uint32_t(int32_t(block.param1));
}

// On an error name keeps its old content.
void PA_GetResourceName(int16_t file, uint32_t kind, int32_t id, PA_Unichar* name)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    block.flag3 = 0;
    Call(pa_selector::GetResourceName, block);
    if (block.error == 0)
        pa_detail::TextOut(block.text1, name);
}

void PA_SetResourceName(int16_t file, uint32_t kind, int32_t id, const PA_Unichar* name)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    TextIn(block.text1, name);
    Call(pa_selector::SetResourceName, block);
}

// Sends the GetResourceName selector, since that answer also carries the size in param3; the name
// that comes with it is ignored.
int32_t PA_GetResourceSize(int16_t file, uint32_t kind, int32_t id)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    block.param3 = 0;
    block.flag3 = 0;
    Call(pa_selector::GetResourceName, block);
    return int32_t(block.param3);
}

int32_t PA_GetResourceTimeStamp(int16_t file, uint32_t kind, int32_t id)
{
    HostCallBlock block = ResourceBlock(file, kind, id);
    Call(pa_selector::GetResourceTimeStamp, block);
    return int32_t(block.param3);
}

int32_t PA_GetResourceIDList(int16_t file, uint32_t kind, int32_t* ids)
{
    HostCallBlock block = FileBlock(file);
    block.param1 = int32_t(kind);
    block.handle = nullptr;
    return ReadList(pa_selector::GetResourceIDList, block, ids);
}

int32_t PA_GetResourceKindList(int16_t file, uint32_t* kinds)
{
    HostCallBlock block = FileBlock(file);
    block.handle = nullptr;
    return ReadList(pa_selector::GetResourceKindList, block, kinds);
}

int16_t PA_OpenResFile(PA_Unistring* path)
{
    return OpenFile(pa_selector::OpenResFile, path, true);
}

int16_t PA_CreateResFile(PA_Unistring* path)
{
    return OpenFile(pa_selector::CreateResFile, path, false);
}

int16_t PA_GetDatabaseResFile()
{
    HostCallBlock block{};
    Call(pa_selector::GetDatabaseResFile, block);
    return block.table;
}

void PA_UpdateResFile(int16_t file)
{
    FileCall(pa_selector::UpdateResFile, file);
}

void PA_UseResFile(int16_t file)
{
    FileCall(pa_selector::UseResFile, file);
}

void PA_CloseResFile(int16_t file)
{
    FileCall(pa_selector::CloseResFile, file);
}

// The answer comes back in param2 and can serve as the id for PA_CreateResource.
int32_t PA_GetUniqueResID(int16_t file, uint32_t kind)
{
    HostCallBlock block = FileBlock(file);
    block.param1 = int32_t(kind);
    block.param2 = 0;
    Call(pa_selector::GetUniqueResID, block);
    return int32_t(block.param2);
}

void PA_DetachResource(int16_t file, PA_Handle h)
{
    HandleCall(pa_selector::DetachResource, file, h);
}

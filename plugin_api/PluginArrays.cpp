/*
 * Gets and sets host variables by name, and reads, writes and resizes the arrays held in variable
 * records. The element calls ask Element for an address, which checks kind and index, then copy
 * bytes with Read or Write; both accept null, so a failed check reads as zero or writes nothing.
 * Elements that own something (text, pictures, blobs, objects, sub-arrays) have the old content
 * released before it is replaced or cut off. Element data sits behind a handle that copies of a
 * record share, while the count and current index live in each record.
 */
#include "plugin_api/PluginArrays.h"

#include <cstring>
#include <limits>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"
#include "plugin_api/PluginStructure.h"
#include "plugin_api/PluginVariables.h"
#include "plugin_api/VariableKinds.h"

using pa_detail::Call;

namespace {

// The data of element i when v is of one of the two kinds, its data exists
// and i is between 0 and count; else null.
char* Element(const PA_Variable& v, int32_t i, uint8_t kind, uint8_t otherKind = 0)
{
    if (v.kind != kind && (otherKind == 0 || v.kind != otherKind))
        return nullptr;
    // count is the highest index, not the number of slots: with count 3 the indexes 0 to 3 pass,
    // which is four elements.
    if (i < 0 || i > v.value.array.count)
        return nullptr;
    char* data = pa_detail::HandleData(v.value.array.elements);
    if (!data)
        return nullptr;
    // Booleans are packed eight to a byte, so this is the byte that holds the bit: i = 10 gives
    // byte 1, and the caller then picks bit 10 % 8 = 2.
    if (kind == eVK_ArrayBoolean)
        return data + i / 8;
    // The step is the size of kind even when v is of otherKind, so two kinds can share a call only
    // if their elements are equally large. The product is 64-bit: 300,000,000 elements of 8 bytes
    // would overflow 32 bits.
    return data + int64_t(i) * pa_detail::ElementSize(kind);
}

// Copies with memcpy, so p needs no alignment; a null p gives a zeroed T.
template <typename T>
T Read(const char* p)
{
    T value{};
    if (p)
        std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T>
void Write(char* p, const T& value)
{
    if (p)
        std::memcpy(p, &value, sizeof value);
}

void DisposePicture(PA_Picture p)
{
    HostCallBlock block{};
    block.picture = p;
    Call(pa_selector::DisposePicture, block);
}

void DisposeUnistring(PA_Unistring u)
{
    HostCallBlock block{};
    block.unistring = u;
    Call(pa_selector::DisposeUnistring, block);
}

// Releases a reference by putting it in a zeroed temporary record and clearing that record, as for
// any object variable.
void ReleaseObject(PA_ObjectRef o)
{
    PA_Variable record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    PA_SetObjectVariable(&record, o);
    PA_ClearVariable(&record);
}

// The kind of the sub-arrays of an array of arrays, from its element 0.
int32_t SubKind(const PA_Variable& v)
{
    if (v.value.array.count < 0)
        return eVK_Undefined;
    const char* data = pa_detail::HandleData(v.value.array.elements);
    if (!data)
        return eVK_Undefined;
    // The kind is the first byte of an element, and is unified so that it compares with other
    // unified kinds.
    return UnifyVarKind(uint8_t(data[0]));
}

// Releases what the elements from..to own, both ends included. data must stay in place meanwhile,
// so the caller holds the handle locked.
void FreeDropped(const PA_Variable& v, char* data, int32_t from, int32_t to)
{
    const int64_t size = pa_detail::ElementSize(v.kind);
    for (int32_t i = from; i <= to; ++i) {
        char* element = data + int64_t(i) * size;
        switch (v.kind) {
            case eVK_ArrayOfArray: {
                HostCallBlock block{};
                block.pointer1 = element;
                Call(pa_selector::ClearVariable, block);
                break;
            }
            case eVK_ArrayPicture: DisposePicture(Read<PA_Picture>(element)); break;
            case eVK_ArrayBlob:
                // An element that was never set is still zero and owns nothing.
                if (PA_Handle h = Read<PA_BlobElement>(element).handle)
                    pa_detail::DisposeHandle(h);
                break;
            case eVK_ArrayText:
                DisposeUnistring(Read<PA_Unistring>(element));
                std::memset(element, 0, sizeof(PA_Unistring));
                break;
            case eVK_ArrayObject:
                if (PA_ObjectRef o = Read<PA_ObjectRef>(element))
                    ReleaseObject(o);
                break;
            default: break;
        }
    }
}

}  // namespace

// The host writes the record through block.handle, which points at the local result; it is zeroed
// first so that it is defined even if nothing is written.
PA_Variable PA_GetVariable(const PA_Unichar* name)
{
    PA_Variable result;
    std::memset(static_cast<void*>(&result), 0, sizeof result);
    HostCallBlock block{};
    // NameIn both copies the name into the block and tells whether it is a local one, which
    // decides the selector.
    const bool local = pa_detail::NameIn(block.text1, name);
    block.handle = &result;
    Call(local ? pa_selector::GetLocalVariable : pa_selector::GetVariable, block);
    return result;
}

void PA_SetVariable(const PA_Unichar* name, PA_Variable v, char clearOld)
{
    HostCallBlock block{};
    const bool local = pa_detail::NameIn(block.text1, name);
    block.handle = &v;
    block.flag5 = uint8_t(clearOld);
    Call(local ? pa_selector::SetLocalVariable : pa_selector::SetVariable, block);
}

int32_t PA_GetArrayNbElements(PA_Variable v)
{
    return pa_detail::IsArrayKind(v.kind) ? v.value.array.count : -1;
}

int16_t PA_GetArrayCurrent(PA_Variable v)
{
    return pa_detail::IsArrayKind(v.kind) ? v.value.array.current : int16_t(-1);
}

void PA_SetArrayCurrent(PA_Variable* v, int16_t k)
{
    if (v && pa_detail::IsArrayKind(v->kind))
        v->value.array.current = k;
}

// Changes the highest index to n: releases dropped elements, resizes the handle's data, then fills
// the added part. Only this record gets the new count; copies taken earlier keep the old one.
void PA_ResizeArray(PA_Variable* v, int32_t n)
{
    // A record without a handle is left alone too, so this cannot create the storage of an array.
    if (n < 0 || !v || !pa_detail::IsArrayKind(v->kind) || v->value.array.count == n || !v->value.array.elements)
        return;
    const int32_t count = v->value.array.count;
    const PA_Handle h = v->value.array.elements;
    const int64_t oldBytes = pa_detail::ArrayBytes(v->kind, count < 0 ? -1 : count);
    const int64_t newBytes = pa_detail::ArrayBytes(v->kind, n);
    // The host's handle sizes are 32-bit: an array that would not fit is
    // left as it is.
    if (newBytes > std::numeric_limits<int32_t>::max())
        return;

    // Dropped elements must be released while their bytes still exist. From count 5 to n = 3 that
    // is elements 4 and 5.
    if (count > n) {
        char* data = pa_detail::LockHandle(h);
        if (data)
            FreeDropped(*v, data, n + 1, count);
        pa_detail::UnlockHandle(h);
    }

    HostCallBlock block{};
    block.param1 = 3;
    block.handle = h;
    block.param2 = newBytes;
    Call(pa_selector::Memory, block);
    if (block.error != 0) {
        // The dropped elements are already released, so the count must shrink even though the
        // memory did not; otherwise they could be read or released again.
        if (count > n)
            v->value.array.count = n;
        return;
    }

    if (oldBytes < newBytes) {
        if (v->kind == eVK_ArrayOfArray) {
            // Uses the old count, which is still in the record: if it is negative there was no
            // element 0 to take a kind from, and the new sub-arrays are undefined.
            const int32_t subKind = SubKind(*v);
            char* data = pa_detail::LockHandle(h);
            if (data) {
                // From count 3 to n = 5 this fills 4 and 5; from count -1 it starts at element 0.
                for (int32_t i = count + 1; i <= n; ++i) {
                    // An element keeps just the first 16 bytes of a variable record.
                    PA_Variable sub = PA_CreateVariable(subKind);
                    std::memcpy(data + int64_t(i) * 16, &sub, 16);
                }
            }
            pa_detail::UnlockHandle(h);
        } else {
            char* data = pa_detail::LockHandle(h);
            if (data && oldBytes >= 0)
                std::memset(data + oldBytes, 0, size_t(newBytes - oldBytes));
            pa_detail::UnlockHandle(h);
        }
    }
    // Set last, because SubKind above depends on the old count.
    v->value.array.count = n;
}

int16_t PA_GetIntegerInArray(PA_Variable v, int32_t i)
{
    return Read<int16_t>(Element(v, i, eVK_ArrayInteger));
}

int32_t PA_GetLongintInArray(PA_Variable v, int32_t i)
{
    return Read<int32_t>(Element(v, i, eVK_ArrayLongint, eVK_ArrayTime));
}

int32_t PA_GetTimeInArray(PA_Variable v, int32_t i)
{
    return Read<int32_t>(Element(v, i, eVK_ArrayTime));
}

double PA_GetRealInArray(PA_Variable v, int32_t i)
{
    return Read<double>(Element(v, i, eVK_ArrayReal));
}

// On a wrong kind or index the three parts are written as 0. Null outputs are skipped.
void PA_GetDateInArray(PA_Variable v, int32_t i, int16_t* a, int16_t* b, int16_t* c)
{
    const auto date = Read<PA_DateValue>(Element(v, i, eVK_ArrayDate));
    if (a)
        *a = date.a;
    if (b)
        *b = date.b;
    if (c)
        *c = date.c;
}

char PA_GetBooleanInArray(PA_Variable v, int32_t i)
{
    const char* byte = Element(v, i, eVK_ArrayBoolean);
    if (!byte)
        return 0;
    return (uint8_t(*byte) & (1u << (i % 8))) ? 1 : 0;
}

// Copies the record, not the characters: the text still belongs to the array, so the caller must
// not dispose it.
PA_Unistring PA_GetStringInArray(PA_Variable v, int32_t i)
{
    return Read<PA_Unistring>(Element(v, i, eVK_ArrayText));
}

PA_Picture PA_GetPictureInArray(PA_Variable v, int32_t i)
{
    return Read<PA_Picture>(Element(v, i, eVK_ArrayPicture));
}

PA_ObjectRef PA_GetObjectInArray(PA_Variable v, int32_t i)
{
    return Read<PA_ObjectRef>(Element(v, i, eVK_ArrayObject));
}

PA_BlobElement PA_GetBlobInArray(PA_Variable v, int32_t i)
{
    return Read<PA_BlobElement>(Element(v, i, eVK_ArrayBlob));
}

PA_PointerRecord PA_GetPointerInArray(PA_Variable v, int32_t i)
{
    return Read<PA_PointerRecord>(Element(v, i, eVK_ArrayPointer));
}

// The copy shares the element's handle, so setting values in it reaches the parent array. After a
// resize of the copy, its new count must be stored back with PA_SetArrayInArray.
PA_Variable PA_GetArrayInArray(PA_Variable v, int32_t i)
{
    PA_Variable sub;
    std::memset(static_cast<void*>(&sub), 0, sizeof sub);
    if (const char* element = Element(v, i, eVK_ArrayOfArray))
        std::memcpy(&sub, element, 16);
    else
        sub.kind = eVK_Undefined;
    return sub;
}

void PA_SetIntegerInArray(PA_Variable v, int32_t i, int16_t x)
{
    Write(Element(v, i, eVK_ArrayInteger), x);
}

void PA_SetLongintInArray(PA_Variable v, int32_t i, int32_t x)
{
    Write(Element(v, i, eVK_ArrayLongint, eVK_ArrayTime), x);
}

void PA_SetTimeInArray(PA_Variable v, int32_t i, int32_t x)
{
    Write(Element(v, i, eVK_ArrayTime), x);
}

void PA_SetRealInArray(PA_Variable v, int32_t i, double x)
{
    Write(Element(v, i, eVK_ArrayReal), x);
}

void PA_SetDateInArray(PA_Variable v, int32_t i, int16_t a, int16_t b, int16_t c)
{
    Write(Element(v, i, eVK_ArrayDate), PA_DateValue{a, b, c});
}

// Changes one bit and keeps the seven others of the byte: for i = 10 the mask is 4, in byte 1.
void PA_SetBooleanInArray(PA_Variable v, int32_t i, char b)
{
    char* byte = Element(v, i, eVK_ArrayBoolean);
    if (!byte)
        return;
    const auto mask = uint8_t(1u << (i % 8));
    *byte = char(b ? (uint8_t(*byte) | mask) : (uint8_t(*byte) & ~mask));
}

void PA_SetPointerInArray(PA_Variable v, int32_t i, PA_PointerRecord p)
{
    Write(Element(v, i, eVK_ArrayPointer), p);
}

void PA_SetStringInArray(PA_Variable v, int32_t i, PA_Unistring* u)
{
    char* element = Element(v, i, eVK_ArrayText);
    if (!element || !u)
        return;
    const auto old = Read<PA_Unistring>(element);
    // Storing back the unistring that the element holds frees nothing.
    if (old.text != u->text) {
        DisposeUnistring(old);
        // Cleared so that the element does not refer to disposed text before the new record is
        // written.
        std::memset(element, 0, sizeof old);
    }
    Write(element, *u);
}

void PA_SetPictureInArray(PA_Variable v, int32_t i, PA_Picture p)
{
    if (!p || !Element(v, i, eVK_ArrayPicture))
        return;
    const PA_Handle h = v.value.array.elements;
    pa_detail::LockHandle(h);
    // Looked up again under the lock, since this address is used after the host call that disposes
    // the old picture.
    char* element = Element(v, i, eVK_ArrayPicture);
    const auto old = Read<PA_Picture>(element);
    if (old && old != p)
        DisposePicture(old);
    Write(element, p);
    pa_detail::UnlockHandle(h);
}

void PA_SetBlobInArray(PA_Variable v, int32_t i, PA_BlobElement b)
{
    if (!Element(v, i, eVK_ArrayBlob))
        return;
    const PA_Handle h = v.value.array.elements;
    pa_detail::LockHandle(h);
    char* element = Element(v, i, eVK_ArrayBlob);
    const auto old = Read<PA_BlobElement>(element);
    // Storing the handle already there must not dispose it, or the element would keep a dead
    // handle.
    if (old.handle && old.handle != b.handle)
        pa_detail::DisposeHandle(old.handle);
    Write(element, b);
    pa_detail::UnlockHandle(h);
}

void PA_SetObjectInArray(PA_Variable v, int32_t i, PA_ObjectRef o)
{
    if (!Element(v, i, eVK_ArrayObject))
        return;
    const PA_Handle h = v.value.array.elements;
    pa_detail::LockHandle(h);
    char* element = Element(v, i, eVK_ArrayObject);
    const auto old = Read<PA_ObjectRef>(element);
    if (old && old != o)
        ReleaseObject(old);
    Write(element, o);
    pa_detail::UnlockHandle(h);
}

void PA_SetArrayInArray(PA_Variable v, int32_t i, PA_Variable s)
{
    char* element = Element(v, i, eVK_ArrayOfArray);
    if (!element)
        return;
    // Sub-arrays share one kind, that of element 0; a record of another kind is refused, even for
    // element 0 itself.
    if (SubKind(v) != UnifyVarKind(s.kind))
        return;
    PA_Variable old;
    std::memset(static_cast<void*>(&old), 0, sizeof old);
    std::memcpy(&old, element, 16);
    // A sub-array read with PA_GetArrayInArray and stored back has the same handle, and clearing
    // it would destroy the data being stored.
    if (old.value.array.elements != s.value.array.elements) {
        HostCallBlock block{};
        block.pointer1 = &old;
        Call(pa_selector::ClearVariable, block);
    }
    // The address is taken afresh because the host call above may have moved the data.
    std::memcpy(Element(v, i, eVK_ArrayOfArray), &s, 16);
}

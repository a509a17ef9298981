/*
 * Moves values between a plug-in and its host in three forms: variable records, call parameters
 * and call results. A record is a tagged union, so its kind must be set together with its value
 * and tested before the value is read. Parameters and results are raw memory reached through the
 * PluginBlock and copied bytewise. Work on the host's own data, such as creating texts, clearing
 * records or following pointers, goes through a HostCallBlock and Call. Copying a record copies
 * its handles and pointers, not the data behind them, so both copies then share that data.
 */
#include "plugin_api/PluginVariables.h"

#include <cstring>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"
#include "plugin_api/PluginObjects.h"
#include "plugin_api/PluginStructure.h"
#include "plugin_api/VariableKinds.h"

using pa_detail::Call;

namespace {

// The host's value at parameter i (counted from 1), or null when the block,
// its parameter array or the parameter itself is missing.
unsigned char* Param(PluginBlock* block, int32_t i)
{
    // Parameters count from 1 and the array from 0, so i = 1 reads slot 0. The block carries no
    // count: i must stay within the parameters the call really has.
    if (!block || !block->params || i < 1)
        return nullptr;
    return static_cast<unsigned char**>(block->params)[i - 1];
}

// memcpy is used because the packed host records do not guarantee the alignment T wants. A null p
// yields an empty T, which is how a missing parameter reads as 0 or null.
template <typename T>
T ReadAt(const void* p)
{
    T value{};
    if (p)
        std::memcpy(&value, p, sizeof value);
    return value;
}

// A null p makes the write do nothing, so most parameter setters need no check of their own.
template <typename T>
void WriteAt(void* p, const T& value)
{
    if (p)
        std::memcpy(p, &value, sizeof value);
}

// The place the result slot points at (real, date and text results).
void* ResultTarget(PluginBlock* block)
{
    // Takes two steps: block->result is the address of the slot, and the slot holds the address to
    // write to. Integer, picture and handle results go into the slot itself instead.
    return block ? ReadAt<void*>(block->result) : nullptr;
}

// Writes both bytes every time, so a record that held a reference does not keep marker 1 when it
// becomes a plain value.
void SetKind(PA_Variable* v, uint8_t kind, uint8_t marker = 0)
{
    v->kind = kind;
    v->marker = marker;
}

PA_Picture NewEmptyPicture()
{
    HostCallBlock block{};
    block.pointer1 = nullptr;
    block.param1 = 0;
    Call(pa_selector::CreatePicture, block);
    return block.picture;
}

PA_Unistring NewEmptyUnistring()
{
    // const_cast is needed only because block.handle is not a pointer to const.
    static const PA_Unichar kEmpty[1] = {0};
    HostCallBlock block{};
    block.handle = const_cast<PA_Unichar*>(kEmpty);
    Call(pa_selector::CreateUnistring, block);
    return block.unistring;
}

void DisposePicture(PA_Picture p)
{
    pa_detail::SetLastError(0);
    HostCallBlock block{};
    block.picture = p;
    Call(pa_selector::DisposePicture, block);
}

// Builds an array with no counted elements. Element 0 exists all the same, so the handle gets room
// for one element while count stays 0.
void CreateArray(PA_Variable& v, int32_t kind)
{
    v.value.array.current = 0;
    // A boolean array gets two bytes for element 0 instead of the figure from ElementSize.
    const int64_t size = kind == eVK_ArrayBoolean ? 2 : pa_detail::ElementSize(kind);
    PA_Handle h = pa_detail::NewHandle(int32_t(size));
    v.value.array.elements = h;
    v.value.array.count = 0;
    char* data = pa_detail::LockHandle(h);
    if (data) {
        // Element 0 has to be a valid empty value of its kind: pictures, texts and objects need a
        // newly created one, while the other kinds make do with zero bytes.
        switch (kind) {
            case eVK_ArrayPicture: {
                PA_Picture p = NewEmptyPicture();
                std::memcpy(data, &p, sizeof p);
                break;
            }
            case eVK_ArrayText: {
                PA_Unistring u = NewEmptyUnistring();
                std::memcpy(data, &u, sizeof u);
                break;
            }
            case eVK_ArrayObject: {
                PA_ObjectRef o = PA_CreateObject();
                std::memcpy(data, &o, sizeof o);
                break;
            }
            default: std::memset(data, 0, size_t(size)); break;
        }
    }
    pa_detail::UnlockHandle(h);
}

}  // namespace

PA_Variable PA_CreateVariable(int32_t kind)
{
    PA_Variable v;
    // Clears all 260 bytes and not just the member in use, so kinds without an action below, such
    // as eVK_Pointer or eVK_Collection, come back zeroed with only their kind set.
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    SetKind(&v, uint8_t(kind));
    switch (kind) {
        case eVK_Real:
        // Real and object share the same eight bytes, so a zero real is also a null object
        // reference. Element 0 of an object array, in contrast, gets a created object.
        case eVK_Object: v.value.real = 0; break;
        case eVK_Date: v.value.date = PA_DateValue{0, 0, 0}; break;
        case eVK_Boolean:
        case eVK_Longint:
        case eVK_Time: v.value.longint = 0; break;
        case eVK_Picture: v.value.picture = NewEmptyPicture(); break;
        case eVK_Blob:
            // An empty blob still owns a handle, one of zero bytes.
            v.value.blob.handle = pa_detail::NewHandle(0);
            v.value.blob.size = 0;
            break;
        case eVK_Text: v.value.text = NewEmptyUnistring(); break;
        case eVK_ArrayReal:
        case eVK_ArrayInteger:
        case eVK_ArrayLongint:
        case eVK_ArrayDate:
        case eVK_ArrayPicture:
        case eVK_ArrayBoolean:
        case eVK_ArrayBlob:
        case eVK_ArrayTime:
        case eVK_ArrayText:
        case eVK_ArrayObject: CreateArray(v, kind); break;
        default: break;
    }
    return v;
}

void PA_ClearVariable(PA_Variable* v)
{
    HostCallBlock block{};
    block.pointer1 = v;
    Call(pa_selector::ClearVariable, block);
}

// The source goes in pointer1 and the destination in pointer2; swapping them would reverse the
// copy.
void PA_CopyVariable(PA_Variable* from, PA_Variable* to)
{
    HostCallBlock block{};
    block.pointer1 = from;
    block.pointer2 = to;
    Call(pa_selector::CopyVariable, block);
}

// The signed cast turns kind 255 (eVK_Null) into -1, and UnifyVarKind then folds the text
// variants, so 24 gives 33.
int32_t PA_GetVariableKind(PA_Variable v)
{
    return UnifyVarKind(int8_t(v.kind));
}

// True is 0xFF and not 1, so test the answer for non-zero.
char PA_IsArrayVariable(PA_Variable* v)
{
    return v && pa_detail::IsArrayKind(v->kind) ? char(0xFF) : char(0);
}

int32_t PA_GetPointerValueKind(PA_Pointer p)
{
    int32_t kind = 5;
    PA_GetPointerValueProperties(p, &kind, nullptr, nullptr);
    return kind;
}

// This getter and its neighbours do not convert. A record of another kind gives 0 or null, so a
// real holding 3.0 reads as 0 here, the same answer as a longint that is 0.
int32_t PA_GetLongintVariable(PA_Variable v)
{
    return v.kind == eVK_Longint ? v.value.longint : 0;
}

int32_t PA_GetTimeVariable(PA_Variable v)
{
    return v.kind == eVK_Time ? v.value.longint : 0;
}

double PA_GetRealVariable(PA_Variable v)
{
    return v.kind == eVK_Real ? v.value.real : 0.0;
}

char PA_GetBooleanVariable(PA_Variable v)
{
    return v.kind == eVK_Boolean ? char(v.value.boolean) : char(0);
}

PA_Picture PA_GetPictureVariable(PA_Variable v)
{
    return v.kind == eVK_Picture ? v.value.picture : nullptr;
}

PA_ObjectRef PA_GetObjectVariable(PA_Variable v)
{
    return v.kind == eVK_Object ? v.value.object : nullptr;
}

PA_CollectionRef PA_GetCollectionVariable(PA_Variable v)
{
    return v.kind == eVK_Collection ? v.value.collection : nullptr;
}

PA_Handle PA_GetBlobHandleVariable(PA_Variable v)
{
    return v.kind == eVK_Blob ? v.value.blob.handle : nullptr;
}

// A record of another kind leaves a, b and c untouched, so initialise them before the call.
void PA_GetDateVariable(PA_Variable v, int16_t* a, int16_t* b, int16_t* c)
{
    if (v.kind != eVK_Date)
        return;
    if (a)
        *a = v.value.date.a;
    if (b)
        *b = v.value.date.b;
    if (c)
        *c = v.value.date.c;
}

// The size stored in the record is not consulted: CopyHandleBytes gets only the handle, so buffer
// must have room for what the handle holds. Another kind or a null handle answers 0.
int32_t PA_GetBlobVariable(PA_Variable v, void* buffer)
{
    if (v.kind != eVK_Blob || !v.value.blob.handle)
        return 0;
    return pa_detail::CopyHandleBytes(v.value.blob.handle, buffer);
}

// The kind is not tested here; the host gets the address of the local copy v and works out the
// text. If it fills in nothing, the zeroed unistring is returned.
PA_Unistring PA_GetStringVariable(PA_Variable v)
{
    HostCallBlock block{};
    block.handle = &v;
    std::memset(static_cast<void*>(&block.unistring), 0, sizeof block.unistring);
    Call(pa_selector::GetStringVariable, block);
    return block.unistring;
}

// The record setters only overwrite; they do not release a picture, text or handle that v held.
// Call PA_ClearVariable first when v is the owner of such a value.
void PA_SetLongintVariable(PA_Variable* v, int32_t x)
{
    SetKind(v, eVK_Longint);
    v->value.longint = x;
}

void PA_SetTimeVariable(PA_Variable* v, int32_t x)
{
    SetKind(v, eVK_Time);
    v->value.longint = x;
}

void PA_SetRealVariable(PA_Variable* v, double x)
{
    SetKind(v, eVK_Real);
    v->value.real = x;
}

void PA_SetBooleanVariable(PA_Variable* v, char x)
{
    SetKind(v, eVK_Boolean);
    v->value.boolean = uint8_t(x);
}

void PA_SetDateVariable(PA_Variable* v, int16_t a, int16_t b, int16_t c)
{
    SetKind(v, eVK_Date);
    v->value.date = PA_DateValue{a, b, c};
}

void PA_SetPictureVariable(PA_Variable* v, PA_Picture p)
{
    SetKind(v, eVK_Picture);
    v->value.picture = p;
}

void PA_SetObjectVariable(PA_Variable* v, PA_ObjectRef o)
{
    SetKind(v, eVK_Object);
    v->value.object = o;
}

void PA_SetCollectionVariable(PA_Variable* v, PA_CollectionRef c)
{
    SetKind(v, eVK_Collection);
    v->value.collection = c;
}

// Copies the unistring record and not its characters, so v and u then point to the same text.
void PA_SetStringVariable(PA_Variable* v, PA_Unistring* u)
{
    SetKind(v, eVK_Text);
    if (u)
        v->value.text = *u;
}

void PA_SetBlobVariable(PA_Variable* v, const void* data, int32_t len)
{
    SetKind(v, eVK_Blob);
    // The record keeps the handle made by HandleFromBytes and not the address of the caller's
    // buffer.
    v->value.blob.handle = data ? pa_detail::HandleFromBytes(data, len) : nullptr;
    v->value.blob.size = len;
}

// Stores h itself, without duplicating it. The caller gives no size, so the host is asked for it
// and answers in param2.
void PA_SetBlobHandleVariable(PA_Variable* v, PA_Handle h)
{
    SetKind(v, eVK_Blob);
    v->value.blob.handle = h;
    HostCallBlock block{};
    block.param1 = 4;
    block.handle = h;
    Call(pa_selector::Memory, block);
    v->value.blob.size = int32_t(block.param2);
}

// Marker 1 with kind 0 makes the record an operator: '*' is stored as 3, '<' as 4 and '>' as 5.
void PA_SetOperationVariable(PA_Variable* v, char op)
{
    SetKind(v, 0, 1);
    switch (op) {
        case '*': v->value.operation = 3; break;
        case '<': v->value.operation = 4; break;
        case '>': v->value.operation = 5; break;
        default: break;
    }
}

void PA_SetTableFieldVariable(PA_Variable* v, int16_t table, int16_t field)
{
    SetKind(v, 3, 1);
    // The reference holds the field before the table, the reverse of the arguments: table 2, field
    // 5 is stored as 5, 2, 0.
    v->value.tableField = PA_FieldReference{field, table, 0};
}

// Repacks a 42-byte pointer record as a reference. For a variable, byte 0 only selects this
// branch, bytes 2 to 37 move to the front, byte 1 follows them and the int32 at offset 38 comes
// last. The order must match PA_VariableReference. A null v or p changes nothing.
void PA_SetVariableOrFieldReference(PA_Variable* v, PA_Pointer p)
{
    if (!v || !p)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(p);
    if (bytes[0] == 1) {
        SetKind(v, 9, 1);
        std::memcpy(v->value.reference.bytes, bytes + 2, 36);
        v->value.reference.byte1 = bytes[1];
        int32_t last;
        std::memcpy(&last, bytes + 38, sizeof last);
        v->value.reference.value = last;
    } else {
        SetKind(v, 3, 1);
        // Bytes 2 to 5 are the field and then the table, in the order of PA_FieldReference, so one
        // copy of four bytes fills both members.
        std::memcpy(v->value.raw, bytes + 2, 4);
        v->value.tableField.zero = 0;
    }
}

int16_t PA_GetShortParameter(PluginBlock* block, int32_t i)
{
    return ReadAt<int16_t>(Param(block, i));
}

int32_t PA_GetLongParameter(PluginBlock* block, int32_t i)
{
    return ReadAt<int32_t>(Param(block, i));
}

int32_t PA_GetTimeParameter(PluginBlock* block, int32_t i)
{
    return ReadAt<int32_t>(Param(block, i));
}

double PA_GetDoubleParameter(PluginBlock* block, int32_t i)
{
    return ReadAt<double>(Param(block, i));
}

// Answers the address of the parameter and not a copy, so changes made through it reach the
// caller's unistring. A missing parameter gives null.
PA_Unistring* PA_GetStringParameter(PluginBlock* block, int32_t i)
{
    return reinterpret_cast<PA_Unistring*>(Param(block, i));
}

PA_Picture PA_GetPictureParameter(PluginBlock* block, int32_t i)
{
    return ReadAt<PA_Picture>(Param(block, i));
}

PA_Handle PA_GetBlobHandleParameter(PluginBlock* block, int32_t i)
{
    return ReadAt<PA_Handle>(Param(block, i));
}

PA_ObjectRef PA_GetObjectParameter(PluginBlock* block, int32_t i)
{
    return ReadAt<PA_ObjectRef>(Param(block, i));
}

PA_CollectionRef PA_GetCollectionParameter(PluginBlock* block, int32_t i)
{
    return ReadAt<PA_CollectionRef>(Param(block, i));
}

// Unlike the getters that answer by value, a missing parameter leaves a, b and c as they were.
void PA_GetDateParameter(PluginBlock* block, int32_t i, int16_t* a, int16_t* b, int16_t* c)
{
    unsigned char* p = Param(block, i);
    if (!p)
        return;
    const auto date = ReadAt<PA_DateValue>(p);
    if (a)
        *a = date.a;
    if (b)
        *b = date.b;
    if (c)
        *c = date.c;
}

// A missing parameter gives kind 0 and not eVK_Undefined. The copy shares its handles with the
// parameter, so clearing it would affect both.
PA_Variable PA_GetVariableParameter(PluginBlock* block, int32_t i)
{
    return ReadAt<PA_Variable>(Param(block, i));
}

int32_t PA_GetBlobParameter(PluginBlock* block, int32_t i, void* buffer)
{
    PA_Handle h = ReadAt<PA_Handle>(Param(block, i));
    if (!h)
        return 0;
    return pa_detail::CopyHandleBytes(h, buffer);
}

// The host's answer decides how the parameter is read. With bit 23 of param1 clear, the
// parameter's address is the result. With it set, the parameter is a variable record of kind
// eVK_Pointer, and its value is the address of the place that holds the wanted pointer, hence the
// second read. Another kind or a null value then gives null.
void* PA_GetPointerParameter(PluginBlock* block, int16_t i)
{
    HostCallBlock info{};
    info.param3 = pa_detail::FourCC("FAST");
    Call(pa_selector::ApplicationInfo, info);
    unsigned char* p = Param(block, i);
    if ((info.param1 & (int64_t(1) << 23)) == 0)
        return p;
    if (!p)
        return nullptr;
    const auto v = ReadAt<PA_Variable>(p);
    if (v.kind != eVK_Pointer || !v.value.pointer)
        return nullptr;
    return ReadAt<void*>(v.value.pointer);
}

void PA_SetShortParameter(PluginBlock* block, int32_t i, int16_t x)
{
    WriteAt(Param(block, i), x);
}

void PA_SetLongParameter(PluginBlock* block, int32_t i, int32_t x)
{
    WriteAt(Param(block, i), x);
}

void PA_SetTimeParameter(PluginBlock* block, int32_t i, int32_t x)
{
    WriteAt(Param(block, i), x);
}

void PA_SetDoubleParameter(PluginBlock* block, int32_t i, double x)
{
    WriteAt(Param(block, i), x);
}

void PA_SetBlobHandleParameter(PluginBlock* block, int32_t i, PA_Handle h)
{
    WriteAt(Param(block, i), h);
}

void PA_SetDateParameter(PluginBlock* block, int32_t i, int16_t a, int16_t b, int16_t c)
{
    WriteAt(Param(block, i), PA_DateValue{a, b, c});
}

void PA_SetPictureParameter(PluginBlock* block, int32_t i, PA_Picture p)
{
    unsigned char* target = Param(block, i);
    if (!target)
        return;
    // The old picture has to go before the slot is overwritten, because afterwards its reference
    // is lost. An empty slot skips the host call.
    if (PA_Picture old = ReadAt<PA_Picture>(target))
        DisposePicture(old);
    WriteAt(target, p);
}

void PA_SetBlobParameter(PluginBlock* block, int32_t i, const void* data, int32_t len)
{
    unsigned char* target = Param(block, i);
    if (!target)
        return;
    // Null data stores a null handle, whatever len is.
    WriteAt(target, data ? pa_detail::HandleFromBytes(data, len) : PA_Handle(nullptr));
}

// Hands v over without duplicating it: the target ends up with the same handles and pointers, so
// the caller must not clear v afterwards while the target is in use.
void PA_SetVariableParameter(PluginBlock* block, int32_t i, PA_Variable v, char clearOld)
{
    auto* target = reinterpret_cast<PA_Variable*>(Param(block, i));
    if (!target)
        return;
    // Must come before the new value is written, or it would clear what v has just handed over.
    if (clearOld)
        PA_ClearVariable(target);
    target->kind = v.kind;
    target->marker = v.marker;
    // Writes only the member that belongs to the kind, not the whole 258-byte union.
    switch (v.kind) {
        case eVK_Real: target->value.real = v.value.real; break;
        case eVK_Date: target->value.date = v.value.date; break;
        case eVK_Boolean: target->value.boolean = v.value.boolean; break;
        case eVK_Longint:
        case eVK_Time: target->value.longint = v.value.longint; break;
        case eVK_Picture:
        case eVK_Pointer:
        case eVK_Object:
        // These four kinds each hold one pointer at the same offset, so copying it as a plain
        // pointer serves them all.
        case eVK_Collection: target->value.pointer = v.value.pointer; break;
        case eVK_Blob: target->value.blob = v.value.blob; break;
        case eVK_Text: target->value.text = v.value.text; break;
        default:
            if (pa_detail::IsArrayKind(v.kind))
                target->value.array = v.value.array;
            break;
    }
}

// The host writes into the local result through block.handle. A null p gives an eVK_Undefined
// record and last error 0, while PA_SetPointerValue reports 4012 for it.
PA_Variable PA_GetPointerValue(PA_Pointer p)
{
    pa_detail::SetLastError(0);
    PA_Variable result;
    std::memset(static_cast<void*>(&result), 0, sizeof result);
    if (!p) {
        result.kind = eVK_Undefined;
        return result;
    }
    HostCallBlock block{};
    block.handle = &result;
    block.param1 = reinterpret_cast<int64_t>(p);
    Call(pa_selector::GetPointerValue, block);
    return result;
}

// The host reads the new value from the local copy v, whose address is good only until this
// function returns.
void PA_SetPointerValue(PA_Pointer p, PA_Variable v)
{
    pa_detail::SetLastError(0);
    if (!p) {
        pa_detail::SetLastError(4012);
        return;
    }
    HostCallBlock block{};
    block.handle = &v;
    block.param1 = reinterpret_cast<int64_t>(p);
    Call(pa_selector::SetPointerValue, block);
}

// Widens x to 64 bits so that no old upper bytes stay in the slot: -1 fills all eight bytes with
// 0xFF.
void PA_ReturnShort(PluginBlock* block, int16_t x)
{
    if (block)
        WriteAt(block->result, int64_t(x));
}

void PA_ReturnLong(PluginBlock* block, int32_t x)
{
    if (block)
        WriteAt(block->result, int64_t(x));
}

void PA_ReturnTime(PluginBlock* block, int32_t x)
{
    PA_ReturnLong(block, x);
}

// A real is written where the slot points, not into the slot; a null address there means nothing
// is written.
void PA_ReturnDouble(PluginBlock* block, double x)
{
    WriteAt(ResultTarget(block), x);
}

void PA_ReturnDate(PluginBlock* block, int16_t a, int16_t b, int16_t c)
{
    WriteAt(ResultTarget(block), PA_DateValue{a, b, c});
}

void PA_ReturnString(PluginBlock* block, const PA_Unichar* text)
{
    auto* u = static_cast<PA_Unistring*>(ResultTarget(block));
    if (!u)
        return;
    HostCallBlock call{};
    // The present record goes in so that the host can work on the text already there, and the
    // record is copied back because its length and text pointer may have changed.
    call.unistring = *u;
    call.handle = const_cast<PA_Unichar*>(text);
    Call(pa_selector::SetUnistring, call);
    *u = call.unistring;
}

void PA_ReturnPicture(PluginBlock* block, PA_Picture p)
{
    if (block)
        WriteAt(block->result, p);
}

void PA_ReturnBlobHandle(PluginBlock* block, PA_Handle h)
{
    if (block)
        WriteAt(block->result, h);
}

void PA_ReturnObject(PluginBlock* block, PA_ObjectRef o)
{
    if (block)
        WriteAt(block->result, o);
}

void PA_ReturnCollection(PluginBlock* block, PA_CollectionRef c)
{
    if (block)
        WriteAt(block->result, c);
}

// Places the handle made by HandleFromBytes directly in the result slot; null data returns a null
// handle.
void PA_ReturnBlob(PluginBlock* block, const void* data, int32_t len)
{
    if (block)
        WriteAt(block->result, data ? pa_detail::HandleFromBytes(data, len) : PA_Handle(nullptr));
}

/*
 * Gives plugins pictures, objects, collections and JSON by two routes. Pictures, properties and
 * elements have selectors of their own, while creating, copying, parsing and querying mostly run
 * numbered host commands through PA_ExecuteCommandByID. Small builders wrap references, text and
 * numbers in zeroed PA_Variable records for those commands. Functions that answer a bare reference
 * or number check the answer's kind first, because the value is meaningful only for the matching
 * kind.
 */
#include "plugin_api/PluginObjects.h"

#include <cstring>

#include "plugin_api/HostCall.h"
#include "plugin_api/Selectors.h"
#include "plugin_api/PluginEntry.h"
#include "plugin_api/PluginVariables.h"
#include "plugin_api/VariableKinds.h"

using pa_detail::Call;

namespace {

// Host command numbers for PA_ExecuteCommandByID. Parsing and stringifying each have a separate
// number for arrays.
constexpr int32_t kCommandStringify = 1217;
constexpr int32_t kCommandParse = 1218;
constexpr int32_t kCommandParseArray = 1219;
constexpr int32_t kCommandCopyObject = 1225;
constexpr int32_t kCommandRemoveProperty = 1226;
constexpr int32_t kCommandStringifyArray = 1228;
constexpr int32_t kCommandPropertyType = 1230;
constexpr int32_t kCommandHasProperty = 1231;
constexpr int32_t kCommandNewObject = 1471;
constexpr int32_t kCommandNewCollection = 1472;

PA_Variable Zeroed()
{
    PA_Variable v;
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    return v;
}

PA_Variable ObjectRecord(PA_ObjectRef o)
{
    PA_Variable v = Zeroed();
    PA_SetObjectVariable(&v, o);
    return v;
}

// A null pointer still gives a text record, with a zeroed value. The record is not cleared by the
// functions here, so disposing the unistring stays with its owner, as PA_CreateObject does for its
// own.
PA_Variable TextRecord(const PA_Unistring* u)
{
    PA_Variable v = Zeroed();
    v.kind = eVK_Text;
    if (u)
        v.value.text = *u;
    return v;
}

PA_Variable LongintRecord(int32_t x)
{
    PA_Variable v = Zeroed();
    PA_SetLongintVariable(&v, x);
    return v;
}

// A command on an object and a property name.
PA_Variable ObjectNameCommand(int32_t command, PA_ObjectRef o, PA_Unistring* name)
{
    PA_Variable params[2] = {ObjectRecord(o), TextRecord(name)};
    return PA_ExecuteCommandByID(command, params, 2);
}

// The record is passed by address: a property read fills it and a property write takes its value
// from it, so it must outlive the call. The kind is needed because objects and collections share
// the same selectors.
HostCallBlock PropertyBlock(void* container, PA_Variable* record, int16_t containerKind)
{
    HostCallBlock block{};
    block.pointer1 = container;
    block.pointer2 = record;
    block.integer = containerKind;
    return block;
}

PA_Unistring UnistringOf(const char16_t* text)
{
    return PA_CreateUnistring(text);
}

}  // namespace

PA_Picture PA_CreatePicture(const void* bytes, int32_t length)
{
    HostCallBlock block{};
    block.pointer1 = const_cast<void*>(bytes);
    block.param1 = length;
    Call(pa_selector::CreatePicture, block);
    return block.picture;
}

void PA_DisposePicture(PA_Picture p)
{
    pa_detail::SetLastError(0);
    HostCallBlock block{};
    block.picture = p;
    Call(pa_selector::DisposePicture, block);
}

PA_Picture PA_DuplicatePicture(PA_Picture p, char flag)
{
    HostCallBlock block{};
    block.picture = p;
    // The flag is inverted for the host: 0 is sent as 1, and any other value as 0.
    block.param1 = flag == 0 ? 1 : 0;
    Call(pa_selector::DuplicatePicture, block);
    return block.picture;
}

PA_Unistring PA_GetPictureData(PA_Picture p, int32_t index, PA_Handle h)
{
    HostCallBlock block{};
    block.picture = p;
    block.param1 = index;
    block.handle = h;
    Call(pa_selector::GetPictureData, block);
    return block.unistring;
}

void* PA_CreateNativePictureForScreen(PA_Picture p)
{
    HostCallBlock block{};
    block.picture = p;
    Call(pa_selector::CreateNativePictureForScreen, block);
    return block.handle;
}

void* PA_CreateNativePictureForPrinting(PA_Picture p)
{
    HostCallBlock block{};
    block.picture = p;
    Call(pa_selector::CreateNativePictureForPrinting, block);
    return block.handle;
}

int32_t PA_GetOstraVersion()
{
    HostCallBlock block{};
    block.param3 = pa_detail::FourCC("FAST");
    Call(pa_selector::ApplicationInfo, block);
    // The request code goes in through param3 and the version comes back in param2.
    return int32_t(block.param2);
}

PA_Variable PA_ExecuteCommandByID(int32_t command, PA_Variable* params, int16_t count)
{
    PA_Variable result = Zeroed();
    if (count < 0)
        count = 0;
    // Eight bytes for each parameter address, so three parameters take 24 bytes.
    const PA_Handle h = pa_detail::NewHandle(int32_t(count) * 8);
    if (!h)
        return result;
    // From here the answer is undefined unless the host fills it in; a handle that could not be
    // made returns the all-zero record instead.
    result.kind = eVK_Undefined;
    result.marker = 0;
    char* addresses = pa_detail::LockHandle(h);
    // Without a place for the record addresses the command cannot be given
    // its parameters: it is not run, and the lock's error is the last error.
    int16_t commandError = 0;
    bool ran = false;
    // A command without parameters needs no address array, so it runs even when the lock gives
    // null.
    if (addresses || count == 0) {
        for (int16_t j = 0; j < count; ++j) {
            // Addresses are stored, not copies, so the host works on the caller's own records.
            // PA_JsonParse depends on this to get its array back.
            PA_Variable* p = params + j;
            std::memcpy(addresses + size_t(j) * 8, &p, sizeof p);
        }
        HostCallBlock block{};
        block.param1 = command;
        block.param2 = count;
        block.pointer1 = addresses;
        block.pointer2 = &result;
        Call(pa_selector::ExecuteCommandByID, block);
        commandError = block.error;
        ran = true;
    }
    // Read before the unlock and dispose, which may replace it. It is used only when the command
    // did not run.
    const int16_t lockError = int16_t(PA_GetLastError());
    pa_detail::UnlockHandle(h);
    pa_detail::DisposeHandle(h);
    pa_detail::SetLastError(ran ? commandError : lockError);
    return result;
}

PA_ObjectRef PA_CreateObject()
{
    // Only the low 16 bits are compared. 0x1630 and above use the new-object command, 0x1400 up to
    // 0x162F parse an empty JSON object instead, and anything lower answers null without running a
    // command.
    const int32_t version = PA_GetOstraVersion() & 0xFFFF;
    if (version >= 0x1630) {
        PA_Variable answer = PA_ExecuteCommandByID(kCommandNewObject, nullptr, 0);
        return answer.kind == eVK_Object ? answer.value.object : nullptr;
    }
    if (version < 0x1400)
        return nullptr;
    PA_Unistring json = UnistringOf(u"{}");
    PA_Variable params[2] = {TextRecord(&json), LongintRecord(eVK_Object)};
    PA_Variable answer = PA_ExecuteCommandByID(kCommandParse, params, 2);
    // Disposed only after the command, since the text record in params was made from this
    // unistring.
    PA_DisposeUnistring(&json);
    return answer.kind == eVK_Object ? answer.value.object : nullptr;
}

void PA_DisposeObject(PA_ObjectRef o)
{
    if (!o)
        return;
    PA_Variable record = ObjectRecord(o);
    // An object is released by wrapping it in a record and clearing that record; collections are
    // released the same way.
    PA_ClearVariable(&record);
}

PA_ObjectRef PA_DuplicateObject(PA_ObjectRef o)
{
    if (!o)
        return nullptr;
    PA_Variable params[1] = {ObjectRecord(o)};
    PA_Variable answer = PA_ExecuteCommandByID(kCommandCopyObject, params, 1);
    return answer.kind == eVK_Object ? answer.value.object : nullptr;
}

PA_Variable PA_GetObjectProperty(PA_ObjectRef o, PA_Unistring* name)
{
    PA_Variable result = Zeroed();
    HostCallBlock block = PropertyBlock(o, &result, eVK_Object);
    if (name)
        block.unistring = *name;
    Call(pa_selector::GetProperty, block);
    return result;
}

// The value arrives by copy, and the host is given the address of that copy, which is valid only
// until this function returns.
void PA_SetObjectProperty(PA_ObjectRef o, PA_Unistring* name, PA_Variable v)
{
    HostCallBlock block = PropertyBlock(o, &v, eVK_Object);
    if (name)
        block.unistring = *name;
    Call(pa_selector::SetProperty, block);
}

void PA_RemoveObjectProperty(PA_ObjectRef o, PA_Unistring* name)
{
    ObjectNameCommand(kCommandRemoveProperty, o, name);
}

char PA_HasObjectProperty(PA_ObjectRef o, PA_Unistring* name)
{
    PA_Variable answer = ObjectNameCommand(kCommandHasProperty, o, name);
    // An answer that is not a boolean, such as the undefined record of a failed command, counts as
    // no property.
    return answer.kind == eVK_Boolean ? char(answer.value.boolean) : char(0);
}

int32_t PA_GetObjectPropertyType(PA_ObjectRef o, PA_Unistring* name)
{
    PA_Variable answer = ObjectNameCommand(kCommandPropertyType, o, name);
    const int32_t kind = answer.kind == eVK_Longint ? answer.value.longint : 0;
    // Type 2 is translated to eVK_Text and other types pass unchanged. An answer that is not a
    // longint gives 0.
    return kind == 2 ? int32_t(eVK_Text) : kind;
}

PA_CollectionRef PA_CreateCollection()
{
    PA_Variable answer = PA_ExecuteCommandByID(kCommandNewCollection, nullptr, 0);
    return answer.kind == eVK_Collection ? answer.value.collection : nullptr;
}

void PA_DisposeCollection(PA_CollectionRef c)
{
    if (!c)
        return;
    PA_Variable record = Zeroed();
    PA_SetCollectionVariable(&record, c);
    PA_ClearVariable(&record);
}

PA_Variable PA_GetCollectionElement(PA_CollectionRef c, int32_t i)
{
    PA_Variable result = Zeroed();
    HostCallBlock block = PropertyBlock(c, &result, eVK_Collection);
    // An element is chosen by this index alone, which is sent as given, and the block's unistring
    // stays unset.
    block.longint = i;
    Call(pa_selector::GetProperty, block);
    return result;
}

void PA_SetCollectionElement(PA_CollectionRef c, int32_t i, PA_Variable v)
{
    HostCallBlock block = PropertyBlock(c, &v, eVK_Collection);
    block.longint = i;
    Call(pa_selector::SetProperty, block);
}

int32_t PA_GetCollectionLength(PA_CollectionRef c)
{
    PA_Unistring name = UnistringOf(u"length");
    PA_Variable length = Zeroed();
    HostCallBlock block = PropertyBlock(c, &length, eVK_Collection);
    // An index of -1 goes with the name in unistring, so the property called length is read in
    // place of an element.
    block.longint = -1;
    block.unistring = name;
    Call(pa_selector::GetProperty, block);
    // Saved before the name is disposed, as that may change the last error.
    const int16_t readError = block.error;
    PA_DisposeUnistring(&name);
    // A failed read answers 0 and stays the last error; only a longint
    // answer is a length.
    if (readError != 0) {
        pa_detail::SetLastError(readError);
        return 0;
    }
    return length.kind == eVK_Longint ? length.value.longint : 0;
}

PA_Variable PA_JsonParse(PA_Unistring* json, int32_t kind)
{
    if (kind == eVK_ArrayObject) {
        PA_Variable params[2] = {TextRecord(json), PA_CreateVariable(eVK_ArrayObject)};
        PA_ExecuteCommandByID(kCommandParseArray, params, 2);
        // The parsed array arrives in the second parameter, which the host fills through its
        // address; the command's own answer is ignored.
        return params[1];
    }
    PA_Variable params[2] = {TextRecord(json), LongintRecord(kind)};
    return PA_ExecuteCommandByID(kCommandParse, params, 2);
}

PA_Unistring PA_JsonStringify(PA_Variable v, char star)
{
    PA_Variable params[2] = {v, Zeroed()};
    PA_SetOperationVariable(&params[1], '*');
    const int32_t command = pa_detail::IsArrayKind(v.kind) ? kCommandStringifyArray : kCommandStringify;
    // The star record is built in either case but reaches the host only when star is nonzero,
    // through the count of 2.
    PA_Variable answer = PA_ExecuteCommandByID(command, params, star ? 2 : 1);
    return PA_GetStringVariable(answer);
}

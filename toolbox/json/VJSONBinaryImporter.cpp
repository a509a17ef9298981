/*
 * Rebuilds a value graph in two alternating steps: _GetValue reads a tag and either completes a
 * plain value or makes an unfilled container, and _GetValueContents fills that container by way of
 * _GetValue for each member or element. Whoever called _GetValue places the container between the
 * two steps. The methods share the position fPos, which only moves forward. GetValue creates the
 * resolver after the root is read and before its contents are, so that references can be looked up
 * from the root. An error ends the read and is passed up through the levels.
 */
#include "toolbox/json/VJSONBinaryImporter.h"

#include <cstring>
#include <vector>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/JSONBinaryForm.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONBinaryWriter.h"
#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONObjectFactory.h"
#include "toolbox/json/VJSONPointerResolver.h"
#include "toolbox/json/VJSONStamp.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VTime.h"

namespace vemo {

namespace {

using namespace json_binary;

// The object takes the class of the class object (when it is one), built
// as far as the class's depth.
void TakeClass(VJSONObject* object, const VJSONObject* classObject)
{
    // Both callers may pass a null class object, when no class was found. Without a class the
    // object is left as it is.
    if (VJSONClass* jsonClass = VJSONClass::FromClassObject(classObject)) {
        object->_SetClass(jsonClass);
        object->SetConstructionLevel(jsonClass->GetDepth());
    }
}

}  // namespace

// Null data gets length 0 whatever was passed, so _Left() is 0. The bytes are pointed to, not
// copied.
VJSONBinaryImporter::VJSONBinaryImporter(const void* data, size_t length, VJSONStamp* stamp)
    : fStamp(stamp), fStart(static_cast<const uint8*>(data)), fLength(data != nullptr ? length : 0)
{
    if (fStamp != nullptr)
        fStamp->Retain();
}

VJSONBinaryImporter::~VJSONBinaryImporter()
{
    if (fResolver != nullptr)
        fResolver->Release();
    if (fStamp != nullptr)
        fStamp->Release();
}

// Reads all of `size` or nothing: when too little is left, the position does not move. fPos never
// passes fLength, so the subtraction in _Left() cannot wrap. Copying bytewise makes the alignment
// of the data irrelevant.
bool VJSONBinaryImporter::_Read(void* out, size_t size)
{
    if (size > _Left())
        return false;
    std::memcpy(out, fStart + fPos, size);
    fPos += size;
    return true;
}

VError VJSONBinaryImporter::_Fail(VError error)
{
    vemo::_ThrowError(error);
    return error;
}

VError VJSONBinaryImporter::_ReadUnits(int64 count, VString& out)
{
    // Dividing what is left, instead of multiplying the count, cannot overflow. With 9 bytes left
    // at most 4 units fit, so a count of 5 is refused before the vector is sized.
    if (count < 0 || static_cast<uint64>(count) > _Left() / sizeof(UniChar))
        return _Fail(VE_STREAM_EOF);
    const size_t size = static_cast<size_t>(count) * sizeof(UniChar);
    // The units may be unaligned in the data.
    if (count == 0) {
        out.Clear();
    } else {
        std::vector<UniChar> units(static_cast<size_t>(count));
        std::memcpy(units.data(), fStart + fPos, size);
        out = VString(units.data(), static_cast<int32>(count));
    }
    fPos += size;
    return VE_OK;
}

VError VJSONBinaryImporter::GetValue(VJSONValue& out)
{
    out.SetUndefined();
    if (fStart == nullptr)
        return VE_OK;
    bool isNewContainer = false;
    VError error = _GetValue(out, isNewContainer);
    if (fResolver != nullptr)
        fResolver->Release();
    // Made exactly here: the resolver needs the root container, and references in the contents
    // need the resolver.
    fResolver = new VJSONPointerResolver(out, nullptr, nullptr, nullptr);
    if (error == VE_OK && isNewContainer)
        error = _GetValueContents(out, 0);
    return error;
}

// Strings, numbers and dates are complete on return. For a new object or array the position is
// left at its first member or element, and the caller must place the value and then pass it to
// _GetValueContents.
VError VJSONBinaryImporter::_GetValue(VJSONValue& out, bool& isNewContainer)
{
    isNewContainer = false;
    uint8 tag = 0;
    if (!_Read(&tag, 1))
        return _Fail(VE_STREAM_EOF);
    switch (tag) {
        case JSON_null: out.SetNull(); return VE_OK;
        case JSON_false: out.SetBool(false); return VE_OK;
        case JSON_true: out.SetBool(true); return VE_OK;
        case JSON_undefined: out.SetUndefined(); return VE_OK;
        case JSON_string: {
            int32 count = 0;
            if (!_Read(&count, sizeof(count)))
                return _Fail(VE_STREAM_EOF);
            VString text;
            if (const VError error = _ReadUnits(count, text); error != VE_OK)
                return error;
            out.SetString(text);
            return VE_OK;
        }
        case JSON_number: {
            double number = 0;
            if (!_Read(&number, sizeof(number)))
                return _Fail(VE_STREAM_EOF);
            out.SetNumber(number);
            return VE_OK;
        }
        case JSON_date: {
            int64 milliseconds = 0;
            if (!_Read(&milliseconds, sizeof(milliseconds)))
                return _Fail(VE_STREAM_EOF);
            VTime time;
            time.FromMilliseconds(milliseconds);
            out.SetTime(time);
            return VE_OK;
        }
        case JSON_object: {
            int16 mark = 0;
            // The two bytes are only looked at. Unless they are the undefined mark they stay
            // unread, because they are the first name's length or an end mark, which
            // _GetObjectContents reads.
            if (_Left() < sizeof(mark))
                return _Fail(VE_STREAM_EOF);
            std::memcpy(&mark, fStart + fPos, sizeof(mark));
            if (mark == kUndefinedMark) {
                fPos += sizeof(mark);
                out.SetUndefined();
                return VE_OK;
            }
            auto* object = new VJSONObject();
            if (fStamp != nullptr)
                object->SetJSONStamp(fStamp);
            out.SetObject(object);
            object->Release();  // `out` holds it
            isNewContainer = true;
            return VE_OK;
        }
        case JSON_array: {
            int32 count = 0;
            if (!_Read(&count, sizeof(count)))
                return _Fail(VE_STREAM_EOF);
            if (count == -2) {
                out.SetUndefined();
                return VE_OK;
            }
            // Each element needs one byte at least, beyond those that the
            // arrays being filled still need.
            const size_t free = _Left() > fPromised ? _Left() - fPromised : 0;
            // Example: while an outer array of 3 reads its first element, fPromised is 2. With 10
            // bytes left after this inner count, 8 are free, so an inner count of 9 is refused
            // although 9 bytes exist.
            if (count < 0 || static_cast<uint64>(count) > free)
                return _Fail(VE_STREAM_EOF);
            auto* array = new VJSONArray();
            if (fStamp != nullptr)
                array->SetJSONStamp(fStamp);
            out.SetArray(array);
            array->Release();  // `out` holds it
            // The slots start as null, so an array whose reading stops early keeps null in those
            // not reached.
            if (!array->Resize(static_cast<size_t>(count), JSON_null))
                return _Fail(VE_MEMORY_FULL);
            isNewContainer = true;
            return VE_OK;
        }
        case kTagReference: {
            int32 count = 0;
            if (!_Read(&count, sizeof(count)))
                return _Fail(VE_STREAM_EOF);
            VString pointer;
            if (const VError error = _ReadUnits(count, pointer); error != VE_OK)
                return error;
            // isNewContainer stays false, so the caller does not try to fill the target a second
            // time; its contents stand elsewhere in the data. Undefined is also the result when
            // there is no resolver yet.
            out.SetUndefined();
            if (fResolver != nullptr) {
                VRefPtr<VJSONObject> reference(new VJSONObject());
                reference->SetProperty(VJSONPointerResolver::sRefPropertyName, VJSONValue(pointer));
                fResolver->ResolveOnePointer(reference.Get(), false, out);
            }
            return VE_OK;
        }
        default: {
            // A kind this reader does not define: skipped by its size, which
            // counts itself.
            uint32 size = 0;
            if (_Left() < sizeof(size))
                return _Fail(VE_STREAM_EOF);
            // Looked at without moving, since the size includes its own 4 bytes: a size of 10
            // means this field and 6 more bytes, passed in one step. A size below 4 contradicts
            // that and is refused.
            std::memcpy(&size, fStart + fPos, sizeof(size));
            if (size < sizeof(size) || size > _Left())
                return _Fail(VE_STREAM_EOF);
            fPos += size;
            out.SetUndefined();
            return VE_OK;
        }
    }
}

VError VJSONBinaryImporter::_GetValueContents(VJSONValue& value, int32 depth)
{
    // The root comes with depth 0 and each level passes on one more, so 1024 nested containers are
    // read and the next one is refused, the same limit as the writer's. The free stack is tested
    // too, because each level recurses.
    if (depth >= VJSONBinaryWriter::kMaxDepth || VTaskMgr::Get()->GetCurrentFreeStackSize() <= kMinimumFreeStack)
        return _Fail(kErrorNoStack);
    if (VJSONObject* object = value.GetObject())
        return _GetObjectContents(object, depth + 1);
    if (VJSONArray* array = value.GetArray())
        return _GetArrayContents(array, depth + 1);
    return VE_OK;
}

// Members come without a total, so the loop runs until an end mark stands where a name length
// would. The plain mark returns at once; only the mark with a payload leads to the code after the
// loop.
VError VJSONBinaryImporter::_GetObjectContents(VJSONObject* object, int32 depth)
{
    for (;;) {
        int16 count = 0;
        if (!_Read(&count, sizeof(count)))
            return _Fail(VE_STREAM_EOF);
        if (count == kEndPlain)
            return VE_OK;
        if (count == kEndWithPayload)
            break;
        // Only the mark's two bytes are consumed. A count of 0 is no mark but a member with an
        // empty name.
        if (count < 0)
            continue;  // an unknown mark at a member position
        VString name;
        if (const VError error = _ReadUnits(count, name); error != VE_OK)
            return error;
        VJSONValue value;
        bool isNewContainer = false;
        const VError error = _GetValue(value, isNewContainer);
        // Placed before it is filled, so that a reference inside reaches it.
        object->SetProperty(name, value);
        // Tested only after the value was placed, so the object keeps what was read of it, such as
        // an array that could not be sized.
        if (error != VE_OK)
            return error;
        if (isNewContainer) {
            if (const VError inner = _GetValueContents(value, depth); inner != VE_OK)
                return inner;
        }
    }
    uint32 signature = 0;
    int64 length = 0;
    if (!_Read(&signature, sizeof(signature)) || !_Read(&length, sizeof(length)))
        return _Fail(VE_STREAM_EOF);
    if (length < 0 || static_cast<uint64>(length) > _Left())
        return _Fail(VE_STREAM_EOF);
    const uint8* payload = fStart + fPos;
    const size_t payloadLength = static_cast<size_t>(length);
    // Moved past the payload before it is interpreted, so reading goes on behind it however much
    // of it gets used.
    fPos += payloadLength;
    VRefPtr<VJSONObject> classObject;
    if (signature == kSignatureClass) {
        _CreateObjectWithClass(object, payload, payloadLength, classObject);
        return VE_OK;
    }
    VError error = VE_OK;
    // No creator for the signature: the object stays plain.
    if (IJSONObject* native = VJSONObjectFactory::Get()->CreateForSignature(object, signature, payload, payloadLength,
                                                                            classObject, &error)) {
        // Installed even if the creator also set an error; the class is still taken and the error
        // returned at the end.
        object->_SetImplementation(native);
        native->Release();  // the object holds it
    }
    TakeClass(object, classObject.Get());
    return error;
}

VError VJSONBinaryImporter::_GetArrayContents(VJSONArray* array, int32 depth)
{
    const size_t count = array->GetCount();
    // Adds to what the outer arrays still need. For 3 elements the total rises by 3, and it is 2
    // above the outer share while the first one is read.
    fPromised += count;
    for (size_t i = 0; i < count; ++i) {
        --fPromised;  // this element's bytes are read now
        VJSONValue value;
        bool isNewContainer = false;
        VError error = _GetValue(value, isNewContainer);
        // After an error that yielded no value the slot keeps the null from Resize. An undefined
        // that was read without error is stored.
        if (error == VE_OK || !value.IsUndefined())
            array->SetAt(i, value, false);
        if (error == VE_OK && isNewContainer)
            error = _GetValueContents(value, depth);
        if (error != VE_OK)
            return error;  // the read stops here: what is promised no longer counts
    }
    return VE_OK;
}

void VJSONBinaryImporter::_CreateObjectWithClass(VJSONObject* object, const uint8* payload, size_t length,
                                                 VRefPtr<VJSONObject>& outClassObject)
{
    // The store's name, then the class name; a count that is negative or
    // longer than the payload leaves that name empty.
    VString names[2];
    // Counts within the payload, apart from fPos. For store "ds" and class "Person" the steps are
    // 2, 4, 2 and 12 bytes, 20 in all.
    size_t position = 0;
    for (VString& name : names) {
        int16 count = 0;
        // `position` never passes `length`, so the subtraction cannot wrap. A payload that ends
        // here leaves this name and any later one empty.
        if (length - position < sizeof(count))
            break;
        std::memcpy(&count, payload + position, sizeof(count));
        position += sizeof(count);
        // After a refused count the position stands right behind it, and the next name's count is
        // read from there.
        if (count < 0 || static_cast<size_t>(count) > (length - position) / sizeof(UniChar))
            continue;
        for (int16 i = 0; i < count; ++i) {
            UniChar unit;
            std::memcpy(&unit, payload + position, sizeof(unit));
            position += sizeof(unit);
            name.AppendUniChar(unit);
        }
    }
    // A class the process does not know leaves the object plain.
    outClassObject.Clear();
    // Without a current process the class object stays null, as just cleared.
    if (const VProcess* process = VProcess::Get())
        outClassObject = process->GetClassObject(names[0], names[1]);
    TakeClass(object, outClassObject.Get());
}

}  // namespace vemo

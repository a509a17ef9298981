/*
 * Walks a value graph depth first and appends each value's tag and data to the caller's buffer.
 * _StreamValue writes plain values itself and sends containers through _StreamReference, which
 * writes a reference for one already met; otherwise _StreamObject or _StreamArray writes it in
 * full. The current place is a chain of PathPart records on the call stack, from which the pointer
 * text of a first occurrence is built. fFirstOccurrences keeps those texts and is never cleared,
 * which is why a writer serves one value.
 */
#include "toolbox/json/VJSONBinaryWriter.h"

#include <cstring>
#include <limits>
#include <vector>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/JSONBinaryForm.h"
#include "toolbox/json/IJSONObject.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VTime.h"

namespace vemo {

namespace {

using namespace json_binary;

// The root class "Object": its objects need no class payload.
bool IsRootClass(const VJSONClass& jsonClass)
{
    // Both tests count: a class that shares only the name or only the depth still gets its
    // payload, so that the reader can look it up.
    return jsonClass.GetDepth() == 0 && jsonClass.GetName().EqualToStringRaw(VString("Object"));
}

}  // namespace

VError VJSONBinaryWriter::_Add(Buffer& buffer, const void* bytes, size_t size)
{
    if (buffer.AddData(bytes, size))
        return VE_OK;
    _ThrowError(VE_MEMORY_FULL);
    return VE_MEMORY_FULL;
}

VError VJSONBinaryWriter::_CheckStack(int32 depth)
{
    // Callers pass the level of the container about to be written, counted from 1, so 1024 nested
    // ones pass and the next fails. The free stack is tested too, because the recursion may use it
    // up earlier.
    if (depth <= kMaxDepth && VTaskMgr::Get()->GetCurrentFreeStackSize() > kMinimumFreeStack)
        return VE_OK;
    _ThrowError(kErrorNoStack);
    return kErrorNoStack;
}

// The links lead from the innermost step up to the root, so the steps are collected and then
// written in reverse. The root has no parent and is left out, which gives "#" for the root itself.
// Element 2 of a property "a/b" gives "#/a~1b/2".
void VJSONBinaryWriter::BuildPathPointerString(const PathPart* path, VString& out)
{
    std::vector<const PathPart*> steps;
    for (const PathPart* step = path; step != nullptr && step->fParent != nullptr; step = step->fParent)
        steps.push_back(step);
    out.FromCString("#");
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        out.AppendUniChar(u'/');
        const PathPart* step = *it;
        if (step->fName == nullptr) {
            out.AppendLong8(static_cast<int64>(step->fIndex));
            continue;
        }
        const UniChar* units = step->fName->GetCPointer();
        const int32 length = step->fName->GetLength();
        for (int32 i = 0; i < length; ++i) {
            // Each unit is looked at once and appended text is not looked at again, so the "~" of
            // an escape is not escaped itself: "50%~" becomes "50%25~0".
            if (units[i] == u'~')
                out.AppendCString("~0");
            else if (units[i] == u'/')
                out.AppendCString("~1");
            else if (units[i] == u'%')
                out.AppendCString("%25");  // the reader percent-decodes the text
            else
                out.AppendUniChar(units[i]);
        }
    }
}

// Containers are recognised by address, not by content: two equal but separate objects are both
// written in full. True means that a reference was written or that writing it failed; the caller
// returns `error` in both cases.
bool VJSONBinaryWriter::_StreamReference(const void* container, Buffer& buffer, const PathPart* path, VError& error)
{
    const auto found = fFirstOccurrences.find(container);
    if (found == fFirstOccurrences.end()) {
        // Recorded before the container is written, so that a cycle back to
        // it becomes a reference.
        VString pointer;
        BuildPathPointerString(path, pointer);
        // Keeps finished text instead of the path, whose parts live in stack frames that may be
        // gone when the container is met again.
        fFirstOccurrences.emplace(container, pointer);
        return false;
    }
    const VString& pointer = found->second;
    const int32 length = pointer.GetLength();
    error = _Add(buffer, &kTagReference, 1);
    if (error == VE_OK)
        error = _Add(buffer, &length, sizeof(length));
    if (error == VE_OK)
        error = _Add(buffer, pointer.GetCPointer(), static_cast<size_t>(length) * sizeof(UniChar));
    return true;
}

VError VJSONBinaryWriter::StreamValue(const VJSONValue& value, Buffer& buffer)
{
    // A part without a parent marks the root; its name and index are not read.
    const PathPart root{nullptr, nullptr, 0};
    return _StreamValue(value, buffer, &root, 0);
}

VError VJSONBinaryWriter::StreamObject(const VJSONObject* object, Buffer& buffer)
{
    const PathPart root{nullptr, nullptr, 0};
    // _StreamObject does not pass through _StreamReference, so the root is recorded here.
    // Otherwise a property leading back to the root would hold a second full copy of it.
    if (object != nullptr)
        fFirstOccurrences.emplace(object, VString("#"));
    return _StreamObject(object, buffer, &root, 0);
}

VError VJSONBinaryWriter::StreamArray(const VJSONArray* array, Buffer& buffer)
{
    const PathPart root{nullptr, nullptr, 0};
    // Recorded by hand as in StreamObject, so that an element leading back to the root becomes the
    // reference "#".
    if (array != nullptr)
        fFirstOccurrences.emplace(array, VString("#"));
    return _StreamArray(array, buffer, &root, 0);
}

VError VJSONBinaryWriter::_StreamValue(const VJSONValue& value, Buffer& buffer, const PathPart* path, int32 depth)
{
    const JSONType type = value.GetType();
    // Null for plain values, and also for an object or array type that holds no container, which
    // the switch below writes as null.
    const void* container = value.GetObject() != nullptr ? static_cast<const void*>(value.GetObject())
                                                         : static_cast<const void*>(value.GetArray());
    if (container != nullptr) {
        VError error = VE_OK;
        if (_StreamReference(container, buffer, path, error))
            return error;
        if (type == JSON_object)
            return _StreamObject(value.GetObject(), buffer, path, depth);
        return _StreamArray(value.GetArray(), buffer, path, depth);
    }
    // The type's number is the tag, so the JSONType values are part of the stored form:
    // renumbering them would make existing data unreadable.
    uint8 tag = static_cast<uint8>(type);
    switch (type) {
        case JSON_object:
        case JSON_array: tag = JSON_null; [[fallthrough]];
        case JSON_null:
        case JSON_false:
        case JSON_true:
        case JSON_undefined: return _Add(buffer, &tag, 1);
        case JSON_string: {
            // The length counts units, not bytes: "abc" takes 1 + 4 + 6 = 11 bytes, an empty
            // string only the tag and a 0.
            const VInlineString& text = value.GetInlineString();
            const int32 length = text.fLength;
            VError error = _Add(buffer, &tag, 1);
            if (error == VE_OK)
                error = _Add(buffer, &length, sizeof(length));
            if (error == VE_OK && length > 0)
                error = _Add(buffer, text.fString, static_cast<size_t>(length) * sizeof(UniChar));
            return error;
        }
        case JSON_number: {
            const double number = value.GetNumber();
            VError error = _Add(buffer, &tag, 1);
            return error == VE_OK ? _Add(buffer, &number, sizeof(number)) : error;
        }
        case JSON_date: {
            VTime time;
            value.GetTime(time);
            if (time.IsNull()) {
                // A date the calendar cannot place reads back as null.
                tag = JSON_null;
                return _Add(buffer, &tag, 1);
            }
            const int64 milliseconds = time.GetMilliseconds();
            VError error = _Add(buffer, &tag, 1);
            return error == VE_OK ? _Add(buffer, &milliseconds, sizeof(milliseconds)) : error;
        }
    }
    return _Add(buffer, &tag, 1);
}

VError VJSONBinaryWriter::_StreamArray(const VJSONArray* array, Buffer& buffer, const PathPart* path, int32 depth)
{
    if (array == nullptr) {
        const uint8 tag = JSON_null;
        return _Add(buffer, &tag, 1);
    }
    // Arrays nest as deep as objects do, so they are held to the same stack
    // check.
    if (const VError error = _CheckStack(depth + 1); error != VE_OK)
        return error;
    const uint8 tag = JSON_array;
    const size_t count = array->GetCount();
    // The count field is a signed 32-bit number. The test comes before the tag, so a refused array
    // adds nothing to the buffer.
    if (count > static_cast<size_t>(std::numeric_limits<int32>::max())) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    const int32 count32 = static_cast<int32>(count);
    VError error = _Add(buffer, &tag, 1);
    if (error == VE_OK)
        error = _Add(buffer, &count32, sizeof(count32));
    for (size_t i = 0; error == VE_OK && i < count; ++i) {
        // Parts of deeper levels point to this one, so it must live until the element is written.
        const PathPart step{path, nullptr, i};
        error = _StreamValue(array->GetAt(i), buffer, &step, depth + 1);
    }
    return error;
}

VError VJSONBinaryWriter::_StreamObject(const VJSONObject* object, Buffer& buffer, const PathPart* path, int32 depth)
{
    if (object == nullptr) {
        const uint8 tag = JSON_null;
        return _Add(buffer, &tag, 1);
    }
    const IJSONObject* native = object->GetImplementation();
    if (native != nullptr) {
        // A native part may have another value written in its object's
        // place; one level deeper, so that a chain of such values ends.
        VJSONValue replacement(const_cast<VJSONObject*>(object));
        // `replacement` starts as the object itself, so a native part that leaves it alone changes
        // nothing.
        native->IJSON_GetValueToWriteToBuffer(replacement);
        if (replacement.GetObject() != object) {
            if (const VError error = _CheckStack(depth + 1); error != VE_OK)
                return error;
            // The path stays the same, as the replacement stands in the object's place. If the
            // object is met again, the reference names this path, where the replacement is.
            return _StreamValue(replacement, buffer, path, depth + 1);
        }
    }
    if (const VError error = _CheckStack(depth + 1); error != VE_OK)
        return error;
    const uint8 tag = JSON_object;
    VError error = _Add(buffer, &tag, 1);
    // With a payload the native part writes its own data: only the own
    // properties go as members. Getter names never do.
    const uint32 signature = native != nullptr ? native->IJSON_GetBinarySignature() : 0;
    for (VJSONPropertyConstOrderedIterator it(object, signature != 0 ? 3 : 2); error == VE_OK && it.IsValid(); ++it) {
        const VString name = it.GetName();
        // The length shares its signed field with the negative marks, so a longer name could be
        // taken for one.
        if (name.GetLength() > 32767) {
            _ThrowError(VE_INVALID_PARAMETER);
            return VE_INVALID_PARAMETER;
        }
        const int16 length = static_cast<int16>(name.GetLength());
        error = _Add(buffer, &length, sizeof(length));
        if (error == VE_OK && length > 0)
            error = _Add(buffer, name.GetCPointer(), static_cast<size_t>(length) * sizeof(UniChar));
        if (error != VE_OK)
            break;
        const PathPart step{path, &name, 0};
        if (it.IsOnEntry()) {
            error = _StreamValue(it.GetValueRef(), buffer, &step, depth + 1);
            continue;
        }
        // A name of the walk's list (a shared object's, or the native
        // part's): an own property is taken as it is, any other is read.
        VJSONValue value = object->GetOwnProperty(name);
        // Undefined stands for "no own property", so an own property that is undefined is read
        // through the iterator too.
        if (value.IsUndefined())
            value = it.GetValue();
        error = _StreamValue(value, buffer, &step, depth + 1);
    }
    if (error != VE_OK)
        return error;
    // A native payload rules out the class payload below, since an object has one end mark. The
    // creator on the reading side can name the class itself.
    if (signature != 0) {
        error = _Add(buffer, &kEndWithPayload, sizeof(kEndWithPayload));
        if (error == VE_OK)
            error = _Add(buffer, &signature, sizeof(signature));
        if (error != VE_OK)
            return error;
        // The native part must append both the length and the payload, because the reader expects
        // them right after the signature.
        VError nativeError = VE_OK;
        switch (native->IJSON_WriteToBuffer(buffer, nativeError)) {
            case eJSONStatusDone: return VE_OK;
            case eJSONStatusNotHandled: {
                // The mark and signature are already in the buffer, so a length of 0 is needed to
                // complete the form.
                const int64 empty = 0;
                return _Add(buffer, &empty, sizeof(empty));
            }
            // A failure that names no error must not pass as success, so a general error replaces
            // VE_OK.
            default: return nativeError != VE_OK ? nativeError : VE_UNKNOWN_ERROR;
        }
    }
    const VJSONClass* jsonClass = object->GetClass();
    // An object with a native part but no signature gets the plain end mark, even if it has a
    // class.
    if (native == nullptr && jsonClass != nullptr && !IsRootClass(*jsonClass))
        return _StreamClassPayload(*jsonClass, buffer);
    return _Add(buffer, &kEndPlain, sizeof(kEndPlain));
}

VError VJSONBinaryWriter::_StreamClassPayload(const VJSONClass& jsonClass, Buffer& buffer)
{
    const VString& store = jsonClass.GetOwnerStoreName();
    const VString& name = jsonClass.GetName();
    if (store.GetLength() > 32767 || name.GetLength() > 32767) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    // Two counts take 4 bytes and each unit 2: "ds" and "Person" give 4 + 2 * (2 + 6) = 20. The
    // reader moves on by this length, so it must equal what the loop below writes.
    const int64 length = 4 + 2 * (static_cast<int64>(store.GetLength()) + name.GetLength());
    VError error = _Add(buffer, &kEndWithPayload, sizeof(kEndWithPayload));
    if (error == VE_OK)
        error = _Add(buffer, &kSignatureClass, sizeof(kSignatureClass));
    if (error == VE_OK)
        error = _Add(buffer, &length, sizeof(length));
    // The names carry no labels, so _CreateObjectWithClass relies on this order. After an error
    // the loop runs out without writing.
    for (const VString* text : {&store, &name}) {
        const int16 count = static_cast<int16>(text->GetLength());
        if (error == VE_OK)
            error = _Add(buffer, &count, sizeof(count));
        if (error == VE_OK && count > 0)
            error = _Add(buffer, text->GetCPointer(), static_cast<size_t>(count) * sizeof(UniChar));
    }
    return error;
}

}  // namespace vemo

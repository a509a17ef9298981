#include "toolbox/json/VJSONBinaryWriter.h"

#include <cstring>
#include <limits>
#include <vector>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VTime.h"

namespace vemo {

namespace {

constexpr VError kErrorNoStack = MakeVError(kSIGNATURE_VEMO, 108);
constexpr uint64 kMinimumFreeStack = 10239;
constexpr uint8 kTagReference = 0xFF;
constexpr int16 kEndPlain = -1;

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
    if (depth <= kMaxDepth && VTaskMgr::Get()->GetCurrentFreeStackSize() > kMinimumFreeStack)
        return VE_OK;
    _ThrowError(kErrorNoStack);
    return kErrorNoStack;
}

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

bool VJSONBinaryWriter::_StreamReference(const void* container, Buffer& buffer, const PathPart* path, VError& error)
{
    const auto found = fFirstOccurrences.find(container);
    if (found == fFirstOccurrences.end()) {
        // Recorded before the container is written, so that a cycle back to
        // it becomes a reference.
        VString pointer;
        BuildPathPointerString(path, pointer);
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
    const PathPart root{nullptr, nullptr, 0};
    return _StreamValue(value, buffer, &root, 0);
}

VError VJSONBinaryWriter::StreamObject(const VJSONObject* object, Buffer& buffer)
{
    const PathPart root{nullptr, nullptr, 0};
    if (object != nullptr)
        fFirstOccurrences.emplace(object, VString("#"));
    return _StreamObject(object, buffer, &root, 0);
}

VError VJSONBinaryWriter::StreamArray(const VJSONArray* array, Buffer& buffer)
{
    const PathPart root{nullptr, nullptr, 0};
    if (array != nullptr)
        fFirstOccurrences.emplace(array, VString("#"));
    return _StreamArray(array, buffer, &root, 0);
}

VError VJSONBinaryWriter::_StreamValue(const VJSONValue& value, Buffer& buffer, const PathPart* path, int32 depth)
{
    const JSONType type = value.GetType();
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
    uint8 tag = static_cast<uint8>(type);
    switch (type) {
        case JSON_object:
        case JSON_array: tag = JSON_null; [[fallthrough]];
        case JSON_null:
        case JSON_false:
        case JSON_true:
        case JSON_undefined: return _Add(buffer, &tag, 1);
        case JSON_string: {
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
    if (count > static_cast<size_t>(std::numeric_limits<int32>::max())) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    const int32 count32 = static_cast<int32>(count);
    VError error = _Add(buffer, &tag, 1);
    if (error == VE_OK)
        error = _Add(buffer, &count32, sizeof(count32));
    for (size_t i = 0; error == VE_OK && i < count; ++i) {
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
    if (const VError error = _CheckStack(depth + 1); error != VE_OK)
        return error;
    const uint8 tag = JSON_object;
    VError error = _Add(buffer, &tag, 1);
    // Own properties in insertion order, without the class's getter names.
    for (VJSONPropertyConstOrderedIterator it(object, 2); error == VE_OK && it.IsValid(); ++it) {
        const VString name = it.GetName();
        if (name.GetLength() > 32767) {
            _ThrowError(VE_INVALID_PARAMETER);
            return VE_INVALID_PARAMETER;
        }
        const int16 length = static_cast<int16>(name.GetLength());
        error = _Add(buffer, &length, sizeof(length));
        if (error == VE_OK && length > 0)
            error = _Add(buffer, name.GetCPointer(), static_cast<size_t>(length) * sizeof(UniChar));
        if (error == VE_OK) {
            const PathPart step{path, &name, 0};
            error = _StreamValue(it.GetValueRef(), buffer, &step, depth + 1);
        }
    }
    if (error != VE_OK)
        return error;
    // Objects carry no native part nor class other than "Object" yet: every
    // object ends with the plain mark.
    return _Add(buffer, &kEndPlain, sizeof(kEndPlain));
}

}  // namespace vemo

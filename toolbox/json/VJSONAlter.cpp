/*
 * Each constructor performs its whole change at once, and the object keeps no state afterwards.
 * The storing forms convert their argument to a VJSONValue and pass it to _Store, which makes the
 * target an object and then sets the path. Removal and the target-only form bypass _Store.
 */
#include "toolbox/json/VJSONAlter.h"

#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/values/VTime.h"

namespace vemo {

void VJSONAlter::_MakeObject(VJSONValue& target)
{
    if (!target.IsObject())
        target = VJSONValue(JSON_object);
}

void VJSONAlter::_Store(VJSONValue& target, const VString& path, const VJSONValue& value)
{
    _MakeObject(target);
    // GetObject is not null here because _MakeObject has just run.
    target.GetObject()->SetPropertyWithPath(path, value, nullptr);
}

VJSONAlter::VJSONAlter(VJSONValue& target, const VString& path, bool value)
{
    _Store(target, path, VJSONValue(value ? JSON_true : JSON_false));
}

VJSONAlter::VJSONAlter(VJSONValue& target, const VString& path, int value)
{
    // A double holds every 32-bit integer exactly, so nothing is lost.
    _Store(target, path, VJSONValue(static_cast<double>(value)));
}

VJSONAlter::VJSONAlter(VJSONValue& target, const VString& path, double value)
{
    _Store(target, path, VJSONValue(value));
}

VJSONAlter::VJSONAlter(VJSONValue& target, const VString& path, const VString& value)
{
    _Store(target, path, VJSONValue(value));
}

// Without this overload a string literal would choose the bool form, as pointer to bool is a
// standard conversion and beats the one to VString.
VJSONAlter::VJSONAlter(VJSONValue& target, const VString& path, const char* value)
{
    _Store(target, path, VJSONValue(VString(value)));
}

VJSONAlter::VJSONAlter(VJSONValue& target, const VString& path, const UniChar* value)
{
    _Store(target, path, VJSONValue(VString(value)));
}

VJSONAlter::VJSONAlter(VJSONValue& target, const VString& path, const VJSONValue& value)
{
    _Store(target, path, value);
}

VJSONAlter::VJSONAlter(VJSONValue& target, const VString& path, JSONType type, VJSONArray** outArray)
{
    const VJSONValue value(type);
    // Set before the store, so it is filled in even if the path fails. The caller gets no
    // reference and may use the pointer just while something else keeps the array alive.
    if (outArray != nullptr)
        *outArray = type == JSON_array ? value.GetArray() : nullptr;
    _Store(target, path, value);
}

VJSONAlter::VJSONAlter(VJSONValue& target, const VString& path, const VTime& value)
{
    VString text;
    value.GetJSONString(text, 0);
    _Store(target, path, VJSONValue(text));
}

VJSONAlter::VJSONAlter(VJSONValue& target, const VString& path)
{
    // A target that is not an object stays as it is. The path "a.b" removes a property with that
    // very name, not b inside a.
    if (VJSONObject* object = target.GetObject())
        object->RemoveProperty(path);
}

VJSONAlter::VJSONAlter(VJSONValue& target)
{
    _MakeObject(target);
}

}  // namespace vemo

#pragma once
// One change to a JSON value through a property path, made by constructing
// a VJSONAlter on the stack. Every form but the removal first turns a value
// that is not an object into a new empty object (dropping what it held),
// then stores its value with VJSONObject::SetPropertyWithPath; failures of
// the path stay on the error context.

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

class VJSONArray;
class VTime;

class VJSONAlter {
public:
    VJSONAlter(VJSONValue& target, const VString& path, bool value);
    VJSONAlter(VJSONValue& target, const VString& path, int value);
    VJSONAlter(VJSONValue& target, const VString& path, double value);
    VJSONAlter(VJSONValue& target, const VString& path, const VString& value);
    VJSONAlter(VJSONValue& target, const VString& path, const char* value);
    VJSONAlter(VJSONValue& target, const VString& path, const UniChar* value);
    VJSONAlter(VJSONValue& target, const VString& path, const VJSONValue& value);
    // A new value of the type (new empty containers for objects and
    // arrays); `outArray`, when given, receives the new array, or null for
    // other types (not retained).
    VJSONAlter(VJSONValue& target, const VString& path, JSONType type, VJSONArray** outArray = nullptr);
    // The time's RFC 3339 text in UTC, as a string.
    VJSONAlter(VJSONValue& target, const VString& path, const VTime& value);
    // Removes the property named by the path text (no path walking) when
    // the target is an object.
    VJSONAlter(VJSONValue& target, const VString& path);
    // Only makes the target an object when it is not one.
    explicit VJSONAlter(VJSONValue& target);

    VJSONAlter(const VJSONAlter&) = delete;
    VJSONAlter& operator=(const VJSONAlter&) = delete;

private:
    static void _Store(VJSONValue& target, const VString& path, const VJSONValue& value);
    static void _MakeObject(VJSONValue& target);
};

}  // namespace vemo

#pragma once
// The JSON containers: an object (named properties in insertion order), an
// array, and the bookkeeping of one deep copy.
//
// Objects and arrays are reference-counted; a VJSONValue holding one keeps a
// reference of its own. Property names are UTF-8 and compared byte for byte.

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

class VJSONCloner;

class VJSONObject : public VObject, public IRefCountable {
public:
    // Empty, with one reference for the creator.
    VJSONObject() = default;
    VJSONObject(const VJSONObject&) = delete;
    VJSONObject& operator=(const VJSONObject&) = delete;

    // The named property, or an undefined value when there is none.
    VJSONValue GetProperty(const VString& name) const;
    // An existing name keeps its place and takes the new value; a new name
    // goes after the others; an undefined value removes the property.
    void SetProperty(const VString& name, const VJSONValue& value);
    void RemoveProperty(const VString& name);
    bool IsEmpty() const { return fProperties.empty(); }

    // A deep copy into `out` (an object value), sharing what the cloner has
    // already copied, so that shared and cyclic parts stay shared.
    void Clone(VJSONValue& out, VJSONCloner& cloner) const;

    // The properties in their order: the UTF-8 name and the value.
    size_t GetPropertyCount() const { return fProperties.size(); }
    const std::string& GetPropertyNameAt(size_t index) const { return fProperties[index].first; }
    const VJSONValue& GetPropertyValueAt(size_t index) const { return fProperties[index].second; }

    // The same by UTF-8 name.
    const VJSONValue* FindProperty(std::string_view name) const;
    void SetPropertyUTF8(std::string name, VJSONValue value);

private:
    ~VJSONObject() override = default;
    void _Remove(std::string_view name);

    std::vector<std::pair<std::string, VJSONValue>> fProperties;
    std::unordered_map<std::string, size_t> fIndex;  // name -> position in fProperties
};

class VJSONArray : public VObject, public IRefCountable {
public:
    // Empty, with one reference for the creator.
    VJSONArray() = default;
    VJSONArray(const VJSONArray&) = delete;
    VJSONArray& operator=(const VJSONArray&) = delete;

    void Push(const VJSONValue& value) { fValues.push_back(value); }
    // Releases every value (which also breaks a cycle through this array).
    void Clear()
    {
        std::vector<VJSONValue> released;
        released.swap(fValues);
    }
    size_t GetCount() const { return fValues.size(); }
    // Positions from 0.
    const VJSONValue& GetValueAt(size_t index) const { return fValues[index]; }

    // A deep copy into `out` (an array value), as VJSONObject::Clone.
    void Clone(VJSONValue& out, VJSONCloner& cloner) const;

private:
    ~VJSONArray() override = default;
    friend class VJSONParser;

    std::vector<VJSONValue> fValues;
};

// The copies made so far by one deep copy: made empty on the stack, passed to
// Clone, destroyed afterwards.
class VJSONCloner {
public:
    VJSONCloner() = default;
    VJSONCloner(const VJSONCloner&) = delete;
    VJSONCloner& operator=(const VJSONCloner&) = delete;

    // A deep copy of any value: scalars are copied, containers cloned once.
    VJSONValue CloneValue(const VJSONValue& value);

private:
    friend class VJSONObject;
    friend class VJSONArray;

    std::map<const void*, VJSONValue> fCopies;  // source container -> its copy
};

}  // namespace vemo

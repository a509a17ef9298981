#pragma once
// The copies made so far by one deep copy of JSON values: made on the stack,
// passed to the containers' Clone, destroyed afterwards. A container met
// again gives its first copy, so shared and cyclic parts stay shared.

#include <map>

#include "toolbox/json/VJSONValue.h"

namespace vemo {

class VJSONCloner {
public:
    VJSONCloner() = default;
    VJSONCloner(const VJSONCloner&) = delete;
    VJSONCloner& operator=(const VJSONCloner&) = delete;

    // Replaces an object or array value by its copy; other values stay.
    VError CloneValue(VJSONValue& value);

    // The copy already made of a container, or null.
    const VJSONValue* FindCopy(const void* source) const;
    void AddCopy(const void* source, const VJSONValue& copy);

private:
    std::map<const void*, VJSONValue> fCopies;  // source container -> its copy
};

}  // namespace vemo

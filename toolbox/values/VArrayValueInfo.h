#pragma once
// The value info of an array kind: makes empty arrays of the class. Arrays
// have no packed form, so loading packed data gives an empty array and byte
// swapping changes nothing. `Element` names the element type of the kind.

#include "toolbox/values/VValueInfo.h"

namespace vemo {

template <class T, ValueKind Kind, class Element>
class VValueInfo_array : public VValueInfo_default<T, Kind> {
public:
    using ElementType = Element;

    VValueInfo_array() = default;
};

}  // namespace vemo

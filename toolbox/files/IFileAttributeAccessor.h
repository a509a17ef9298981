#pragma once
// What a folder walk hands its callbacks beside each item: the times of the
// item the walk stands on.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VTime;

class IFileAttributeAccessor {
public:
    // The current item's times; VE_INVALID_PARAMETER without one.
    virtual VError GetTime(VTime* modified, VTime* created, VTime* accessed) = 0;
    virtual ~IFileAttributeAccessor() = default;
};

}  // namespace vemo

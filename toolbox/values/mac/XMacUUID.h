#pragma once
// The system's generator of UUIDs.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

struct VUUIDBuffer;

class XMacUUID {
public:
    // New bytes of a valid UUID into `out`; false, `out` unchanged, when the
    // system could not make one.
    static bool Generate(VUUIDBuffer* out);
};

}  // namespace vemo

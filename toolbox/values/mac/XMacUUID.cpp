#include "toolbox/values/mac/XMacUUID.h"

#include "toolbox/values/VUUID.h"

namespace vemo {

bool XMacUUID::Generate(VUUIDBuffer* out)
{
    // The system has no UUID service of its own: its strong random source
    // makes a random (version 4) UUID.
    if (out == nullptr)
        return false;
    VUUID::MakeRandomBytes(*out);
    return true;
}

}  // namespace vemo

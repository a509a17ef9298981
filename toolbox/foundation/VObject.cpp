#include "toolbox/foundation/VObject.h"

namespace vemo {

CharSet VObject::DebugDump(char* /*buffer*/, int& size) const
{
    size = 0;
    return VTC_UTF_8;
}

}  // namespace vemo

#include "toolbox/values/VLong8.h"

#include "toolbox/foundation/VString.h"

namespace vemo {

const VValueInfo_scalar<VLong8, VK_LONG8, long long> VLong8::sInfo;

void VLong8::FromString(const VString& text)
{
    // A null text makes the value null and keeps the number.
    if (!text.IsNull())
        fValue = text.GetLong8();
    _MarkWritten(text.IsNull());
}

}  // namespace vemo

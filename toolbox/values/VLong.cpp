/*
 * Reads a VLong from text, null state included, and defines its kind info.
 */
#include "toolbox/values/VLong.h"

#include "toolbox/foundation/VString.h"

namespace vemo {

const VValueInfo_scalar<VLong, VK_LONG, int> VLong::sInfo;

void VLong::FromString(const VString& text)
{
    fValue = text.GetLong();
    _MarkWritten(text.IsNull());
}

}  // namespace vemo

#include "toolbox/values/VByte.h"

#include "toolbox/foundation/VString.h"

namespace vemo {

const VValueInfo_scalar<VByte, VK_BYTE, char> VByte::sInfo;

void VByte::FromString(const VString& text)
{
    // The text's 16-bit number, low 8 bits kept.
    fValue = static_cast<char>(text.GetWord());
    _MarkWritten(text.IsNull());
}

}  // namespace vemo

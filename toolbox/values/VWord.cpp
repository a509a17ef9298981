#include "toolbox/values/VWord.h"

#include "toolbox/foundation/VString.h"

namespace vemo {

const VValueInfo_scalar<VWord, VK_WORD, short> VWord::sInfo;

void VWord::FromString(const VString& text)
{
    // The text's 32-bit number, low 16 bits kept: 70000 gives 4464.
    fValue = static_cast<int16>(text.GetLong());
    _MarkWritten(text.IsNull());
}

}  // namespace vemo

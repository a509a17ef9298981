/*
 * Grows the object's text in fText, which starts as "{" and may be read and then extended again,
 * since AddMember takes back the closing brace that GetObject appended.
 */
#include "toolbox/json/VJSONSingleObjectWriter.h"

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/values/VValueSingle.h"

namespace vemo {

bool VJSONSingleObjectWriter::AddMember(const VString& name, const VValueSingle& value, uint32 flags)
{
    VString text;
    VString quotedName;
    // Both texts are made before fText is touched, so a failure leaves it unchanged.
    if (name.IsEmpty() || value.GetJSONString(text, flags) != VE_OK ||
        name.GetJSONString(quotedName, kJSONOptionQuoted) != VE_OK)
        return false;
    if (fClosed) {
        fText.Truncate(fText.GetLength() - 1);
        fClosed = false;
    }
    if (fCount > 0)
        fText.AppendUniChar(u',');
    fText.AppendString(quotedName);
    fText.AppendUniChar(u':');
    fText.AppendString(text);
    ++fCount;
    return true;
}

void VJSONSingleObjectWriter::GetObject(VString& out)
{
    if (!fClosed) {
        fText.AppendUniChar(u'}');
        fClosed = true;
    }
    out = fText;
}

}  // namespace vemo

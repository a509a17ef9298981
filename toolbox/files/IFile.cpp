#include "toolbox/files/IFile.h"

#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

void IFile::GetNameWithoutExtension(VString& out) const
{
    GetPath().GetFileName(out, false);
}

VError IFile::CopyContentTo(const IFile* destination) const
{
    VMemoryBuffer<> content;
    const VError error = GetContent(content);
    if (error != VE_OK || destination == nullptr)
        return error;
    return destination->SetContent(content.GetDataPtr(), static_cast<size_t>(content.GetDataSize()));
}

VError IFile::GetContentAsString(VString& out, CharSet charSet, ECarriageReturnMode mode) const
{
    StErrorContextInstaller errors(true, false);
    VMemoryBuffer<> content;
    if (GetContent(content) != VE_OK) {
        out.Clear();
        return errors.GetLastError();
    }
    out.FromBlockWithOptionalBOM(content.GetDataPtr(), static_cast<size_t>(content.GetDataSize()), charSet);
    out.ConvertCarriageReturns(mode);
    return errors.GetLastError();
}

VError IFile::GetContentAsJSON(VJSONValue& out, CharSet charSet) const
{
    VString text;
    const VError error = GetContentAsString(text, charSet, eCRM_NATIVE);
    if (error != VE_OK)
        return error;
    VJSONValue parsed;
    const VError parseError = parsed.ParseFromString(text, false, false);
    if (parseError == VE_OK)
        out = parsed;
    return parseError;
}

}  // namespace vemo

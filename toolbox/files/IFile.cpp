#include "toolbox/files/IFile.h"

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

}  // namespace vemo

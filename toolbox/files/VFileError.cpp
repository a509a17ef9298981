#include "toolbox/files/VFileError.h"

#include "toolbox/files/VFolder.h"

namespace vemo {

VFileError::VFileError(const VFolder* folder, VError code) : VErrorBase(code)
{
    if (folder != nullptr)
        fPath = folder->GetPath();
    _Init();
}

VFileError::VFileError(const VFilePath& path, VError code) : VErrorBase(code), fPath(path)
{
    _Init();
}

void VFileError::_Init()
{
    if (fPath.GetPath().IsEmpty()) {
        SetString(VString("name"), VString("n/a"));
        SetString(VString("path"), VString("n/a"));
        return;
    }
    VString name;
    fPath.GetName(name);
    SetString(VString("name"), name);
    SetString(VString("path"), fPath.GetPath());
}

void VFileError::GetErrorDescription(VString& out) const
{
    VErrorBase::GetErrorDescription(out);
}

VError MakeFileError(const VFilePath& path, VError result, VError defaultCode)
{
    if (ErrorNumber(result) == 0)
        return result;
    const uint32 signature = ErrorSignature(result);
    if (signature != kSIGNATURE_POSIX && signature != kSIGNATURE_MACH && signature != kSIGNATURE_CARBON &&
        signature != kSIGNATURE_COCOA)
        return result;
    auto* error = new VFileError(path, VErrorBase::EncodedNativeErrorToVError(result, defaultCode));
    const VError code = error->GetError();
    _PushRetainedError(error, result);
    return code;
}

}  // namespace vemo

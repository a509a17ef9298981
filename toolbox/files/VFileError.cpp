/*
 * Builds the errors of file and folder operations and decides which results become one. Every
 * constructor ends in _Init, which derives the two text parameters from the path held by then.
 * MakeFileError is the route for a bare platform result, while StThrowError lets a caller add
 * parameters first and pushes in its destructor. Both let the native-error table choose the code
 * and use the caller's code as the default.
 */
#include "toolbox/files/VFileError.h"

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"

namespace vemo {

namespace {

// The number is tested, not the whole value, so a native code with a signature but number 0 still
// leaves `code` as it is.
VError CodeFor(VError native, VError code)
{
    return ErrorNumber(native) == 0 ? code : VErrorBase::EncodedNativeErrorToVError(native, code);
}

}  // namespace

VFileError::VFileError(const VFile* file, VError code) : VErrorBase(code)
{
    if (file != nullptr)
        fPath = file->GetPath();
    _Init();
}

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
    // An empty path has no last name to cut out, so both parameters get a fixed text. A path that
    // is stored but not valid still shows its text here.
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

StThrowError<VFileError>::StThrowError(const VFile* file, VError code, VError native)
    : fError(new VFileError(file, CodeFor(native, code))), fNative(native)
{
}

StThrowError<VFileError>::StThrowError(const VFolder* folder, VError code)
    : fError(new VFileError(folder, code)), fNative(VE_OK)
{
}

bool IsPlatformError(VError result)
{
    const uint32 signature = ErrorSignature(result);
    return ErrorNumber(result) != 0 && (signature == kSIGNATURE_POSIX || signature == kSIGNATURE_MACH ||
                                        signature == kSIGNATURE_CARBON || signature == kSIGNATURE_COCOA);
}

VError MakeFileError(const VFilePath& path, VError result, VError defaultCode)
{
    // Success and codes with another signature leave here, so passing on a result that
    // MakeFileError has already mapped pushes no second error.
    if (!IsPlatformError(result))
        return result;
    auto* error = new VFileError(path, VErrorBase::EncodedNativeErrorToVError(result, defaultCode));
    // The code is read first because the push takes over the only reference to the error.
    const VError code = error->GetError();
    _PushRetainedError(error, result);
    return code;
}

}  // namespace vemo

/*
 * Hands a document's bytes to the platform's file replacement and turns a nonzero status into an
 * error that is both pushed, with the path attached, and returned.
 */
#include "toolbox/files/WholeFileWriter.h"

#include <string>

#include "platform/FileContent.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

VError WriteWholeFile(const VString& posixPath, const void* bytes, std::size_t size, const char* pathParameter)
{
    const StStringConverter<char> path(posixPath, VTC_UTF_8, eCRM_NATIVE);
    // The explicit size spares the string a search for a terminator.
    const int status = platform::ReplaceFileContent(std::string(path.GetCPointer(), path.GetSize()), bytes, size);
    if (status == 0)
        return VE_OK;
    const VError error = MakeVError(kSIGNATURE_POSIX, status);
    auto* object = new VErrorBase(error);
    object->SetString(VString(pathParameter), posixPath);
    _PushRetainedError(object);
    return error;
}

}  // namespace vemo

#include "toolbox/files/mac/XMacFolder.h"

#include <cstring>

#include "platform/FileQueries.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/mac/XMacFile.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemory.h"

namespace vemo {

XMacFolder::XMacFolder(const char* posixPath)
{
    if (posixPath == nullptr)
        return;
    const size_t size = std::strlen(posixPath) + 1;
    fPosixPath = static_cast<char*>(VMemory::NewPtr(size, MakeOsType("path")));
    if (fPosixPath != nullptr)
        std::memcpy(fPosixPath, posixPath, size);
}

XMacFolder::~XMacFolder()
{
    VMemory::DisposePtr(fPosixPath);
}

void XMacFolder::Init(VFolder* owner)
{
    fOwner = owner;
    if (fPosixPath == nullptr && owner != nullptr)
        fPosixPath = XMacFile::AllocatePosixPathFromFilePath(owner->GetPath());
}

bool XMacFolder::Exists() const
{
    platform::FileMode mode;
    return *GetPosixPath() != '\0' && platform::ReadFileMode(GetPosixPath(), mode) && mode.folder;
}

VError XMacFolder::Create() const
{
    const int error = platform::MakeFolder(GetPosixPath(), 0755);
    return error == 0 ? VE_OK : MakeVError(kSIGNATURE_POSIX, error);
}

}  // namespace vemo

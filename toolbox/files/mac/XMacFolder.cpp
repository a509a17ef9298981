#include "toolbox/files/mac/XMacFolder.h"

#include <cstring>

#include <cerrno>
#include <string>

#include "platform/FileQueries.h"
#include "platform/Files.h"
#include "platform/FolderTree.h"
#include "platform/Trash.h"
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

namespace {

VError Posix(int error)
{
    return error == 0 ? VE_OK : MakeVError(kSIGNATURE_POSIX, error);
}

std::string WithoutSlash(const char* path)
{
    std::string text(path);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}  // namespace

VError XMacFolder::Create() const
{
    return Posix(platform::MakeFolder(GetPosixPath(), 0755));
}

bool XMacFolder::Exists(bool followLinks) const
{
    // A final '/' would make even lstat follow a link.
    return platform::IsFolder(WithoutSlash(GetPosixPath()).c_str(), followLinks);
}

VError XMacFolder::Delete() const
{
    return Posix(platform::RemoveEmptyFolder(GetPosixPath()));
}

VError XMacFolder::DeleteForced() const
{
    return Posix(platform::RemoveTree(GetPosixPath(), true));
}

VError XMacFolder::MoveToTrash() const
{
    return Posix(platform::MoveToTrash(WithoutSlash(GetPosixPath()).c_str()));
}

VError XMacFolder::Rename(const VString& newName, VFolder** out) const
{
    if (out != nullptr)
        *out = nullptr;
    VFilePath path = fOwner->GetPath();
    if (!path.SetName(newName))
        return VE_INVALID_FILE_NAME;
    const VError result = XMacFile::RenamePath(WithoutSlash(GetPosixPath()).c_str(), path);
    if (result == VE_OK && out != nullptr)
        *out = new VFolder(path);
    return result;
}

VError XMacFolder::Move(const VFolder& destination, const VString* newName, VFolder** out) const
{
    if (out != nullptr)
        *out = nullptr;
    VString name;
    if (newName != nullptr && !newName->IsEmpty())
        name = *newName;
    else
        fOwner->GetName(name);
    VFilePath target = destination.GetPath();
    target.ToSubFolder(name);
    char* posixTarget = XMacFile::AllocatePosixPathFromFilePath(target);
    if (posixTarget == nullptr)
        return VE_MEMORY_FULL;
    const std::string from = WithoutSlash(GetPosixPath());
    const std::string to = WithoutSlash(posixTarget);
    VMemory::DisposePtr(posixTarget);
    int error = platform::RenameNoReplace(from.c_str(), to.c_str());
    if (error == EXDEV) {
        error = platform::CopyTree(from.c_str(), to.c_str());
        if (error == 0)
            error = platform::RemoveTree(from.c_str(), false);
    }
    if (error == 0 && out != nullptr)
        *out = new VFolder(target);
    return Posix(error);
}

VError XMacFolder::CopyToNonExistingPath(const char* posixTarget) const
{
    return Posix(platform::CopyTree(GetPosixPath(), posixTarget));
}

VError XMacFolder::GetPermissions(uint16* out) const
{
    uint32 permissions = 0, owner = 0, group = 0;
    const int error = platform::ReadFolderStatus(GetPosixPath(), permissions, owner, group);
    if (out != nullptr)
        *out = error == 0 ? static_cast<uint16>(permissions) : 0;
    return Posix(error);
}

VError XMacFolder::SetPermissions(uint16 mode) const
{
    return Posix(platform::SetPermissions(GetPosixPath(), mode & 0777u, true));
}

VError XMacFolder::GetOwner(uint32& uid, uint32& gid) const
{
    uint32 permissions = 0;
    return Posix(platform::ReadFolderStatus(GetPosixPath(), permissions, uid, gid));
}

}  // namespace vemo

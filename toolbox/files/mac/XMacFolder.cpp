/*
 * Carries out a folder's operations as platform calls on a stored POSIX path. The path comes from
 * the constructor or else from the owner in Init, and then stays as it is: a rename or move
 * answers a new VFolder and leaves this object on the old path. Init must run with a non-null
 * owner before DeleteForced, Rename or a Move without a new name, since these use fOwner
 * unchecked. Error numbers from the platform layer pass through Posix to become VError codes.
 */
#include "toolbox/files/mac/XMacFolder.h"

#include <cstring>

#include <cerrno>
#include <string>

#include "platform/FileQueries.h"
#include "platform/Files.h"
#include "platform/FolderTree.h"
#include "platform/Trash.h"
#include "toolbox/files/VFileDesc.h"
#include "toolbox/files/VFileError.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/mac/XMacFile.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemory.h"

namespace vemo {

// A null path or a failed allocation leaves fPosixPath null, which Init takes as the sign to make
// the path from the owner.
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
    // A path given to the constructor wins over the owner's. If none can be made, GetPosixPath
    // answers an empty text, not null, so its callers may dereference the result.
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

// "/tmp/a//" becomes "/tmp/a", while "/" keeps its slash because the loop stops at one character;
// an empty path comes back unchanged.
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

bool XMacFolder::IsSymbolicLink() const
{
    platform::ItemStatus status;
    return *GetPosixPath() != '\0' &&
           platform::ReadItemStatus(WithoutSlash(GetPosixPath()).c_str(), false, status) == 0 && status.symbolicLink;
}

VError XMacFolder::Delete() const
{
    // A link is removed itself; its target keeps everything it holds.
    if (IsSymbolicLink())
        return Posix(platform::RemoveFile(WithoutSlash(GetPosixPath()).c_str()));
    return Posix(platform::RemoveEmptyFolder(GetPosixPath()));
}

VError XMacFolder::DeleteForced() const
{
    // The parent must let the caller remove the tree's top: a locked parent
    // is unlocked and one without its owner's rights gets them for the walk,
    // and both are put back afterwards.
    VFilePath parentPath = fOwner->GetPath();
    parentPath.ToParent();
    char* parent = XMacFile::AllocatePosixPathFromFilePath(parentPath);
    if (parent == nullptr)
        return VE_MEMORY_FULL;
    VError result = VE_OK;
    uint32 attributes = 0;
    // These two record only steps that succeeded, so the end of the method undoes just what was
    // done and leaves an untouched parent alone.
    bool unlocked = false;
    bool widened = false;
    platform::ItemStatus status;
    result = XMacFile::GetPathAttributes(parent, true, attributes);
    if (result == VE_OK && (attributes & kFileAttributeLocked) != 0) {
        result = XMacFile::SetPathAttributes(parent, true, attributes & ~kFileAttributeLocked);
        unlocked = result == VE_OK;
    }
    if (result == VE_OK)
        result = Posix(platform::ReadItemStatus(parent, true, status));
    if (result == VE_OK) {
        const uint32 user = platform::EffectiveUser();
        // Only a folder's owner may change its mode, and user 0 needs no such rights, so in other
        // cases the walk starts with the mode as it is. A parent of mode 0555 gives its owner
        // 0500, not 0700, and becomes 0755; the mask 07777 keeps the set-ID and sticky bits.
        if ((status.permissions & 0700) != 0700 && user != 0 && status.owner == user) {
            result = Posix(platform::SetPermissions(parent, (status.permissions & 07777) | 0700, true));
            widened = result == VE_OK;
        }
    }
    if (result == VE_OK)
        result = Posix(platform::RemoveTree(GetPosixPath(), true, /*leaveSpecialFiles*/ true));
    // The parent gets its own mode back whether the walk succeeded or not:
    // a failed delete leaves nothing outside the tree changed.
    VError restore = VE_OK;
    // The steps are undone in reverse: the lock came off before the mode was changed, so it goes
    // back last.
    if (widened)
        restore = Posix(platform::SetPermissions(parent, status.permissions & 07777, true));
    if (unlocked && restore == VE_OK)
        restore = XMacFile::SetPathAttributes(parent, true, attributes);
    VMemory::DisposePtr(parent);
    if (restore != VE_OK)
        MakeFileError(fOwner->GetPath(), restore, VE_FOLDER_CANNOT_SET_ATTRIBUTES);
    return result;
}

VError XMacFolder::MoveToTrash() const
{
    return Posix(platform::MoveToTrash(WithoutSlash(GetPosixPath()).c_str()));
}

VError XMacFolder::Rename(const VString& newName, VFolder** out) const
{
    // Cleared before anything can fail, so that each error return leaves the caller with null.
    if (out != nullptr)
        *out = nullptr;
    VFilePath path = fOwner->GetPath();
    if (!path.SetName(newName))
        return VE_INVALID_FILE_NAME;
    char* target = XMacFile::AllocatePosixPathFromFilePath(path);
    if (target == nullptr)
        return VE_MEMORY_FULL;
    // Neither name keeps its final '/': with one, the system would take a
    // link for its target folder and refuse to rename the link itself.
    const std::string to = WithoutSlash(target);
    VMemory::DisposePtr(target);
    const VError result = Posix(platform::RenameNoReplace(WithoutSlash(GetPosixPath()).c_str(), to.c_str()));
    if (result == VE_OK && out != nullptr)
        *out = new VFolder(path, fOwner->GetFileSystem());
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
    // A rename cannot cross file systems and answers EXDEV; only then is the tree copied. The
    // source is removed only after a copy without error, so a failed copy leaves the original in
    // place. A failed removal is answered as the move's error, with `out` still null.
    if (error == EXDEV) {
        error = platform::CopyTree(from.c_str(), to.c_str());
        if (error == 0)
            error = platform::RemoveTree(from.c_str(), false);
    }
    if (error == 0 && out != nullptr)
        *out = new VFolder(target, destination.GetFileSystem());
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
    // After a failure the caller gets 0 and not a leftover value; a null `out` just asks whether
    // the status can be read.
    if (out != nullptr)
        *out = error == 0 ? static_cast<uint16>(permissions) : 0;
    return Posix(error);
}

VError XMacFolder::SetPermissions(uint16 mode) const
{
    // Only the nine read, write and execute bits are passed on: 04755 goes through as 0755.
    return Posix(platform::SetPermissions(GetPosixPath(), mode & 0777u, true));
}

bool XMacFolder::IsTraversable() const
{
    uint32 permission = 0;
    // The lowest bit is the right to search: 5 (r-x) passes, 6 (rw-) does not. A permission that
    // cannot be read counts as none.
    return XMacFile::GetEffectivePermission(GetPosixPath(), permission) == VE_OK && (permission & 1) != 0;
}

bool XMacFolder::IsPackage() const
{
    return platform::IsPackageFolder(GetPosixPath());
}

VError XMacFolder::GetOwner(uint32& uid, uint32& gid) const
{
    uint32 permissions = 0;
    return Posix(platform::ReadFolderStatus(GetPosixPath(), permissions, uid, gid));
}

}  // namespace vemo

/*
 * Carries out file operations on one item named by a UTF-8 POSIX path, passing that path to the
 * platform layer and turning its status into a VError. An object keeps its own copy of the path,
 * given at construction or made from the owning VFile in Init; the owner also supplies the
 * VFilePath from which renames, copies, moves and relative links are worked out. Static functions
 * take the path as an argument for times, attributes, permissions and free space. Others convert
 * between POSIX text, VFilePath and colon-separated paths, whose volume names are looked up in
 * XMacVolumes.
 */
#include "toolbox/files/mac/XMacFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Disks.h"
#include "platform/FileQueries.h"
#include "platform/Files.h"
#include "platform/Trash.h"
#include "platform/TypeRegistry.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileDesc.h"
#include "toolbox/files/VFileError.h"
#include "toolbox/files/VFileKind.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VURL.h"
#include "toolbox/files/mac/XMacVolumes.h"
#include "toolbox/foundation/StStringConverter.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/values/VTime.h"

namespace vemo {

namespace {

constexpr OsType kPosixPathTag = MakeOsType("path");

// Makes a zero-terminated copy in a VMemory block, which the receiver must release with
// VMemory::DisposePtr. Null means that the allocation failed; zero bytes still give a one-byte
// block holding the terminator.
char* CopyToBlock(const char* bytes, size_t size)
{
    auto* block = static_cast<char*>(VMemory::NewPtr(size + 1, kPosixPathTag));
    if (block == nullptr)
        return nullptr;
    if (size > 0)
        std::memcpy(block, bytes, size);
    block[size] = '\0';
    return block;
}

VString FromUTF8(const char* bytes, size_t size)
{
    VString text;
    text.FromBlock(bytes, size, VTC_UTF_8);
    return text;
}

// All or nothing: a text that does not fit together with its terminator leaves the buffer
// untouched. "/a/b" has 4 bytes and needs a size of at least 5.
bool CopyOut(const std::string& text, char* out, size_t size)
{
    if (text.size() + 1 > size)
        return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The real path of what exists of `path`, the missing names appended. A
// final link is the item itself; the folders in front of a missing name are
// followed, since the name lies in the link's target.
bool ResolveReal(const std::string& path, bool mustExist, bool followFinal, std::string& out)
{
    // The empty path ends the recursion: for a missing "/x" the front is "", which comes back
    // empty and gets its '/' below, giving "/x" again.
    if (path.empty()) {
        out.clear();
        return true;
    }
    std::string real = followFinal ? platform::RealPath(path) : platform::RealPathOfItem(path);
    if (!real.empty()) {
        // Resolving may drop a final '/', so one that the input had is put back.
        if (path.back() == '/' && real.back() != '/')
            real += '/';
        out = std::move(real);
        return true;
    }
    if (mustExist)
        return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return false;
    // Each missing name is split off and the part before it resolved in turn, now following links.
    // With "/tmp" linked to "/private/tmp" and no "new" in it, "/tmp/new/x" steps back to "/tmp",
    // then grows to "/private/tmp/new" and "/private/tmp/new/x".
    std::string front;
    if (!ResolveReal(path.substr(0, slash), false, true, front))
        return false;
    if (front.empty() || front.back() != '/')
        front += '/';
    out = front + path.substr(slash + 1);
    return true;
}

// Builds the error code only. Nothing is pushed here, so callers of the methods that return it get
// no error object with the path.
VError Posix(int error)
{
    return error == 0 ? VE_OK : MakeVError(kSIGNATURE_POSIX, error);
}

}  // namespace

XMacFile::XMacFile(const char* posixPath)
{
    if (posixPath != nullptr)
        fPosixPath = CopyToBlock(posixPath, std::strlen(posixPath));
}

XMacFile::~XMacFile()
{
    VMemory::DisposePtr(fPosixPath);
}

// A path given to the constructor wins over the owner's. Otherwise the text is made once, here, so
// a later change of the owner's path does not reach it.
void XMacFile::Init(VFile* owner)
{
    fOwner = owner;
    if (fPosixPath == nullptr && owner != nullptr)
        fPosixPath = AllocatePosixPathFromFilePath(owner->GetPath());
}

VError XMacFile::Create(uint32 options, uint32 mode) const
{
    return Posix(platform::CreateEmptyFile(GetPosixPath(), (options & kFileOptionReplace) != 0, mode));
}

// Maps the access mode and the option bits onto one platform request and returns the raw error
// number. ReadWriteElseRead has to be split up by the caller, as Open does: here it would set
// neither write nor lock.
int XMacFile::_Open(FileAccess access, uint32 options, int* outFd) const
{
    platform::OpenFileRequest request;
    request.write = access == FileAccess::ReadWrite || access == FileAccess::ReadWriteShared;
    request.lock = access == FileAccess::ReadWrite ? 1 : access == FileAccess::ReadWriteShared ? 2 : 0;
    request.create = (options & kFileOptionCreate) != 0;
    request.truncate = (options & kFileOptionReplace) != 0;
    request.followLinks = (options & kFileOptionFollowLinks) != 0;
    request.readAhead = (options & kFileOptionReadAhead) != 0;
    request.noCache = (options & 0x60) != 0;
    request.resourceFork = (options & kFileOptionResourceFork) != 0;
    int fd = -1;
    const int error = platform::OpenFile(GetPosixPath(), request, fd);
    // Without a place for the descriptor the call only tests whether the file opens, though the
    // create and truncate options are still passed on. The descriptor is closed at once so that it
    // does not leak.
    if (outFd != nullptr)
        *outFd = error == 0 ? fd : -1;
    else if (error == 0)
        platform::CloseFile(fd);
    return error;
}

VError XMacFile::Open(FileAccess access, uint32 options, VFileDesc** out) const
{
    int fd = -1;
    int error = 0;
    // Any failure of the writing try, not just a denied one, leads to the reading try with the
    // same options; if both fail, the second error is reported.
    if (access == FileAccess::ReadWriteElseRead) {
        error = _Open(FileAccess::ReadWrite, options, &fd);
        if (error != 0)
            error = _Open(FileAccess::Read, options, &fd);
    } else {
        error = _Open(access, options, &fd);
    }
    if (error != 0)
        return Posix(error);
    if (out != nullptr)
        *out = new VFileDesc(fOwner, fd, access);
    else
        platform::CloseFile(fd);
    return VE_OK;
}

// Links are not followed, so a link counts as existing even when its target is gone. A folder at
// the path does not count.
bool XMacFile::Exists() const
{
    platform::ItemStatus status;
    return platform::ReadItemStatus(GetPosixPath(), false, status) == 0 && (status.regularFile || status.symbolicLink);
}

VError XMacFile::Delete() const
{
    return Posix(platform::RemoveFile(GetPosixPath()));
}

VError XMacFile::MoveToTrash() const
{
    return Posix(platform::MoveToTrash(GetPosixPath()));
}

VError XMacFile::GetSize(int64* out) const
{
    platform::ItemStatus status;
    const int error = platform::ReadItemStatus(GetPosixPath(), false, status);
    if (out != nullptr)
        *out = error == 0 ? status.size : 0;
    return Posix(error);
}

// Changes the name in a copy of the owner's path and leaves the work to RenamePath, which uses the
// non-replacing rename. The owner keeps its old path; the new one is reachable through the VFile
// in out.
VError XMacFile::Rename(const VString& newName, VFile** out) const
{
    if (out != nullptr)
        *out = nullptr;
    if (fOwner == nullptr)
        return VE_INVALID_PARAMETER;
    VFilePath renamed = fOwner->GetPath();
    if (!renamed.SetName(newName))
        return VE_INVALID_FILE_NAME;
    const VError error = RenamePath(GetPosixPath(), renamed);
    if (error == VE_OK && out != nullptr)
        *out = new VFile(renamed, fOwner->GetFileSystem());
    return error;
}

VError XMacFile::RenamePath(const char* posixPath, const VFilePath& newPath)
{
    VString target;
    newPath.GetPosixPath(target);
    char* to = AllocatePosixPathFromString(target);
    if (to == nullptr)
        return VE_MEMORY_FULL;
    const int error = platform::RenameNoReplace(posixPath, to);
    VMemory::DisposePtr(to);
    return Posix(error);
}

namespace {

// The target of a copy or move: the destination, or the destination folder
// with the file's own name.
VFilePath TargetOf(const VFilePath& destination, const VFilePath& source)
{
    if (destination.IsFile())
        return destination;
    // A folder destination "/b/" and a source "/a/f.txt" give the target "/b/f.txt".
    VFilePath target = destination;
    VString name;
    source.GetName(name);
    target.SetFileName(name, true);
    return target;
}

}  // namespace

// The final path is settled before the system call, so the file written and the VFile handed back
// name the same item. That VFile is made only after success; on failure out stays null.
VError XMacFile::Copy(const VFilePath& destination, VFile** out, uint32 options, VFileSystem* fileSystem) const
{
    if (out != nullptr)
        *out = nullptr;
    const VFilePath target = TargetOf(destination, fOwner != nullptr ? fOwner->GetPath() : VFilePath());
    char* to = AllocatePosixPathFromFilePath(target);
    if (to == nullptr)
        return VE_MEMORY_FULL;
    const int error = platform::CopyFileItem(GetPosixPath(), to, (options & kFileOptionReplace) != 0);
    VMemory::DisposePtr(to);
    if (error == 0 && out != nullptr)
        *out = new VFile(target, fileSystem);
    return Posix(error);
}

VError XMacFile::Move(const VFilePath& destination, VFile** out, uint32 options, VFileSystem* fileSystem) const
{
    if (out != nullptr)
        *out = nullptr;
    const VFilePath source = fOwner != nullptr ? fOwner->GetPath() : VFilePath();
    const VFilePath target = TargetOf(destination, source);
    VFilePath sourceFolder;
    VFilePath targetFolder;
    source.GetFolder(sourceFolder);
    target.GetFolder(targetFolder);
    char* to = AllocatePosixPathFromFilePath(target);
    if (to == nullptr)
        return VE_MEMORY_FULL;
    // The nonzero start sends a move between different folders straight to MoveFileItem. A failed
    // rename falls through to it as well, and then its error is the one reported.
    int error = -1;
    // Inside one folder a move is a rename, which replaces what is there.
    if (sourceFolder.GetPath().EqualToString(targetFolder.GetPath(), false))
        error = platform::RenameReplacing(GetPosixPath(), to);
    if (error != 0)
        error = platform::MoveFileItem(GetPosixPath(), to, (options & kFileOptionReplace) != 0);
    VMemory::DisposePtr(to);
    if (error == 0 && out != nullptr)
        *out = new VFile(target, fileSystem);
    return Posix(error);
}

namespace {

constexpr int64 kMsPerDay = 86400000;

// The day number of the Unix epoch in VTime's day count. ToVTime adds it and FromVTime subtracts
// it.
int64 DayNumberOf1970()
{
    return VTime::ComputeJulianDay(1970, 1, 1);
}

void ToVTime(const platform::FileTime& time, VTime& out)
{
    const int64 milliseconds = time.seconds * 1000 + time.nanoseconds / 1000000;
    // Rounds down rather than toward zero, so that the rest of the day is never negative before
    // 1970. One second before the epoch is -1000 ms: (1000 + 86399999) / 86400000 is 1, so the day
    // is -1 and the rest 86399000 ms, or 23:59:59.
    const int64 days = milliseconds >= 0 ? milliseconds / kMsPerDay : -((-milliseconds + kMsPerDay - 1) / kMsPerDay);
    const int64 ofDay = milliseconds - days * kMsPerDay;
    out.FromMilliseconds((DayNumberOf1970() + days) * kMsPerDay + ofDay);
}

// Uses the UTC fields, since file times count seconds from 1970 in UTC. One day, one hour and 250
// ms after the epoch give 86400 + 3600 = 90000 seconds and 250000000 nanoseconds. Before 1970 only
// the day count is negative; the clock fields still add to it.
platform::FileTime FromVTime(const VTime& time)
{
    int16 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    time.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    const int64 days = VTime::ComputeJulianDay(year, month, day) - DayNumberOf1970();
    platform::FileTime result;
    result.seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    result.nanoseconds = static_cast<uint32>(millisecond) * 1000000u;
    return result;
}

}  // namespace

VError XMacFile::GetPermissions(uint16* out) const
{
    platform::ItemStatus status;
    const int error = platform::ReadItemStatus(GetPosixPath(), false, status);
    if (out != nullptr)
        *out = error == 0 ? static_cast<uint16>(status.permissions & 0777) : 0;
    return Posix(error);
}

// The mask keeps the set-id and sticky bits out of the request, and the final false aims the
// change at a link itself, not at its target.
VError XMacFile::SetPermissions(uint16 mode) const
{
    return Posix(platform::SetPermissions(GetPosixPath(), mode & 0777u, false));
}

VError XMacFile::MakeWritableByAll() const
{
    platform::ItemStatus status;
    if (const int error = platform::ReadItemStatus(GetPosixPath(), false, status); error != 0)
        return Posix(error);
    // The first mask drops the owner's read bit and all bits above it; 0666 then restores that bit
    // and adds read and write for everyone. Execute bits stay: 0755 becomes 0355, then 0777, and
    // 0644 becomes 0244, then 0666.
    return Posix(platform::SetPermissions(GetPosixPath(), (status.permissions & 0377u) | 0666u, false));
}

// Follows links, unlike GetSize and GetPermissions, so a link answers with its target's owner and
// a dangling link with an error. On an error both outs keep their old values.
VError XMacFile::GetOwner(uint32& uid, uint32& gid) const
{
    platform::ItemStatus status;
    const int error = platform::ReadItemStatus(GetPosixPath(), true, status);
    if (error == 0) {
        uid = status.owner;
        gid = status.group;
    }
    return Posix(error);
}

bool XMacFile::IsSymbolicLink() const
{
    platform::ItemStatus status;
    return platform::ReadItemStatus(GetPosixPath(), false, status) == 0 && status.symbolicLink;
}

// Gives the text stored in the link as it stands, which may be relative to the link's folder;
// ResolveAlias gives the real path it leads to.
VError XMacFile::ReadSymbolicLink(VString& out) const
{
    std::string target;
    const int error = platform::ReadSymbolicLink(GetPosixPath(), target);
    out = FromUTF8(target.data(), target.size());
    return Posix(error);
}

// The item must exist, must be a link and must lead to something, checked in that order. Only the
// second failure has no system error number, and it is pushed as a VFileError. The out path is
// cleared first, so it holds no old path after a failure.
VError XMacFile::ResolveAlias(VFilePath& out) const
{
    out.Clear();
    platform::ItemStatus status;
    if (const int error = platform::ReadItemStatus(GetPosixPath(), false, status); error != 0)
        return Posix(error);
    if (!status.symbolicLink) {
        const VFilePath own = fOwner != nullptr ? fOwner->GetPath() : VFilePath();
        _PushRetainedError(new VFileError(own, VE_FILE_CANNOT_RESOLVE_ALIAS));
        return VE_FILE_CANNOT_RESOLVE_ALIAS;
    }
    platform::ItemStatus target;
    if (const int error = platform::ReadItemStatus(GetPosixPath(), true, target); error != 0)
        return Posix(error);  // a dangling link leads nowhere
    // The followed status supplies the folder flag, by which the resulting path gets its final
    // '/'.
    const std::string real = platform::RealPath(GetPosixPath());
    GetFilePathFromPosixPath(real.c_str(), target.folder, out);
    return VE_OK;
}

VError XMacFile::CreateSymbolicLink(const VFilePath& target, bool absolute) const
{
    VString text;
    if (!absolute && fOwner != nullptr) {
        // The target relative to the link's folder, climbing with "../".
        VFilePath folder;
        fOwner->GetPath().GetFolder(folder);
        VString prefix;
        VString relative;
        bool found = false;
        // Climbs from the link's folder until the target lies below the folder reached, adding
        // "../" for each step. For a link in "/a/b/" and the target "/a/c/f", "/a/b/" does not
        // match, "/a/" gives "c/f", and the text becomes "../c/f".
        while (folder.IsValid()) {
            if (target.GetRelativePosixPath(folder, relative)) {
                found = true;
                break;
            }
            folder.ToParent();
            prefix.AppendString(VString("../"));
        }
        if (found) {
            text = prefix;
            text.AppendString(relative);
        }
    }
    // An absolute link and a link without an owner arrive here with no text, and both take the
    // target's full path.
    if (text.IsEmpty())
        target.GetPosixPath(text);
    char* link = AllocatePosixPathFromString(text);
    if (link == nullptr)
        return VE_MEMORY_FULL;
    // The first argument is the text the link will hold, the second the place of the link itself.
    const int error = platform::ReplaceWithSymbolicLink(link, GetPosixPath());
    VMemory::DisposePtr(link);
    return Posix(error);
}

// relativeTo serves only as a switch and its path is not read: a relative text is measured from
// the link's own folder, where the system starts to resolve it.
VError XMacFile::CreateAlias(const VFilePath& target, const VFilePath* relativeTo) const
{
    if (!target.IsValid())
        return Posix(EINVAL);
    return CreateSymbolicLink(target, relativeTo == nullptr);
}

void XMacFile::SetExtensionVisible(bool visible) const
{
    platform::SetExtensionHidden(GetPosixPath(), !visible);
}

namespace {

std::vector<VString> Texts(const std::vector<std::string>& items)
{
    std::vector<VString> texts;
    for (const std::string& item : items)
        texts.push_back(FromUTF8(item.data(), item.size()));
    return texts;
}

}  // namespace

// The kind is built from the system's declaration, so its id is the declared one and not the text
// passed in. An empty or undeclared id gives null.
VFileKind* XMacFile::CreatePublicFileKind(const VString& id)
{
    platform::TypeDeclaration declaration;
    if (id.IsEmpty() || !platform::DeclareType(to_string(id), declaration))
        return nullptr;
    return VFileKind::Create(FromUTF8(declaration.id.data(), declaration.id.size()), {},
                             FromUTF8(declaration.description.data(), declaration.description.size()),
                             Texts(declaration.extensions), Texts(declaration.parents), true);
}

// Goes from the extension to its preferred type id and from there to the declaration, so null can
// come from either step.
VFileKind* XMacFile::CreatePublicFileKindFromExtension(const VString& extension)
{
    const std::string type = platform::PreferredTypeForExtension(to_string(extension));
    return type.empty() ? nullptr : CreatePublicFileKind(FromUTF8(type.data(), type.size()));
}

VFileKind* XMacFile::CreatePublicFileKindFromOsKind(const VString& /*osKind*/)
{
    return nullptr;
}

bool XMacFile::IsFileKindConformsTo(const VFileKind& a, const VFileKind& b)
{
    return platform::TypeConformsTo(to_string(a.GetID()), to_string(b.GetID()));
}

// Judges by the extension in the owner's path and never looks at the file, so a missing file gets
// an answer too. A public kind is tried against the system's type tree first and its own extension
// list second; other kinds have only the list.
VError XMacFile::ConformsTo(const VFileKind& kind, bool* out) const
{
    VString extension;
    if (fOwner != nullptr)
        fOwner->GetPath().GetExtension(extension);
    bool conforms = false;
    if (kind.IsPublic()) {
        const std::string type = platform::PreferredTypeForExtension(to_string(extension));
        conforms = !type.empty() && platform::TypeConformsTo(type, to_string(kind.GetID()));
        if (!conforms)
            conforms = !extension.IsEmpty() && kind.MatchExtension(extension);
    } else {
        conforms = kind.MatchExtension(extension);
    }
    if (out != nullptr)
        *out = conforms;
    return VE_OK;
}

// When the system reports no creation time, the created value stays as it was and the answer is
// still VE_OK, so a caller should give it a known value beforehand.
VError XMacFile::GetTimeAttributes(const char* posixPath, bool followLinks, VTime* modified, VTime* created,
                                   VTime* accessed)
{
    platform::FileTimes times;
    if (const int error = platform::ReadFileTimes(posixPath, followLinks, times); error != 0)
        return Posix(error);
    if (modified != nullptr)
        ToVTime(times.modified, *modified);
    if (accessed != nullptr)
        ToVTime(times.accessed, *accessed);
    if (created != nullptr && times.hasCreated)
        ToVTime(times.created, *created);
    return VE_OK;
}

VError XMacFile::SetTimeAttributes(const char* posixPath, const VTime* modified, const VTime* /*created*/,
                                   const VTime* accessed)
{
    platform::FileTime modifiedTime;
    platform::FileTime accessedTime;
    if (modified != nullptr)
        modifiedTime = FromVTime(*modified);
    if (accessed != nullptr)
        accessedTime = FromVTime(*accessed);
    // With neither time given there is no system call, so even a missing file answers VE_OK.
    if (modified == nullptr && accessed == nullptr)
        return VE_OK;
    return Posix(platform::SetFileTimes(posixPath, modified != nullptr ? &modifiedTime : nullptr,
                                        accessed != nullptr ? &accessedTime : nullptr));
}

// An open file is asked through its descriptor, and the path is then not used. Otherwise a path
// that cannot be queried, such as a file not created yet, is answered by its parent folder, one
// level up and no further.
VError XMacFile::GetVolumeFreeSpace(const char* posixPath, int64* outFree, int64* outTotal, bool availableOnly,
                                    const VFileDesc* openFile)
{
    platform::VolumeSpace space;
    int error = 0;
    if (openFile != nullptr) {
        error = platform::ReadVolumeSpaceOf(openFile->GetDescriptor(), space);
    } else {
        error = platform::ReadVolumeSpaceAt(posixPath, space);
        if (error != 0 && posixPath != nullptr) {
            VFilePath parent;
            GetFilePathFromPosixPath(posixPath, false, parent);
            parent.ToParent();
            char* folder = AllocatePosixPathFromFilePath(parent);
            if (folder != nullptr)
                error = platform::ReadVolumeSpaceAt(folder, space);
            VMemory::DisposePtr(folder);
        }
    }
    // The available count leaves out blocks reserved for privileged users. With blocks of 4096
    // bytes, 1000 free and 900 available, the answer is 4096000 or 3686400 bytes.
    const uint64 blocks = availableOnly ? space.availableBlocks : space.freeBlocks;
    if (outFree != nullptr)
        *outFree = error == 0 ? static_cast<int64>(space.blockSize * blocks) : 0;
    if (outTotal != nullptr)
        *outTotal = error == 0 ? static_cast<int64>(space.blockSize * space.totalBlocks) : 0;
    return Posix(error);
}

// The locked bit comes from the immutable flag and the hidden bit from a leading dot in the name
// alone. After an error out is 0.
VError XMacFile::GetPathAttributes(const char* posixPath, bool followLinks, uint32& out)
{
    out = 0;
    platform::ItemStatus status;
    if (const int error = platform::ReadItemStatus(posixPath, followLinks, status); error != 0)
        return Posix(error);
    bool locked = false;
    if (const int error = platform::ReadImmutableFlag(posixPath, followLinks, locked); error != 0)
        return Posix(error);
    if (locked)
        out |= kFileAttributeLocked;
    if (PosixNameBeginsWithDot(posixPath))
        out |= kFileAttributeHidden;
    return VE_OK;
}

// Only the locked bit is acted on; a hidden bit passed in has no effect, since GetPathAttributes
// derives it from the name. A lock already in the wanted state is not written again.
VError XMacFile::SetPathAttributes(const char* posixPath, bool followLinks, uint32 attributes)
{
    bool locked = false;
    if (const int error = platform::ReadImmutableFlag(posixPath, followLinks, locked); error != 0)
        return Posix(error);
    const bool lock = (attributes & kFileAttributeLocked) != 0;
    if (lock == locked)
        return VE_OK;
    return Posix(platform::SetImmutableFlag(posixPath, followLinks, lock));
}

// Answers read, write and execute as a number from 0 to 7. As in POSIX, one class decides, the
// owner's before the group's before the others', with no falling through. Mode 0640 gives the
// owner 6, a group member 4 and anyone else 0, while an owner under mode 0077 gets 0.
VError XMacFile::GetEffectivePermission(const char* posixPath, uint32& out)
{
    out = 0;
    platform::ItemStatus status;
    if (const int error = platform::ReadItemStatus(posixPath, false, status); error != 0)
        return Posix(error);
    const uint32 user = platform::EffectiveUser();
    // User 0 is root, answered before the lock and the mode are looked at.
    if (user == 0) {
        out = 7;
        return VE_OK;
    }
    bool locked = false;
    platform::ReadImmutableFlag(posixPath, false, locked);
    if (locked)
        return VE_OK;
    if (status.owner == user) {
        out = (status.permissions >> 6) & 7;
        return VE_OK;
    }
    for (const uint32 group : platform::EffectiveGroups()) {
        if (group == status.group) {
            out = (status.permissions >> 3) & 7;
            return VE_OK;
        }
    }
    out = status.permissions & 7;
    return VE_OK;
}

VError XMacFile::UnlockPath(const char* posixPath, bool followLinks)
{
    platform::ItemStatus status;
    if (const int error = platform::ReadItemStatus(posixPath, followLinks, status); error != 0)
        return Posix(error);
    // The flag has to go first, because the mode of an immutable item cannot be changed.
    bool locked = false;
    if (platform::ReadImmutableFlag(posixPath, followLinks, locked) == 0 && locked) {
        if (const int error = platform::SetImmutableFlag(posixPath, followLinks, false); error != 0)
            return Posix(error);
    }
    const uint32 user = platform::EffectiveUser();
    // Only the owner or root may change the mode. For other users the work ends with the flag, and
    // the answer is still VE_OK.
    if (user != 0 && user != status.owner)
        return VE_OK;
    // A folder's owner also needs the execute bit to enter it. Missing bits are added to those
    // present: a file with 0444 becomes 0644 and a folder with 0555 becomes 0755.
    const uint32 wanted = status.folder ? 0700u : 0600u;
    if ((status.permissions & wanted) == wanted)
        return VE_OK;
    return Posix(platform::SetPermissions(posixPath, status.permissions | wanted, followLinks));
}

char* XMacFile::AllocatePosixPathFromFilePath(const VFilePath& path)
{
    VString posix;
    path.GetPosixPath(posix);
    return AllocatePosixPathFromString(posix);
}

// A text that cannot be converted gives an empty path in a real block, so null keeps the single
// meaning of a failed allocation, which Copy, Move and RenamePath report as VE_MEMORY_FULL. The
// caller releases the block.
char* XMacFile::AllocatePosixPathFromString(const VString& text)
{
    StStringConverter<char> bytes(text, VTC_UTF_8);
    if (!bytes.IsOK())
        return CopyToBlock("", 0);
    return CopyToBlock(bytes.GetCPointer(), bytes.GetSize());
}

// The final '/' tells a folder from a file in the path text, so the caller has to say which it is.
// A '/' already there is not doubled, and an empty text stays empty.
void XMacFile::GetFilePathFromPosixPath(const char* posixPath, bool isFolder, VFilePath& out)
{
    if (posixPath == nullptr) {
        out.Clear();
        return;
    }
    VString text = FromUTF8(posixPath, std::strlen(posixPath));
    if (isFolder && !text.IsEmpty() && text.GetCPointer()[text.GetLength() - 1] != u'/')
        text.AppendUniChar(u'/');
    out.FromFullPath(text, FPS_POSIX);
}

// Looks at the last name only, after dropping one final '/': "/a/.b/" is read as "/a/.b", and the
// walk back stops behind the second '/', at the dot. Texts under two bytes, such as "/" and ".",
// give false.
bool XMacFile::PosixNameBeginsWithDot(const char* posixPath)
{
    if (posixPath == nullptr)
        return false;
    size_t length = std::strlen(posixPath);
    if (length < 2)
        return false;
    if (posixPath[length - 1] == '/')
        --length;
    size_t begin = length;
    while (begin > 0 && posixPath[begin - 1] != '/')
        --begin;
    return begin < length && posixPath[begin] == '.';
}

bool XMacFile::PosixFullPathToHFS(const char* posixPath, bool /*pathExists*/, VString& out)
{
    if (posixPath == nullptr || posixPath[0] != '/')
        return false;
    // One tree: the volume of every full path is the one mounted at "/".
    std::string volume;
    if (!XMacVolumes::Get().GetVolumeNameFromMountPath(std::string("/"), volume))
        return false;
    VString names = FromUTF8(posixPath, std::strlen(posixPath));
    VURL::POSIX_to_HFS(names, true);  // "/a/b/" gives ":a:b:"
    // The converted names begin with ':', which joins them to the volume: on a volume "Disk",
    // "/a/b/" becomes "Disk:a:b:".
    out = FromUTF8(volume.data(), volume.size());
    out.AppendString(names);
    return true;
}

bool XMacFile::HFSFullPathToPosix(const VString& hfsPath, VString& out)
{
    // A position of 0 means that there is no colon, and the whole text is then the volume name.
    const int32 colon = hfsPath.FindUniChar(u':');
    VString volume = colon == 0 ? hfsPath : hfsPath.Before(colon);
    VString rest = colon == 0 ? VString() : hfsPath.After(colon);
    UniChar* units = rest.GetCPointerForWrite(rest.GetLength());
    // Each style allows the other's separator inside a name, so the two characters trade places in
    // a single pass; two replacements in a row would merge them. "a/b:c" becomes "a:b/c".
    for (int32 i = 0; units != nullptr && i < rest.GetLength(); ++i) {
        if (units[i] == u'/')
            units[i] = u':';
        else if (units[i] == u':')
            units[i] = u'/';
    }
    if (units != nullptr)
        rest.Validate(rest.GetLength());
    VString mountPath;
    const bool found = XMacVolumes::Get().GetMountPathFromVolumeName(volume, mountPath);
    // An unknown volume still fills out, but the answer is false: "Disk:a:b" gives "/Disk/a/b". If
    // an empty volume name is not found, as in ":a:b", out is the relative text "a/b".
    if (found) {
        out = mountPath;
    } else if (volume.IsEmpty()) {
        out = rest;
        return false;
    } else {
        out = VString("/");
        out.AppendString(volume);
    }
    if (out.IsEmpty() || out.GetCPointer()[out.GetLength() - 1] != u'/')
        out.AppendUniChar(u'/');
    out.AppendString(rest);
    return found;
}

bool XMacFile::GetVolumeNameFromMountPath(const char* mountPath, char* outName, size_t size)
{
    if (mountPath == nullptr || outName == nullptr || size == 0)
        return false;
    std::vector<XMacVolumes::Volume> volumes;
    if (!XMacVolumes::ListSystemVolumes(volumes))
        return false;
    // Mount paths are compared as they stand, so "/Volumes/X/" does not match "/Volumes/X".
    for (const XMacVolumes::Volume& volume : volumes) {
        if (volume.mountPath != mountPath)
            continue;
        // One byte is kept for the terminator: a size of 8 takes at most 7 bytes of the name.
        const size_t count = std::min(volume.name.size(), size - 1);
        std::memcpy(outName, volume.name.data(), count);
        outName[count] = '\0';
        return true;
    }
    return false;
}

// A final link is kept as the item itself, while links in front of it are followed. A result too
// long for the buffer gives false and is not cut.
bool XMacFile::RealPath(const char* path, bool mustExist, char* out, size_t size)
{
    if (path == nullptr || out == nullptr || size == 0)
        return false;
    std::string real;
    if (!ResolveReal(path, mustExist, false, real))
        return false;
    return CopyOut(real, out, size);
}

}  // namespace vemo

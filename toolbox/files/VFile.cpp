/*
 * Implements a file object from three parts: its path, the platform half fImpl and an optional
 * named file system on which it holds a reference. Most operations hand the work to fImpl or
 * XMacFile and pass the result through _Fail or _FailTransfer, which wrap a platform code in a
 * VFileError naming this file. Content operations open a descriptor, work through it and close it
 * when the scope ends. Existence and times are looked up in the file system's attributes cache
 * before the disk is asked.
 */
#include "toolbox/files/VFile.h"

#include <memory>

#include "toolbox/files/FileSystemObjectPaths.h"
#include "toolbox/files/VFileSystem.h"
#include "toolbox/files/VFileError.h"
#include "toolbox/files/VFileKindManager.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/VURL.h"
#include "toolbox/files/VVolumeInfo.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/values/VUUID.h"

namespace vemo {

namespace {

// A descriptor deleted at the end of the scope: that closes the file.
using OpenFile = std::unique_ptr<VFileDesc>;

// Returns the path as a value, so that the constructor can initialise fPath with it.
VFilePath FileOfURL(const VURL& url)
{
    VFilePath path;
    url.GetFilePath(path);
    return path;
}

}  // namespace

// The copy takes its own reference because each object releases its file system when destroyed.
// fImpl is set up anew for the copy, and the cached volume figures are not carried over.
VFile::VFile(const VFile& other) : VObject(other), IFile(other), fPath(other.fPath), fFileSystem(other.fFileSystem)
{
    if (fFileSystem != nullptr)
        fFileSystem->Retain();
    fImpl.Init(this);
}

VFile::VFile(const VURL& url) : fPath(FileOfURL(url))
{
    fImpl.Init(this);
}

VFile::VFile(const VString& fullPath, FilePathStyle style) : fPath(fullPath, style)
{
    fImpl.Init(this);
}

VFile::VFile(const VFilePath& path, VFileSystem* fileSystem) : fPath(path), fFileSystem(fileSystem)
{
    if (fFileSystem != nullptr)
        fFileSystem->Retain();
    fImpl.Init(this);
}

VFile::VFile(const VFolder& folder, const VString& relativePath, FilePathStyle style)
    : fPath(folder.GetPath(), relativePath, style)
{
    // The finished path is judged as well as the folder's file system, since a relative path may
    // lead out of the folder.
    fFileSystem = file_system_object::FileSystemFor(fPath, folder.GetFileSystem());
    if (fFileSystem != nullptr)
        fFileSystem->Retain();
    fImpl.Init(this);
}

VFile::VFile(const VFilePath& folderPath, const VString& relativePath, FilePathStyle style)
    : fPath(folderPath, relativePath, style)
{
    fImpl.Init(this);
}

// Takes the POSIX text ready-made beside the path, as the folder iterator delivers both, and
// starts fImpl from it.
VFile::VFile(const char* posixPath, const VFilePath& path, VFileSystem* fileSystem)
    : fImpl(posixPath), fPath(path), fFileSystem(fileSystem)
{
    if (fFileSystem != nullptr)
        fFileSystem->Retain();
    fImpl.Init(this);
}

VFile::~VFile()
{
    // Whoever exchanges the pointer out of fVolumeInfo owns its reference; GetVolumeFreeSpace
    // follows the same rule.
    if (VVolumeInfo* info = fVolumeInfo.exchange(nullptr))
        info->Release();
    if (fFileSystem != nullptr)
        fFileSystem->Release();
}

// VE_OK and toolbox codes come back unchanged and throw nothing here, so callers can pass any
// result without testing it first. A platform code becomes a VFileError with defaultCode as its
// code, and addParameters adds the operation's details. The return value is then the code of that
// error, not the platform code.
template <class AddParameters>
VError VFile::_Fail(VError result, VError defaultCode, AddParameters addParameters) const
{
    if (!IsPlatformError(result))
        return result;
    StThrowError<VFileError> error(this, defaultCode, result);
    addParameters(*error.GetError());
    return error->GetError();
}

VError VFile::_Fail(VError result, VError defaultCode) const
{
    return _Fail(result, defaultCode, [](VFileError&) {});
}

// For failures found without a platform call: VE_OK fills the place of the platform code.
VError VFile::_Throw(VError code) const
{
    StThrowError<VFileError> error(this, code, VE_OK);
    return code;
}

void VFile::GetPlatformPath(VString& out, FilePathStyle style) const
{
    file_system_object::GetPlatformPath(fPath, fImpl.GetPosixPath(), out, style);
}

VString VFile::GetPathWithFileSystem() const
{
    return file_system_object::GetPathWithFileSystem(fPath, fImpl.GetPosixPath(), fFileSystem);
}

VFolder* VFile::RetainParentFolder(bool sandboxed) const
{
    return file_system_object::RetainParentFolder(fPath, fFileSystem, sandboxed);
}

namespace {

const VFileAttributesCache* CacheOf(const VFileSystem* fileSystem)
{
    return fileSystem != nullptr ? fileSystem->GetAttributesCache() : nullptr;
}

// The file system a copy or move to `destination` keeps: the source's when
// the destination is its root or lies inside it.
VFileSystem* KeptFileSystem(VFileSystem* fileSystem, const VFilePath& destination)
{
    return fileSystem != nullptr && destination.IsSameOrChildOf(fileSystem->GetRoot()) ? fileSystem : nullptr;
}

}  // namespace

bool VFile::Exists() const
{
    // A path that is no file path is answered without asking the cache or the disk.
    if (!fPath.IsFile())
        return false;
    // The cache can only confirm a file. When it does not know the path, the disk decides.
    if (const VFileAttributesCache* cache = CacheOf(fFileSystem); cache != nullptr && cache->FileExists(fPath))
        return true;
    return fImpl.Exists();
}

bool VFile::IsSameFile(const VFile* other) const
{
    // Path texts are compared, ignoring case, and the disk is not asked: a link to the same file
    // counts as another file.
    return other != nullptr && fPath.GetPath().EqualToString(other->fPath.GetPath(), false);
}

VError VFile::GetURL(VString& out, bool encoded) const
{
    return file_system_object::GetURL(fPath, out, encoded);
}

VError VFile::GetRelativeURL(const VFolder* base, VString& out, bool encoded) const
{
    return file_system_object::GetRelativeURL(fPath, base, out, encoded);
}

bool VFile::MAC_IsWritableByAll() const
{
    uint16 mode = 0;
    // 0002 is the write bit for users who are neither the owner nor in the group: mode 0666 gives
    // true and 0644 false. Permissions that cannot be read also give false.
    return fImpl.GetPermissions(&mode) == VE_OK && (mode & 0002) != 0;
}

VError VFile::GetResourceForkSize(int64* out) const
{
    if (out != nullptr)
        *out = 0;
    return VE_OK;
}

VError VFile::MAC_GetKind(uint32* out) const
{
    if (out != nullptr)
        *out = 0;
    return VE_OK;
}

VError VFile::MAC_GetCreator(uint32* out) const
{
    if (out != nullptr)
        *out = 0;
    return VE_OK;
}

// The descriptor belongs to the caller, and deleting it closes the file. The out pointer is
// cleared first, so it is null after a failed open.
VError VFile::Open(FileAccess access, VFileDesc** out, uint32 options) const
{
    if (out != nullptr)
        *out = nullptr;
    return _Fail(fImpl.Open(access, options, out), VE_FILE_CANNOT_OPEN, [&](VFileError& error) {
        error.SetLong(VString("access"), static_cast<int32>(access));
        error.SetLong8(VString("options"), options);
    });
}

VError VFile::Create(uint32 options) const
{
    // 0644 asks for a file that its owner may write and everyone may read.
    return _Create(options, 0644);
}

VError VFile::_Create(uint32 options, uint32 mode) const
{
    return _Fail(fImpl.Create(options, mode), VE_FILE_CANNOT_CREATE,
                 [&](VFileError& error) { error.SetLong8(VString("options"), options); });
}

VError VFile::Delete() const
{
    if (!fPath.IsValid())
        return _Throw(VE_FILE_CANNOT_DELETE);
    // Asks fImpl rather than Exists(), which could answer from the attributes cache. A file that
    // is already gone counts as deleted, while an invalid path above is an error.
    if (!fImpl.Exists())
        return VE_OK;
    return _Fail(fImpl.Delete(), VE_FILE_CANNOT_DELETE);
}

VError VFile::MoveToTrash() const
{
    if (!fPath.IsValid())
        return _Throw(VE_FILE_CANNOT_DELETE);
    if (!fImpl.Exists())
        return VE_OK;
    // Reports the same code as Delete, so callers cannot tell the two apart by the code alone.
    return _Fail(fImpl.MoveToTrash(), VE_FILE_CANNOT_DELETE);
}

VError VFile::Rename(const VString& newName, VFile** out) const
{
    if (out != nullptr)
        *out = nullptr;
    // On failure the error also carries the refused name beside this file.
    return _Fail(fImpl.Rename(newName, out), VE_FILE_CANNOT_RENAME,
                 [&](VFileError& error) { error.SetString(VString("newname"), newName); });
}

// Unlike _Fail, this throws even for VE_OK, which here means that the operation failed before
// reaching the platform. Callers must therefore return their own success before calling it.
// Toolbox codes still pass through unchanged.
VError VFile::_FailTransfer(VError result, VError defaultCode, const VFilePath& destination, uint32 options) const
{
    if (result != VE_OK && !IsPlatformError(result))
        return result;
    // An invalid path fails with the operation's own code, no platform code.
    StThrowError<VFileError> error(this, defaultCode, result);
    error->SetString(VString("destination"), destination.GetPath());
    error->SetLong8(VString("options"), options);
    return error->GetError();
}

VError VFile::CopyTo(const VFilePath& destination, VFile** out, uint32 options) const
{
    if (out != nullptr)
        *out = nullptr;
    // Both paths are tested before any work, and the error names the destination as well as this
    // file.
    if (!fPath.IsValid() || !destination.IsValid())
        return _FailTransfer(VE_OK, VE_FILE_CANNOT_COPY, destination, options);
    // The file system handed on is this file's own, but only when the destination lies within its
    // root; otherwise null is passed.
    const VError result = fImpl.Copy(destination, out, options, KeptFileSystem(fFileSystem, destination));
    return result == VE_OK ? VE_OK : _FailTransfer(result, VE_FILE_CANNOT_COPY, destination, options);
}

VError VFile::CopyTo(const VFile& destination, uint32 options) const
{
    return CopyTo(destination.fPath, nullptr, options);
}

// Copying into a folder object hands on that folder's file system, whereas the path version works
// it out from this file's own.
VError VFile::CopyTo(const VFolder& destination, VFile** out, uint32 options) const
{
    if (out != nullptr)
        *out = nullptr;
    const VFilePath target = destination.GetPath();
    if (!fPath.IsValid() || !target.IsValid())
        return _FailTransfer(VE_OK, VE_FILE_CANNOT_COPY, target, options);
    const VError result = fImpl.Copy(target, out, options, destination.GetFileSystem());
    return result == VE_OK ? VE_OK : _FailTransfer(result, VE_FILE_CANNOT_COPY, target, options);
}

VError VFile::CopyFrom(const VFile& source, uint32 options) const
{
    // The copy runs on the source, so a failure is reported for the source file, with this file's
    // path as the destination.
    return source.CopyTo(fPath, nullptr, options);
}

VError VFile::Move(const VFilePath& destination, VFile** out, uint32 options) const
{
    if (out != nullptr)
        *out = nullptr;
    if (!fPath.IsValid() || !destination.IsValid())
        return _FailTransfer(VE_OK, VE_FILE_CANNOT_MOVE, destination, options);
    // Follows the rule of CopyTo: a move out of the root passes no file system.
    const VError result = fImpl.Move(destination, out, options, KeptFileSystem(fFileSystem, destination));
    return result == VE_OK ? VE_OK : _FailTransfer(result, VE_FILE_CANNOT_MOVE, destination, options);
}

VError VFile::Move(const VFile& destination, uint32 options) const
{
    return Move(destination.fPath, nullptr, options);
}

VError VFile::Move(const VFolder& destination, VFile** out, uint32 options) const
{
    if (out != nullptr)
        *out = nullptr;
    const VFilePath target = destination.GetPath();
    if (!fPath.IsValid() || !target.IsValid())
        return _FailTransfer(VE_OK, VE_FILE_CANNOT_MOVE, target, options);
    // As with copying, the folder object decides the file system, even when this file has another
    // one.
    const VError result = fImpl.Move(target, out, options, destination.GetFileSystem());
    return result == VE_OK ? VE_OK : _FailTransfer(result, VE_FILE_CANNOT_MOVE, target, options);
}

VError VFile::GetSize(int64* out) const
{
    return _Fail(fImpl.GetSize(out), VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::GetTimeAttributes(VTime* modified, VTime* created, VTime* accessed) const
{
    // A cache hit fills the times without touching the disk; any other answer falls through to
    // XMacFile.
    if (const VFileAttributesCache* cache = CacheOf(fFileSystem);
        cache != nullptr && cache->GetTimeAttributes(fPath, modified, created, accessed))
        return VE_OK;
    return _Fail(XMacFile::GetTimeAttributes(fImpl.GetPosixPath(), false, modified, created, accessed),
                 VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::SetTimeAttributes(const VTime* modified, const VTime* created, const VTime* accessed) const
{
    return _Fail(XMacFile::SetTimeAttributes(fImpl.GetPosixPath(), modified, created, accessed),
                 VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::GetFileAttributes(uint32& out) const
{
    return _Fail(XMacFile::GetPathAttributes(fImpl.GetPosixPath(), false, out), VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::SetFileAttributes(uint32 attributes) const
{
    return _Fail(XMacFile::SetPathAttributes(fImpl.GetPosixPath(), false, attributes), VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::MAC_GetPermissions(uint16* out) const
{
    return _Fail(fImpl.GetPermissions(out), VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::MAC_SetPermissions(uint16 mode) const
{
    return _Fail(fImpl.SetPermissions(mode), VE_FILE_CANNOT_SET_ATTRIBUTES);
}

VError VFile::MAC_MakeWritableByAll() const
{
    return _Fail(fImpl.MakeWritableByAll(), VE_FILE_CANNOT_SET_ATTRIBUTES);
}

VError VFile::Mac_GetOwner(uint32& uid, uint32& gid) const
{
    return _Fail(fImpl.GetOwner(uid, gid), VE_FILE_CANNOT_GET_ATTRIBUTES);
}

VError VFile::Unlock() const
{
    // The code goes back as XMacFile gives it, without being wrapped in a VFileError.
    return XMacFile::UnlockPath(fImpl.GetPosixPath(), true);
}

// Keeps the last measurement in fVolumeInfo and reuses it while it is at most maxAgeMs old. The
// pointer changes hands only by atomic exchange, so a thread working with an entry has taken it
// out and holds its reference alone. Another thread arriving meanwhile finds null and measures for
// itself.
VError VFile::GetVolumeFreeSpace(int64* outFree, int64* outTotal, bool availableOnly, uint32 maxAgeMs,
                                 const VFileDesc* openFile) const
{
    int64 freeBytes = 0;
    int64 totalBytes = 0;
    VError result = VE_OK;
    // An age of 0 asks the disk and leaves the stored measurement as it is, neither read nor
    // replaced.
    if (maxAgeMs == 0) {
        result = XMacFile::GetVolumeFreeSpace(fImpl.GetPosixPath(), &freeBytes, &totalBytes, availableOnly, openFile);
    } else {
        const uint32 now = VSystem::GetCurrentTime();
        VVolumeInfo* cached = fVolumeInfo.exchange(nullptr);
        // Taking the smaller stamp from the larger keeps the unsigned result from wrapping: now
        // 1000 and stamp 1030 give an age of 30, not a number near 2^32.
        const uint32 age = cached == nullptr ? 0 : (now > cached->fStamp ? now - cached->fStamp : cached->fStamp - now);
        // Available space and free space are different figures, so an entry measured the other way
        // is not reused, however young.
        if (cached != nullptr && age <= maxAgeMs && cached->fAvailableOnly == availableOnly) {
            freeBytes = cached->fFreeBytes;
            totalBytes = cached->fTotalBytes;
            // Puts the entry back with its reference. If another thread stored one in the
            // meantime, that one comes out and must be released here.
            if (VVolumeInfo* displaced = fVolumeInfo.exchange(cached))
                displaced->Release();
        } else {
            if (cached != nullptr)
                cached->Release();
            result =
                XMacFile::GetVolumeFreeSpace(fImpl.GetPosixPath(), &freeBytes, &totalBytes, availableOnly, openFile);
            // A failed measurement stores null, so the next call asks the disk again instead of
            // repeating the failure from the cache.
            VVolumeInfo* fresh = result == VE_OK ? new VVolumeInfo(now, availableOnly, freeBytes, totalBytes) : nullptr;
            if (VVolumeInfo* displaced = fVolumeInfo.exchange(fresh))
                displaced->Release();
        }
    }
    // On failure the callers see zeros, not figures that may be half filled in.
    if (result != VE_OK) {
        freeBytes = 0;
        totalBytes = 0;
    }
    if (outFree != nullptr)
        *outFree = freeBytes;
    if (outTotal != nullptr)
        *outTotal = totalBytes;
    return _Fail(result, VE_FILE_CANNOT_GET_ATTRIBUTES);
}

bool VFile::ConformsTo(const VFileKind& kind) const
{
    bool conforms = false;
    // A check that fails counts as not conforming, and the error code is dropped.
    return fImpl.ConformsTo(kind, &conforms) == VE_OK && conforms;
}

bool VFile::ConformsTo(const VString& kindID) const
{
    if (VFileKindManager::sManager == nullptr)
        return false;
    // The kind comes with a reference, released after the test. Without a manager, or for an ID it
    // does not know, the answer is false.
    VFileKind* kind = VFileKindManager::sManager->RetainFileKind(kindID);
    if (kind == nullptr)
        return false;
    const bool conforms = ConformsTo(*kind);
    kind->Release();
    return conforms;
}

VError VFile::ResolveAlias(VFilePath& out) const
{
    const VError result = fImpl.ResolveAlias(out);
    // Cleared before the error is reported, so that no partly resolved path reaches the caller.
    if (result != VE_OK)
        out.Clear();
    return _Fail(result, VE_FILE_CANNOT_RESOLVE_ALIAS);
}

VError VFile::MAC_CreateSymbolicLink(const VFilePath& target, bool absolute) const
{
    const VError result = fImpl.CreateSymbolicLink(target, absolute);
    // Throws the plain code instead of a VFileError, and does so for toolbox codes too, which
    // _Fail would pass on without a throw.
    if (result != VE_OK)
        _ThrowError(result);
    return result;
}

VError VFile::CreateAlias(const VFilePath& target, const VFilePath* relativeTo) const
{
    return _Fail(fImpl.CreateAlias(target, relativeTo), VE_FILE_CANNOT_CREATE_ALIAS);
}

void VFile::MAC_SetExtensionVisible(bool visible) const
{
    fImpl.SetExtensionVisible(visible);
}

// Replaces *ioFile, with its reference, by an object for the alias's target. Null or a file that
// is no alias is left alone with VE_OK. With deleteUnresolved, an alias that leads nowhere or to a
// folder is deleted from the disk and the result is that of the deletion; *ioFile then still names
// the alias's own path.
VError VFile::ResolveAliasFile(VFile** ioFile, bool deleteUnresolved)
{
    if (ioFile == nullptr || *ioFile == nullptr || !(*ioFile)->IsAliasFile())
        return VE_OK;
    VRefPtr<VFile> alias;
    // Holds the alias for the whole call, because the caller's reference is released below once
    // the target is known.
    alias.Set(*ioFile);
    VFilePath target;
    VError result = alias->fImpl.ResolveAlias(target);
    if (result != VE_OK) {
        if (deleteUnresolved)
            return alias->Delete();
        return alias->_Fail(result, VE_FILE_CANNOT_RESOLVE_ALIAS);
    }
    // A folder cannot be stood for by a VFile, so it is handled like a target that was not found,
    // but with a code of its own.
    if (target.IsFolder()) {
        if (deleteUnresolved)
            return alias->Delete();
        return alias->_Throw(VE_FILE_ALIAS_NOT_TO_FILE);
    }
    (*ioFile)->Release();
    *ioFile = new VFile(target);
    return VE_OK;
}

VError VFile::ResolveAliasFile(VRefPtr<VFile>& ioFile, bool deleteUnresolved)
{
    // Hands the pointer's reference to the raw version, which may release it and put another in
    // its place. Whatever comes back is adopted, after an error as well.
    VFile* file = ioFile.Forget();
    const VError result = ResolveAliasFile(&file, deleteUnresolved);
    ioFile.Adopt(file);
    return result;
}

VFile* VFile::CreateAndResolveAlias(const VFolder& folder, const VString& relativePath, FilePathStyle style)
{
    VFile* file = new VFile(folder, relativePath, style);
    // With true, a dangling alias is removed and the returned object names the now free path. Null
    // comes back only when that deletion fails.
    if (ResolveAliasFile(&file, true) != VE_OK) {
        file->Release();
        return nullptr;
    }
    return file;
}

bool VFile::RevealInFinder() const
{
    return false;
}

VError VFile::GetContent(VMemoryBuffer<>& out) const
{
    VFileDesc* opened = nullptr;
    VError error = Open(FileAccess::Read, &opened, kFileOptionFollowLinks);
    if (error != VE_OK)
        return error;
    const OpenFile desc(opened);
    const int64 size = desc->GetSize();
    // The buffer is allocated to exactly the file's size, and memory that already has that size is
    // kept.
    if (static_cast<uint64>(size) != out.GetAllocatedSize() && !out.SetAllocatedSize(static_cast<uint64>(size))) {
        return _Throw(VE_MEMORY_FULL);
    }
    out.SetDataSize(static_cast<uint64>(size));
    if (size == 0)
        return VE_OK;
    size_t read = 0;
    error = desc->GetData(out.GetDataPtr(), static_cast<size_t>(size), 0, &read);
    // A read that ends early leaves only the bytes that really arrived, not the full size set
    // above.
    out.SetDataSize(read);
    return error;
}

VError VFile::GetData(void* buffer, size_t size, size_t* outRead) const
{
    // Set before the open, so a file that cannot be opened reports 0 bytes read.
    if (outRead != nullptr)
        *outRead = 0;
    VFileDesc* opened = nullptr;
    const VError error = Open(FileAccess::Read, &opened, kFileOptionFollowLinks);
    if (error != VE_OK)
        return error;
    const OpenFile desc(opened);
    return desc->GetData(buffer, size, 0, outRead);
}

VError VFile::SetContent(const void* data, size_t size) const
{
    if (VFolder* parent = RetainParentFolder(false)) {
        // The result is not tested: if the folder is still missing, the open below fails and
        // reports it.
        parent->CreateRecursive();
        parent->Release();
    }
    VFileDesc* opened = nullptr;
    VError error =
        Open(FileAccess::ReadWrite, &opened, kFileOptionFollowLinks | kFileOptionReplace | kFileOptionCreate);
    if (error != VE_OK)
        return error;
    const OpenFile desc(opened);
    // The length is fixed before the bytes go in: 3 bytes over an old content of 10 leave a file
    // of 3, and size 0 leaves an empty file without any write.
    error = desc->SetSize(static_cast<int64>(size));
    if (error == VE_OK && size > 0)
        error = desc->PutData(data, size, 0);
    return error;
}

VError VFile::AppendContent(const void* data, size_t size) const
{
    if (VFolder* parent = RetainParentFolder(false)) {
        parent->CreateRecursive();
        parent->Release();
    }
    VFileDesc* opened = nullptr;
    // Without the replace option that SetContent passes, the existing bytes stay. A missing file
    // is created, even when size is 0.
    const VError error = Open(FileAccess::ReadWrite, &opened, kFileOptionFollowLinks | kFileOptionCreate);
    if (error != VE_OK)
        return error;
    const OpenFile desc(opened);
    // The size doubles as the write offset: a file of 10 bytes gets its new data at offset 10.
    const int64 end = desc->GetSize();
    return size > 0 ? desc->PutData(data, size, end) : VE_OK;
}

bool VFile::IsWritable() const
{
    // A failed open is an ordinary answer here, so its error is held in a context of its own.
    StErrorContextInstaller quiet(false, true);
    VFileDesc* opened = nullptr;
    // No create option is passed, so a missing file counts as not writable and is not made by the
    // test.
    const bool writable = Open(FileAccess::ReadWrite, &opened, kFileOptionFollowLinks) == VE_OK;
    delete opened;
    return writable;
}

// Builds a name from "vmo_" and a UUID's digits in the system's temporary folder and creates the
// file at once. The caller receives one reference and has to delete the file on disk itself; null
// means that the folder or the file could not be had.
VFile* VFile::CreateTemporaryFile()
{
    VFolder* folder = VFolder::RetainSystemFolder(eFK_Temporary, false);
    if (folder == nullptr)
        return nullptr;
    VString name("vmo_");
    VString digits;
    VUUID(true).GetString(digits);
    name.AppendString(digits);
    VFilePath path = folder->GetPath();
    // The folder can go now, because path is a value of its own.
    folder->Release();
    path.ToSubFile(name);
    auto* file = new VFile(path);
    // Temporary files hold what their owner alone may read.
    if (file->_Create(0, 0600) != VE_OK) {
        file->Release();
        return nullptr;
    }
    return file;
}

}  // namespace vemo

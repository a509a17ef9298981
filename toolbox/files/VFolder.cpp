/*
 * Models a folder on disk as a path (fPath), a platform object (fImpl) and an optional retained
 * file system (fFileSystem). Disk work goes to fImpl, XMacFile or the platform functions, and most
 * failures pass through MakeFileError, which gets the path and a folder-level code. Deleting,
 * copying and iterating walk the tree through VFolderIterator and VFileIterator, calling the same
 * methods again on each subfolder. Relative look-ups ask the file system whether the resulting
 * path is authorized before they hand out an object. Methods named Retain give the caller a
 * reference to release, and a folder object may exist without anything on disk.
 */
#include "toolbox/files/VFolder.h"

#include <string>

#include "platform/FileQueries.h"
#include "platform/Files.h"
#include "platform/FolderTree.h"
#include "platform/SystemFolders.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileIterator.h"
#include "toolbox/files/VFileSystem.h"
#include "toolbox/files/VFolderIterator.h"
#include "toolbox/values/VUUID.h"
#include "toolbox/files/FileSystemObjectPaths.h"
#include "toolbox/files/VFileError.h"
#include "toolbox/files/mac/XMacFile.h"

namespace vemo {

// fImpl.Init(this) comes last in each constructor, once fPath and fFileSystem have their values,
// because it hands the implementation a pointer to this object.
VFolder::VFolder(const VFilePath& path, VFileSystem* fileSystem) : fPath(path), fFileSystem(fileSystem)
{
    if (fFileSystem != nullptr)
        fFileSystem->Retain();
    fImpl.Init(this);
}

// fImpl is left out of the initialiser list on purpose to be understood: it is built fresh and
// tied to the new object by Init(this), not copied from the other folder. The file system is
// shared, so it needs a reference of its own.
VFolder::VFolder(const VFolder& other)
    : VObject(other), IFolder(other), fPath(other.fPath), fFileSystem(other.fFileSystem)
{
    if (fFileSystem != nullptr)
        fFileSystem->Retain();
    fImpl.Init(this);
}

VFolder::VFolder(const VString& fullPath, FilePathStyle style) : fPath(fullPath, style)
{
    fImpl.Init(this);
}

// A folder path must end with the separator of its style, so a missing one is added: "docs"
// becomes "docs:" in native style and "docs/" otherwise. An empty text stays empty. Unlike
// RetainRelativeFolder, this constructor does not ask IsAuthorized; it lets FileSystemFor pick the
// file system for the resulting path, which may be null.
VFolder::VFolder(const VFolder& parent, const VString& relativePath, FilePathStyle style)
{
    const UniChar separator = style == FPS_NATIVE ? u':' : u'/';
    VString text = relativePath;
    if (!text.IsEmpty() && text.GetCPointer()[text.GetLength() - 1] != separator)
        text.AppendUniChar(separator);
    fPath.FromRelativePath(parent.fPath, text, style, parent.fFileSystem != nullptr);
    fFileSystem = file_system_object::FileSystemFor(fPath, parent.fFileSystem);
    if (fFileSystem != nullptr)
        fFileSystem->Retain();
    fImpl.Init(this);
}

// The implementation takes the given POSIX path directly, so the caller must pass a posixPath and
// a path that name the same folder.
VFolder::VFolder(const char* posixPath, const VFilePath& path, VFileSystem* fileSystem)
    : fImpl(posixPath), fPath(path), fFileSystem(fileSystem)
{
    if (fFileSystem != nullptr)
        fFileSystem->Retain();
    fImpl.Init(this);
}

// Gives back the reference that the constructors took on a file system that was not null.
VFolder::~VFolder()
{
    if (fFileSystem != nullptr)
        fFileSystem->Release();
}

// Stricter than fImpl.Exists() alone, which several methods below use: the path itself must also
// be a folder path.
bool VFolder::Exists() const
{
    return fPath.IsFolder() && fImpl.Exists();
}

void VFolder::GetPlatformPath(VString& out, FilePathStyle style) const
{
    file_system_object::GetPlatformPath(fPath, fImpl.GetPosixPath(), out, style);
}

VString VFolder::GetPathWithFileSystem() const
{
    return file_system_object::GetPathWithFileSystem(fPath, fImpl.GetPosixPath(), fFileSystem);
}

VFolder* VFolder::RetainParentFolder(bool sandboxed) const
{
    return file_system_object::RetainParentFolder(fPath, fFileSystem, sandboxed);
}

VError VFolder::GetTimeAttributes(VTime* modified, VTime* created, VTime* accessed) const
{
    return MakeFileError(fPath, XMacFile::GetTimeAttributes(fImpl.GetPosixPath(), true, modified, created, accessed),
                         VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

VError VFolder::GetURL(VString& out, bool encoded) const
{
    return file_system_object::GetURL(fPath, out, encoded);
}

VError VFolder::GetRelativeURL(const VFolder* base, VString& out, bool encoded) const
{
    return file_system_object::GetRelativeURL(fPath, base, out, encoded);
}

// A folder that is already there counts as success, so callers can call this without testing
// first.
VError VFolder::Create() const
{
    if (fImpl.Exists())
        return VE_OK;
    return MakeFileError(fPath, fImpl.Create(), VE_FOLDER_CANNOT_CREATE);
}

// Climbs to the nearest existing ancestor, then creates downwards as the calls return. With only
// /a present, a call for /a/b/c goes up through b to a, which answers VE_OK at once, then creates
// b and then c. Because existing folders return early, makeWritableByAll does not change the
// permissions of ancestors that were already there.
VError VFolder::CreateRecursive(bool makeWritableByAll) const
{
    if (fImpl.Exists())
        return VE_OK;
    if (VFolder* parent = RetainParentFolder(false)) {
        const VError error = parent->CreateRecursive(makeWritableByAll);
        parent->Release();
        if (error != VE_OK)
            return error;
    }
    const VError error = Create();
    if (error == VE_OK && makeWritableByAll)
        return MakeWritableByAll();
    return error;
}

// A missing folder counts as empty. The flags include 0x08, which GetElements uses for invisible
// items, so a folder holding nothing but a hidden file is not empty.
bool VFolder::IsEmpty() const
{
    if (!fImpl.Exists())
        return true;
    if (VFolderIterator(this, 0x0E).IsValid())
        return false;
    return !VFileIterator(this, 0x0E).IsValid();
}

// The link test must come before IsEmpty() and DeleteContents(), which would look at the items
// behind the link. A folder with items is refused with VE_FOLDER_NOT_EMPTY unless withContents is
// set; then the contents go first, and an error there leaves the folder itself in place.
VError VFolder::Delete(bool withContents) const
{
    // A link is removed itself: what its target holds is never touched.
    if (fImpl.IsSymbolicLink() || IsEmpty())
        return MakeFileError(fPath, fImpl.Delete(), VE_FOLDER_CANNOT_DELETE);
    if (withContents) {
        const VError error = DeleteContents(true);
        if (error != VE_OK)
            return error;
        return MakeFileError(fPath, fImpl.Delete(), VE_FOLDER_CANNOT_DELETE);
    }
    _PushRetainedError(new VFileError(fPath, VE_FOLDER_NOT_EMPTY), VE_FOLDER_NOT_EMPTY);
    return VE_FOLDER_NOT_EMPTY;
}

// Without recursive, only the files go and the subfolders stay. With it, each subfolder is emptied
// first, which is why Delete(false) is enough for it afterwards. The first error stops both loops;
// items deleted before it are not restored.
VError VFolder::DeleteContents(bool recursive) const
{
    VError result = VE_OK;
    if (recursive) {
        for (VFolderIterator it(this, 0x2A); it.IsValid() && result == VE_OK; ++it) {
            result = it->DeleteContents(true);
            if (result == VE_OK)
                result = it->Delete(false);
        }
    }
    for (VFileIterator it(this, 0x2C); it.IsValid() && result == VE_OK; ++it)
        result = it->Delete();
    return result;
}

VError VFolder::DeleteForced() const
{
    return MakeFileError(fPath, fImpl.DeleteForced(), VE_FOLDER_CANNOT_DELETE);
}

// A folder that does not exist needs no move, so the answer is VE_OK.
VError VFolder::MoveToTrash() const
{
    if (!fImpl.Exists())
        return VE_OK;
    return MakeFileError(fPath, fImpl.MoveToTrash(), VE_FOLDER_CANNOT_MOVE_TO_TRASH);
}

// Only errors with the POSIX signature are wrapped in a VFileError that carries the wanted name;
// success and errors of other signatures are returned as they came.
VError VFolder::Rename(const VString& newName, VFolder** outRenamed) const
{
    const VError result = fImpl.Rename(newName, outRenamed);
    if (ErrorNumber(result) == 0)
        return result;
    const uint32 signature = ErrorSignature(result);
    if (signature != kSIGNATURE_POSIX)
        return result;
    auto* error = new VFileError(fPath, VErrorBase::EncodedNativeErrorToVError(result, VE_FOLDER_CANNOT_RENAME));
    error->SetString(VString("newname"), newName);
    // Read before the push, since this function gives up its only reference to the error object
    // there. The caller gets this translated code, while the native result goes along with the
    // pushed error.
    const VError code = error->GetError();
    _PushRetainedError(error, result);
    return code;
}

// The null name tells the implementation that no new name was given; the overload below passes
// one.
VError VFolder::Move(const VFolder& destination, VFolder** outMoved) const
{
    return MakeFileError(fPath, fImpl.Move(destination, nullptr, outMoved), VE_FOLDER_CANNOT_RENAME);
}

VError VFolder::Move(const VFolder& destination, const VString& newName, VFolder** outMoved) const
{
    return MakeFileError(fPath, fImpl.Move(destination, &newName, outMoved), VE_FOLDER_CANNOT_RENAME);
}

namespace {

// Turns "/a/b//" into "/a/b" but leaves "/" alone, as an empty text would no longer name the root.
// With a final slash the system would follow a symbolic link instead of taking the link itself.
std::string WithoutSlash(const char* path)
{
    std::string text(path);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Whether `inner` is `outer` or lies below it, by the paths as given and by
// the real paths (a link to the folder counts as the folder).
bool IsSameOrInside(const VFolder& outer, const VFolder& inner)
{
    // The cheap test on the path texts comes first; the disk is asked only when it finds nothing,
    // to catch links that lead back into the outer folder.
    if (inner.IsSameFolder(&outer) || inner.GetPath().IsChildOf(outer.GetPath()))
        return true;
    const std::string realOuter = platform::RealPath(outer.GetImpl().GetPosixPath());
    const std::string realInner = platform::RealPathOfItem(WithoutSlash(inner.GetImpl().GetPosixPath()));
    // If either path cannot be resolved there is nothing more to compare, and the answer rests on
    // the test above.
    if (realOuter.empty() || realInner.empty())
        return false;
    // The final slash keeps a sibling with a longer name out. The root already ends with one;
    // adding another would give "//", which a resolved path does not begin with.
    const std::string prefix = realOuter == "/" ? realOuter : realOuter + "/";
    // The inner folder may not exist yet: resolve what does.
    std::string inside = platform::RealPath(realInner);
    if (inside.empty())
        inside = realInner;
    // With outer "/a/b" the prefix is "/a/b/", 5 characters. Inner "/a/bc" gives "/a/bc/", whose
    // first 5 are "/a/bc", so it is outside; inner "/a/b/c" gives "/a/b/c/", which starts with the
    // prefix, so it is inside.
    return inside == realOuter || (inside + "/").compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The copy keeps this folder's own name.
VError VFolder::CopyTo(const VFolder& destination, VFolder** outCopy, uint32 options) const
{
    VString name;
    GetName(name);
    return CopyTo(destination, name, outCopy, options);
}

// Copies the folder under the given name inside the destination. outCopy is null when the copy is
// refused as going into itself; past that test it receives the folder object even if copying
// failed, so callers must check the result and still release the object.
VError VFolder::CopyTo(const VFolder& destination, const VString& name, VFolder** outCopy, uint32 options) const
{
    if (outCopy != nullptr)
        *outCopy = nullptr;
    // Without this test the walk could meet the items it is itself creating and go on copying them
    // deeper and deeper.
    if (IsSameOrInside(*this, destination)) {
        auto* error = new VFileError(fPath, VE_FOLDER_CANNOT_COPY_INTO_ITSELF);
        error->SetString(VString("destination"), destination.GetPath().GetPath());
        _PushRetainedError(error);
        return VE_FOLDER_CANNOT_COPY_INTO_ITSELF;
    }
    VFolder* copy = new VFolder(destination, name, FPS_NATIVE);
    VError result = VE_OK;
    // Without the replace option, an existing folder of that name is not cleared: CopyContentsTo
    // creates the folder only if it is missing and adds the items to what is there.
    if ((options & kFileOptionReplace) == 0) {
        result = CopyContentsTo(*copy, options);
    } else {
        // The new tree is built beside the copy under a hidden name, then
        // takes its place in one rename; an existing copy goes only then.
        VString besideName(".");
        besideName.AppendString(name);
        besideName.AppendString(VString(".vmo-"));
        VString digits;
        VUUID(true).GetString(digits);
        besideName.AppendString(digits);
        // Made in the same destination folder because a rename works only within one volume. For
        // the name "Docs" the hidden name is ".Docs.vmo-" followed by the UUID text.
        VFolder* beside = new VFolder(destination, besideName, FPS_NATIVE);
        const std::string besidePath = WithoutSlash(beside->fImpl.GetPosixPath());
        const std::string copyPath = WithoutSlash(copy->fImpl.GetPosixPath());
        if (fImpl.CopyToNonExistingPath(besidePath.c_str()) != VE_OK) {
            // The one-call copy left nothing; copy item by item instead.
            result = CopyContentsTo(*beside, options);
        }
        if (result == VE_OK) {
            platform::ItemStatus status;
            int error = 0;
            // The status is read before the exchange because it describes the old item, which
            // afterwards sits under the hidden name; it decides between removing a tree and
            // removing a single file.
            if (platform::ReadItemStatus(copyPath.c_str(), false, status) == 0) {
                error = platform::ExchangeItems(besidePath.c_str(), copyPath.c_str());
                if (error == 0) {
                    // The old copy now has the hidden name.
                    if (status.folder)
                        platform::RemoveTree(besidePath.c_str(), true);
                    else
                        platform::RemoveFile(besidePath.c_str());
                }
            } else {
                error = platform::RenameNoReplace(besidePath.c_str(), copyPath.c_str());
            }
            result = MakeFileError(copy->fPath, error == 0 ? VE_OK : MakeVError(kSIGNATURE_POSIX, error),
                                   VE_FOLDER_CANNOT_CREATE);
        }
        // Covers a failed copy as well as a failed rename: the half-built hidden tree goes, and an
        // item already at the final name stays as it was. This holds with the 0x08 option too,
        // since one failed item is enough to make the result an error.
        if (result != VE_OK && platform::IsFolder(besidePath.c_str(), false))
            platform::RemoveTree(besidePath.c_str(), true);
        beside->Release();
    }
    if (outCopy != nullptr)
        *outCopy = copy;
    else
        copy->Release();
    return result;
}

// Copies the items of this folder into the destination, subfolders before files. All tests on the
// source come before the destination is created, so a refused copy leaves no new empty folder
// behind.
VError VFolder::CopyContentsTo(const VFolder& destination, uint32 options) const
{
    if (!Exists()) {
        _PushRetainedError(new VFileError(fPath, VE_FOLDER_NOT_FOUND));
        return VE_FOLDER_NOT_FOUND;
    }
    if (IsSameOrInside(*this, destination)) {
        auto* error = new VFileError(fPath, VE_FOLDER_CANNOT_COPY_INTO_ITSELF);
        error->SetString(VString("destination"), destination.GetPath().GetPath());
        _PushRetainedError(error);
        return VE_FOLDER_CANNOT_COPY_INTO_ITSELF;
    }
    // A folder that cannot be listed would give no items and pass for an
    // empty one: the copy fails with the folder's own error instead.
    if (const int error = platform::CheckFolderListable(fImpl.GetPosixPath()); error != 0)
        return MakeFileError(fPath, MakeVError(kSIGNATURE_POSIX, error), VE_FILE_CANNOT_COPY);
    if (!destination.Exists()) {
        if (const VError error = destination.Create(); error != VE_OK)
            return error;
    }
    // These bits belong to the copy options and are not the iterator flags: 0x08 here means go on
    // after an error, while 0x08 in the iterator flags below adds invisible items.
    const bool goOn = (options & 0x08) != 0;
    const bool visibleOnly = (options & 0x10) != 0;
    VError first = VE_OK;
    // The flags 0x0A are 0x02 for folders plus 0x08 for invisible ones; the file loop uses 0x0C,
    // 0x04 plus 0x08, in the same way.
    for (VFolderIterator it(this, visibleOnly ? 0x02 : 0x0A); it.IsValid() && (first == VE_OK || goOn); ++it) {
        VString name;
        it->GetName(name);
        const VError error = it->CopyTo(destination, name, nullptr, options);
        // Only the first error is kept. When going on after errors, later items are still copied,
        // but the caller learns of the first failure alone.
        if (first == VE_OK)
            first = error;
    }
    if (first == VE_OK || goOn) {
        for (VFileIterator it(this, visibleOnly ? 0x04 : 0x0C); it.IsValid() && (first == VE_OK || goOn); ++it) {
            const VError error = it->CopyTo(destination, nullptr, options);
            if (first == VE_OK)
                first = error;
        }
    }
    return first;
}

VError VFolder::MAC_GetPermissions(uint16* out) const
{
    return MakeFileError(fPath, fImpl.GetPermissions(out), VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

VError VFolder::MAC_SetPermissions(uint16 mode) const
{
    return MakeFileError(fPath, fImpl.SetPermissions(mode), VE_FOLDER_CANNOT_SET_ATTRIBUTES);
}

VError VFolder::MakeWritableByAll() const
{
    return MakeFileError(fPath, fImpl.SetPermissions(0777), VE_FOLDER_CANNOT_SET_ATTRIBUTES);
}

bool VFolder::IsWritableByAll() const
{
    uint16 mode = 0;
    return fImpl.Exists() && fImpl.GetPermissions(&mode) == VE_OK && (mode & 0222) != 0;
}

VError VFolder::Mac_GetOwner(uint32& uid, uint32& gid) const
{
    return MakeFileError(fPath, fImpl.GetOwner(uid, gid), VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

VError VFolder::SetTimeAttributes(const VTime* modified, const VTime* created, const VTime* accessed) const
{
    return MakeFileError(fPath, XMacFile::SetTimeAttributes(fImpl.GetPosixPath(), modified, created, accessed),
                         VE_FILE_CANNOT_GET_ATTRIBUTES);
}

// Shares XMacFile::GetVolumeFreeSpace with the method below; each passes null for the figure it
// does not want.
VError VFolder::GetVolumeCapacity(int64* outTotal) const
{
    return MakeFileError(fPath, XMacFile::GetVolumeFreeSpace(fImpl.GetPosixPath(), nullptr, outTotal, false, nullptr),
                         VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

VError VFolder::GetVolumeFreeSpace(int64* outFree, bool availableOnly) const
{
    return MakeFileError(fPath,
                         XMacFile::GetVolumeFreeSpace(fImpl.GetPosixPath(), outFree, nullptr, availableOnly, nullptr),
                         VE_FOLDER_CANNOT_GET_ATTRIBUTES);
}

// Unlike most methods here, this one and SetFolderAttributes return the XMacFile error directly,
// without the folder's path attached.
VError VFolder::GetFolderAttributes(uint32& out) const
{
    return XMacFile::GetPathAttributes(fImpl.GetPosixPath(), true, out);
}

VError VFolder::SetFolderAttributes(uint32 attributes) const
{
    return XMacFile::SetPathAttributes(fImpl.GetPosixPath(), true, attributes);
}

// Hidden means that the name starts with a dot, as in ".git". The permissions are read only to get
// an error for a folder that cannot be reached; the mode is not used. On such an error out is
// false.
VError VFolder::IsHidden(bool& out) const
{
    out = false;
    uint16 mode = 0;
    if (const VError error = fImpl.GetPermissions(&mode); error != VE_OK)
        return error;
    VString name;
    GetName(name);
    out = !name.IsEmpty() && name.GetCPointer()[0] == u'.';
    return VE_OK;
}

// Handles a folder path where an alias file stands instead. When the alias leads to a folder,
// *ioFolder is released and replaced, so other plain pointers to the old object must not be used
// afterwards. In the other cases *ioFolder is unchanged, and VE_OK alone does not tell whether it
// was replaced.
VError VFolder::ResolveAliasFolder(VFolder** ioFolder, bool deleteUnresolved)
{
    // Nothing to do for a null folder, a path that is not a folder path, or a folder that is
    // really there.
    if (ioFolder == nullptr || *ioFolder == nullptr || !(*ioFolder)->fPath.IsFolder() ||
        (*ioFolder)->fImpl.Exists(false))
        return VE_OK;
    VString text = (*ioFolder)->fPath.GetPath();
    // Positions count from 1 here, so GetLength() is the last character: "Disk:Docs:" becomes
    // "Disk:Docs", the path of a file.
    text.Remove(text.GetLength(), 1);  // the final ':'
    VRefPtr<VFile> alias(new VFile(text, FPS_NATIVE));
    if (!alias->IsAliasFile() || !alias->Exists())
        return VE_OK;
    VFilePath target;
    const VError result = alias->GetImpl().ResolveAlias(target);
    if (result != VE_OK) {
        // Deleting the alias counts as handling it: the result is that of the deletion, and the
        // folder object still names the place that is now free.
        if (deleteUnresolved)
            return alias->Delete();
        return MakeFileError(alias->GetPath(), result, VE_FILE_CANNOT_RESOLVE_ALIAS);
    }
    if (!target.IsFolder()) {
        if (deleteUnresolved)
            return alias->Delete();
        _PushRetainedError(new VFileError(*ioFolder, VE_FILE_ALIAS_NOT_TO_FOLDER));
        return VE_FILE_ALIAS_NOT_TO_FOLDER;
    }
    (*ioFolder)->Release();
    *ioFolder = new VFolder(target);
    return VE_OK;
}

// Creates no folder on disk. An alias that is dead or does not lead to a folder is deleted, and
// the caller then gets a folder object for a place where nothing exists. Null means that the name
// was refused by RetainRelativeFolder or that such an alias could not be deleted.
VFolder* VFolder::CreateAndResolveAlias(const VFolder& parent, const VString& name)
{
    VFolder* folder = parent.RetainRelativeFolder(name, FPS_NATIVE);
    if (folder != nullptr && ResolveAliasFolder(&folder, true) != VE_OK) {
        folder->Release();
        return nullptr;
    }
    return folder;
}

// Found items are added to the end of the vectors, which are not cleared first. A null vector
// skips that kind of item, and a missing folder leaves both as they were.
void VFolder::GetElements(std::vector<VRefPtr<IFile>>* files, std::vector<VRefPtr<IFolder>>* folders,
                          bool withInvisible) const
{
    if (!Exists())
        return;
    const uint32 invisible = withInvisible ? 0x08 : 0;
    if (files != nullptr) {
        for (VFileIterator it(this, 0x04 | invisible); it.IsValid(); ++it) {
            VRefPtr<IFile> held;
            held.Set(it.Current());
            files->push_back(std::move(held));
        }
    }
    if (folders != nullptr) {
        for (VFolderIterator it(this, 0x02 | invisible); it.IsValid(); ++it) {
            VRefPtr<IFolder> held;
            held.Set(it.Current());
            folders->push_back(std::move(held));
        }
    }
}

bool VFolder::MAC_IsPackage() const
{
    return fImpl.IsPackage();
}

bool VFolder::RevealInFinder(bool /*selectFirstItem*/) const
{
    return false;
}

// A file system passed in takes precedence over the folder's own, and the new folder keeps the one
// used. Null comes back when the result is not a folder path or that file system does not
// authorize it; existence on disk is not tested.
VFolder* VFolder::RetainRelativeFolder(const VString& relativePath, FilePathStyle style, VFileSystem* fileSystem) const
{
    VFileSystem* used = fileSystem != nullptr ? fileSystem : fFileSystem;
    const UniChar separator = style == FPS_NATIVE ? u':' : u'/';
    VString text = relativePath;
    if (!text.IsEmpty() && text.GetCPointer()[text.GetLength() - 1] != separator)
        text.AppendUniChar(separator);
    VFilePath path;
    // An empty text means this folder itself; the path still goes through the authorization test
    // below.
    if (text.IsEmpty())
        path = fPath;
    else
        path.FromRelativePath(fPath, text, style, used != nullptr);
    if (!path.IsFolder() || (used != nullptr && !used->IsAuthorized(path)))
        return nullptr;
    return new VFolder(path, used);
}

// No separator is added here, because a final one would make the path a folder path, which
// IsFile() refuses.
VFile* VFolder::RetainRelativeFile(const VString& relativePath, FilePathStyle style) const
{
    VFilePath path;
    path.FromRelativePath(fPath, relativePath, style, fFileSystem != nullptr);
    if (!path.IsFile() || (fFileSystem != nullptr && !fFileSystem->IsAuthorized(path)))
        return nullptr;
    return new VFile(path, fFileSystem);
}

IFile* VFolder::_RetainRelativeIFile(const VString& relativePath, FilePathStyle style) const
{
    return RetainRelativeFile(relativePath, style);
}

// Does the same as GetElements with the concrete types and without the 0x08 flag, so invisible
// items are left out.
void VFolder::GetContents(std::vector<VRefPtr<VFile>>* files, std::vector<VRefPtr<VFolder>>* folders) const
{
    if (!Exists())
        return;
    if (files != nullptr) {
        for (VFileIterator it(this, 0x04); it.IsValid(); ++it) {
            VRefPtr<VFile> held;
            held.Set(it.Current());
            files->push_back(std::move(held));
        }
    }
    if (folders != nullptr) {
        for (VFolderIterator it(this, 0x02); it.IsValid(); ++it) {
            VRefPtr<VFolder> held;
            held.Set(it.Current());
            folders->push_back(std::move(held));
        }
    }
}

// True means that the walk ran to its end, also for a missing folder; false means that a callback
// asked to stop. The files of this folder come before those of its subfolders.
bool VFolder::IterateFiles(const FileCallback& callback, uint32 options) const
{
    if (!Exists())
        return true;
    for (VFileIterator it(this, options | 0x04); it.IsValid(); ++it) {
        if (!callback(it.Current(), &it))
            return false;
    }
    // Bit 0x01 asks for the subfolders too. A false from any depth is passed straight up, so one
    // refusal ends the whole walk.
    if ((options & 0x01) != 0) {
        for (VFolderIterator it(this, options | 0x04); it.IsValid(); ++it) {
            if (!it->IterateFiles(callback, options | 0x04))
                return false;
        }
    }
    return true;
}

// A folder is reported before its own subfolders are entered, and a callback that returns false
// ends the walk at all levels. The result has the same meaning as in IterateFiles.
bool VFolder::IterateFolders(const FolderCallback& callback, uint32 options) const
{
    if (!Exists())
        return true;
    for (VFolderIterator it(this, options | 0x02); it.IsValid(); ++it) {
        if (!callback(it.Current(), &it))
            return false;
        if ((options & 0x01) != 0 && !it->IterateFolders(callback, options | 0x02))
            return false;
    }
    return true;
}

// Maps the kind to a platform folder; application data and preferences share one folder, both for
// the common and for the user kinds. Null is returned for other kinds and when the platform gives
// no path.
VFolder* VFolder::RetainSystemFolder(ESystemFolderKind kind, bool create)
{
    using platform::SystemFolder;
    SystemFolder folder;
    switch (kind) {
        case eFK_Executable: folder = SystemFolder::Executable; break;
        case eFK_UserDocuments: folder = SystemFolder::Documents; break;
        case eFK_Temporary: folder = SystemFolder::Temporary; break;
        case eFK_CommonApplicationData:
        case eFK_CommonPreferences: folder = SystemFolder::SharedData; break;
        case eFK_UserApplicationData:
        case eFK_UserPreferences: folder = SystemFolder::UserData; break;
        case eFK_UserDesktop: folder = SystemFolder::Desktop; break;
        case eFK_Applications: folder = SystemFolder::Applications; break;
        case eFK_CommonCache: folder = SystemFolder::SharedCache; break;
        case eFK_UserCache: folder = SystemFolder::UserCache; break;
        case eFK_UserLibrary: folder = SystemFolder::UserLibrary; break;
        case eFK_UserHome: folder = SystemFolder::Home; break;
        default: return nullptr;
    }
    // The range test depends on the order of the ESystemFolderKind values: a kind inserted between
    // eFK_CommonApplicationData and eFK_UserLibrary becomes creatable without a change here. For
    // kinds that are not creatable, create is ignored.
    const bool creatable = kind == eFK_UserDocuments || (kind >= eFK_CommonApplicationData && kind <= eFK_UserLibrary);
    const std::string path = platform::SystemFolderPath(folder, create && creatable);
    if (path.empty())
        return nullptr;
    VString text;
    text.FromBlock(path.data(), path.size(), VTC_UTF_8);
    return new VFolder(text, FPS_POSIX);
}

}  // namespace vemo

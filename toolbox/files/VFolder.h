#pragma once
// A folder: a reference-counted handle on one folder path, whose platform half
// (XMacFolder) makes the system calls. A folder never changes its path.
//
// Every operation that changes the disk answers 0 or a VError that is
// already pushed (a platform error becomes a VFileError with the
// operation's own code, the platform error first).

#include <vector>

#include "toolbox/files/IFolder.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/mac/XMacFolder.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {

// The system folders RetainSystemFolder hands out, by number.
enum ESystemFolderKind : int32 {
    eFK_Executable = 0,
    eFK_UserDocuments = 1,
    eFK_Temporary = 2,
    eFK_None = 3,
    eFK_CommonApplicationData = 4,
    eFK_UserApplicationData = 5,
    eFK_CommonPreferences = 6,
    eFK_UserPreferences = 7,
    eFK_UserDesktop = 8,
    eFK_Applications = 9,
    eFK_CommonCache = 10,
    eFK_UserCache = 11,
    eFK_UserLibrary = 12,
    eFK_UserHome = 13,
};

class IFile;
class IFileAttributeAccessor;
class VFile;

class VFolder : public VObject, public IFolder {
public:
    // Each constructor leaves one reference for the creator; a file system
    // given is retained.
    explicit VFolder(const VFilePath& path, VFileSystem* fileSystem = nullptr);
    VFolder(const VFolder& other);
    // No file system.
    VFolder(const VString& fullPath, FilePathStyle style);
    // A folder at a path relative to the parent, on the parent's file system
    // while the path stays inside its root (else on none); a relative text
    // that does not end with the style's separator gets one.
    VFolder(const VFolder& parent, const VString& relativePath, FilePathStyle style);
    // For walkers that already hold both forms of the path.
    VFolder(const char* posixPath, const VFilePath& path, VFileSystem* fileSystem = nullptr);
    VFolder& operator=(const VFolder&) = delete;

    // ---- Queries -----------------------------------------------------------
    // A folder path with a directory at it, links followed.
    bool Exists() const override;
    VFilePath GetPath() const override { return fPath; }
    VFileSystem* GetFileSystem() const override { return fFileSystem; }
    void GetPlatformPath(VString& out, FilePathStyle style) const override;
    VString GetPathWithFileSystem() const override;
    // The parent folder, one reference for the caller; null for a volume
    // root or an invalid path. It stays on the file system when that
    // authorizes it; otherwise it has none, or with `sandboxed` it is null.
    VFolder* RetainParentFolder(bool sandboxed = false) const override;
    // The times of the folder (links followed). vemo 654 on failure.
    VError GetTimeAttributes(VTime* modified, VTime* created, VTime* accessed) const override;
    // The file URL of the path; always 0.
    VError GetURL(VString& out, bool encoded) const;
    // The URL without the base folder's URL in front when it begins so.
    VError GetRelativeURL(const VFolder* base, VString& out, bool encoded) const;

    // ---- Changes on disk ---------------------------------------------------
    // Makes this folder alone (its parent must exist); an existing folder
    // succeeds at once. vemo 652 on failure.
    [[nodiscard]] VError Create() const;
    // Makes every missing folder from the top down; with makeWritableByAll
    // the folders made by this call get 0777.
    VError CreateRecursive(bool makeWritableByAll = false) const;
    // True when no folder is there, else when nothing (invisible items
    // included) is in it.
    bool IsEmpty() const;
    // Removes the folder; a folder that is not empty without withContents
    // gives vemo 651. A symbolic link is removed itself, never what its
    // target holds. vemo 653.
    [[nodiscard]] VError Delete(bool withContents) const;
    // Removes the files, with recursive also the sub-folders.
    [[nodiscard]] VError DeleteContents(bool recursive) const;
    // Removes the folder and everything in it, unlocking items on the way;
    // a symbolic link is removed itself, never followed. A locked parent, or
    // one that lacks its owner's rights, is opened for the walk and put back
    // afterwards (a failure to put it back is pushed as vemo 655); nothing
    // else outside the tree is changed. vemo 653.
    VError DeleteForced() const;
    // Into the user's Trash; a missing folder is nothing to move. vemo 661.
    VError MoveToTrash() const;
    // Renames in place, never over an existing item. vemo 657.
    VError Rename(const VString& newName, VFolder** outRenamed) const;
    // Into `destination` under its own name, or `newName`. vemo 657.
    VError Move(const VFolder& destination, VFolder** outMoved) const;
    VError Move(const VFolder& destination, const VString& newName, VFolder** outMoved) const;
    // Copies this folder into `destination` under `name` (its own name
    // without one). Without kFileOptionReplace the contents are merged into
    // an existing copy; with it the whole new copy is built beside the
    // destination and only then takes the place of an existing one, so a
    // failed copy leaves the old copy, or nothing, never half a tree.
    // Option 0x08 goes on after errors, 0x10 leaves invisible items out.
    // A copy into the folder itself or below it gives vemo 660 before
    // anything is written. With outCopy, the copy's folder (also on failure).
    [[nodiscard]] VError CopyTo(const VFolder& destination, VFolder** outCopy, uint32 options) const;
    [[nodiscard]] VError CopyTo(const VFolder& destination, const VString& name, VFolder** outCopy, uint32 options) const;
    // Copies the sub-folders and files into `destination` (made when
    // missing); vemo 650 when this folder is missing. A folder of the tree
    // that cannot be listed fails the copy with its own error (FIFOs,
    // sockets and devices are passed over).
    [[nodiscard]] VError CopyContentsTo(const VFolder& destination, uint32 options) const;
    // The permission bits (mode & 0777; 0 on failure). vemo 654.
    VError MAC_GetPermissions(uint16* out) const;
    // vemo 655.
    [[nodiscard]] VError MAC_SetPermissions(uint16 mode) const;
    [[nodiscard]] VError MakeWritableByAll() const;
    bool IsWritableByAll() const;
    VError Mac_GetOwner(uint32& uid, uint32& gid) const;
    // vemo 608.
    [[nodiscard]] VError SetTimeAttributes(const VTime* modified, const VTime* created, const VTime* accessed) const;
    // The volume's total bytes, and its free bytes (what an unprivileged
    // user may take with availableOnly). vemo 654.
    VError GetVolumeCapacity(int64* outTotal) const;
    VError GetVolumeFreeSpace(int64* outFree, bool availableOnly = true) const;
    // kFileAttributeLocked and kFileAttributeHidden (links followed); the
    // platform result, nothing pushed.
    VError GetFolderAttributes(uint32& out) const;
    [[nodiscard]] VError SetFolderAttributes(uint32 attributes) const;
    // A name that begins with '.' (Linux has no hidden flag); the platform
    // result, nothing pushed.
    VError IsHidden(bool& out) const;
    // Whether the folder keeps the bundle layout (a Contents/Info.plist
    // file), which is what makes a folder a package on Linux.
    bool MAC_IsPackage() const;
    // Replaces a folder path at which a symbolic link stands by the folder
    // it leads to; a link to a file gives vemo 618. With deleteUnresolved
    // such a link is deleted instead.
    static VError ResolveAliasFolder(VFolder** ioFolder, bool deleteUnresolved);
    // The parent's sub-folder of that name, its link resolved; null on an
    // error.
    static VFolder* CreateAndResolveAlias(const VFolder& parent, const VString& name);
    // Linux gives a toolbox process no file manager to show a folder in:
    // nothing is shown and the answer is false, with nothing pushed.
    bool RevealInFinder(bool selectFirstItem) const;

    // ---- Navigation and listing -------------------------------------------
    // The folder or file at a relative path (a folder text gets its final
    // separator), on `fileSystem` or this folder's own; null when the path
    // is not of that kind or the file system does not authorize it.
    VFolder* RetainRelativeFolder(const VString& relativePath, FilePathStyle style,
                                  VFileSystem* fileSystem = nullptr) const override;
    VFile* RetainRelativeFile(const VString& relativePath, FilePathStyle style) const;
    IFile* _RetainRelativeIFile(const VString& relativePath, FilePathStyle style) const override;
    // Appends the visible files and sub-folders; either vector may be null.
    void GetContents(std::vector<VRefPtr<VFile>>* files, std::vector<VRefPtr<VFolder>>* folders) const;
    // The same through the interfaces, invisible items with withInvisible.
    void GetElements(std::vector<VRefPtr<IFile>>* files, std::vector<VRefPtr<IFolder>>* folders,
                     bool withInvisible) const override;
    // Calls the callback for each file (with option bit 1 and 0x02 also in
    // the sub-folders); false when a callback answered false.
    bool IterateFiles(const FileCallback& callback, uint32 options) const override;
    // Calls the callback for each sub-folder (with option bit 1, each before
    // its own sub-folders); false when a callback answered false.
    bool IterateFolders(const FolderCallback& callback, uint32 options) const override;

    const XMacFolder& GetImpl() const { return fImpl; }

    // The system folder of that kind, one reference for the caller, or null.
    // Kinds 1 and 4 to 12 are made when missing with `create`.
    static VFolder* RetainSystemFolder(ESystemFolderKind kind, bool create = false);

protected:
    ~VFolder() override;

private:
    XMacFolder fImpl;
    VFilePath fPath;
    VFileSystem* fFileSystem = nullptr;  // one reference held, or null
};

}  // namespace vemo

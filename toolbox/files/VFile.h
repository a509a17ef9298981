#pragma once
// A file: a reference-counted, immutable pairing of a path with its platform
// half (XMacFile), which makes every system call. A file never changes its
// path: an operation that puts it elsewhere hands out a new VFile.
//
// Every failing operation pushes the platform error and then a VFileError
// with the operation's own code (the platform-error rule of
// MakeFileError) and answers that code; success is 0.
//

#include <atomic>
#include <cstddef>

#include "toolbox/files/IFile.h"
#include "toolbox/files/VFileDesc.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/files/mac/XMacFile.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {

class VFileError;
class VFileKind;
class VTime;
class VURL;
class VVolumeInfo;

class VFile : public VObject, public IFile {
public:
    // Each constructor leaves one reference for the creator; a file system
    // given is retained.
    VFile(const VFile& other);
    explicit VFile(const VURL& url);
    VFile(const VString& fullPath, FilePathStyle style);
    explicit VFile(const VFilePath& path, VFileSystem* fileSystem = nullptr);
    // On the folder's file system while the path stays inside its root.
    VFile(const VFolder& folder, const VString& relativePath, FilePathStyle style);
    VFile(const VFilePath& folderPath, const VString& relativePath, FilePathStyle style);
    // For walkers that already hold both forms of the path.
    VFile(const char* posixPath, const VFilePath& path, VFileSystem* fileSystem = nullptr);
    VFile& operator=(const VFile&) = delete;

    // ---- Path queries (nothing pushed) -------------------------------------
    VFilePath GetPath() const override { return fPath; }
    VFileSystem* GetFileSystem() const override { return fFileSystem; }
    void GetPlatformPath(VString& out, FilePathStyle style) const override;
    VString GetPathWithFileSystem() const override;
    // The containing folder, one reference for the caller; null without one.
    // It stays on the file system when that authorizes it; otherwise it has
    // none, or with `sandboxed` it is null.
    VFolder* RetainParentFolder(bool sandboxed = false) const override;
    // A file path with a regular file or a symbolic link (the link itself,
    // whatever it leads to) at it; a file system's cache of file times is
    // asked first.
    bool Exists() const override;
    // Both native texts equal, case and diacritics ignored; false for null.
    bool IsSameFile(const VFile* other) const;
    VError GetURL(VString& out, bool encoded) const;
    // The URL without the base folder's URL in front when it begins so.
    VError GetRelativeURL(const VFolder* base, VString& out, bool encoded) const;

    // ---- On disk -----------------------------------------------------------
    // `*out` is null first; on success a new descriptor for the caller.
    // Without kFileOptionFollowLinks a symbolic link at the path is refused.
    [[nodiscard]] VError Open(FileAccess access, VFileDesc** out, uint32 options = 0) const;
    // An empty file that must not exist yet; kFileOptionReplace replaces one.
    // vemo 607, with "options".
    [[nodiscard]] VError Create(uint32 options = 0) const;
    // Removes the file (a symbolic link itself); a missing file, or a folder
    // at the path, is nothing to delete.
    [[nodiscard]] VError Delete() const override;
    // Moves the file (a symbolic link itself) to the user's Trash; a missing
    // file is nothing to move. vemo 604.
    [[nodiscard]] VError MoveToTrash() const;
    // Renames the file in its folder, never over an existing item; with
    // `out`, the renamed file for the caller (this file keeps its path).
    [[nodiscard]] VError Rename(const VString& newName, VFile** out) const;
    // Copies to a file path, or into a folder path under this file's name.
    // An existing item there gives "POSX" EEXIST unless kFileOptionReplace,
    // which replaces it once the copy is complete. With `out`, the copy for
    // the caller: on this file's file system when that holds the
    // destination, on the folder's for a folder destination.
    [[nodiscard]] VError CopyTo(const VFilePath& destination, VFile** out, uint32 options = 0) const;
    [[nodiscard]] VError CopyTo(const VFile& destination, uint32 options = 0) const;
    [[nodiscard]] VError CopyTo(const VFolder& destination, VFile** out, uint32 options = 0) const;
    // Copies `source` onto this file's path; the error is made on the source.
    [[nodiscard]] VError CopyFrom(const VFile& source, uint32 options = 0) const;
    // Moves as CopyTo copies; inside one folder an existing file is replaced.
    [[nodiscard]] VError Move(const VFilePath& destination, VFile** out, uint32 options = 0) const;
    [[nodiscard]] VError Move(const VFile& destination, uint32 options = 0) const;
    [[nodiscard]] VError Move(const VFolder& destination, VFile** out, uint32 options = 0) const;

    // The size (of a symbolic link itself); 0 on failure.
    VError GetSize(int64* out) const override;

    // The times in UTC (from the file system's cache when it holds them); a
    // birth time the file system does not keep leaves `created` untouched.
    // vemo 608 on failure.
    VError GetTimeAttributes(VTime* modified, VTime* created, VTime* accessed) const override;
    // Sets the given times (the creation time cannot be set on Linux).
    [[nodiscard]] VError SetTimeAttributes(const VTime* modified, const VTime* created, const VTime* accessed) const;
    // kFileAttributeLocked and kFileAttributeHidden, of a link itself.
    // vemo 608.
    VError GetFileAttributes(uint32& out) const;
    // Locks or unlocks (the administrator alone may lock). vemo 608.
    [[nodiscard]] VError SetFileAttributes(uint32 attributes) const;
    // The permission bits (mode & 0777); 0 on failure. vemo 608.
    VError MAC_GetPermissions(uint16* out) const;
    // vemo 609 on failure.
    VError MAC_SetPermissions(uint16 mode) const;
    [[nodiscard]] VError MAC_MakeWritableByAll() const;
    VError Mac_GetOwner(uint32& uid, uint32& gid) const;
    // Gives the owner read and write; the platform result, nothing pushed.
    VError Unlock() const;
    // Others may write the file.
    bool MAC_IsWritableByAll() const;
    // Linux files have no resource fork and no four-character type or
    // creator: the size is 0, the codes are 0, setting them does nothing.
    VError GetResourceForkSize(int64* out) const;
    bool HasResourceFork() const { return false; }
    VError MAC_GetKind(uint32* out) const;
    VError MAC_GetCreator(uint32* out) const;
    VError MAC_SetKind(uint32) const { return VE_OK; }
    VError MAC_SetCreator(uint32) const { return VE_OK; }

    // The free and total bytes of the file's volume (the free space an
    // unprivileged user may take with availableOnly). With maxAgeMs above 0
    // an answer at most that old, for the same availableOnly, is reused.
    // Both are 0 on failure. vemo 608.
    VError GetVolumeFreeSpace(int64* outFree, int64* outTotal, bool availableOnly = true, uint32 maxAgeMs = 0,
                              const VFileDesc* openFile = nullptr) const;

    // ---- Kinds -------------------------------------------------------------
    // The platform layer's answer; false when it fails.
    bool ConformsTo(const VFileKind& kind) const;
    // The kind from the registry; false when there is none.
    bool ConformsTo(const VString& kindID) const;

    // ---- Links (Linux's aliases are its symbolic links) --------------------
    bool MAC_IsSymbolicLink() const { return fImpl.IsSymbolicLink(); }
    bool IsAliasFile() const { return fImpl.IsAliasFile(); }
    // The real path of the link's target; cleared on failure. vemo 611.
    VError ResolveAlias(VFilePath& out) const;
    // Puts a symbolic link to `target` at this path (relative to its folder
    // unless `absolute`); what was there is replaced only once the link
    // exists. A failure pushes the platform code itself.
    [[nodiscard]] VError MAC_CreateSymbolicLink(const VFilePath& target, bool absolute) const;
    // Makes this file an alias of `target`: a symbolic link, which replaces
    // what is at the path only once it exists. It holds the target's full
    // path, or with `relativeTo` its path relative to the link's own folder
    // (climbing with "../"), so that a tree holding both can move. vemo 610.
    [[nodiscard]] VError CreateAlias(const VFilePath& target, const VFilePath* relativeTo) const;
    // Linux file systems keep no hidden-extension flag: the file (not a
    // symbolic link's target) carries the extended attribute
    // "user.vemo.extension-hidden" while its extension is hidden, and loses
    // it when the extension is shown again. A file system that keeps no user
    // attributes leaves the file as it is; nothing is reported.
    void MAC_SetExtensionVisible(bool visible) const;
    // Replaces a file that is a symbolic link by the file it leads to (no
    // file system); anything else is left. A link that cannot be resolved,
    // or that leads to a folder (vemo 617), is deleted with
    // `deleteUnresolved`, else its error is pushed and answered.
    static VError ResolveAliasFile(VFile** ioFile, bool deleteUnresolved);
    static VError ResolveAliasFile(VRefPtr<VFile>& ioFile, bool deleteUnresolved);
    // The file at the relative path, its link resolved (an unresolved link
    // deleted); one reference for the caller, or null on an error.
    static VFile* CreateAndResolveAlias(const VFolder& folder, const VString& relativePath, FilePathStyle style);

    // Shows the file in the desktop's file manager. Linux offers no file
    // manager to a toolbox process: nothing is shown and the answer is false,
    // with nothing pushed.
    bool RevealInFinder() const;

    // ---- Content -----------------------------------------------------------
    [[nodiscard]] VError GetContent(VMemoryBuffer<>& out) const override;
    [[nodiscard]] VError GetData(void* buffer, size_t size, size_t* outRead) const override;
    [[nodiscard]] VError SetContent(const void* data, size_t size) const override;
    [[nodiscard]] VError AppendContent(const void* data, size_t size) const override;
    // Whether the file opens for writing under an exclusive lock now; leaves
    // no error.
    bool IsWritable() const override;

    // A new empty file "vmo_" and 32 hexadecimal digits in the temporary
    // folder, readable and writable by its owner alone (0600); one reference
    // for the caller, or null.
    static VFile* CreateTemporaryFile();

    XMacFile& GetImpl() const { return fImpl; }

protected:
    ~VFile() override;

private:
    // The platform-error rule (MakeFileError) on this file, the operation's
    // own parameters given to the file error by `addParameters`.
    template <class AddParameters>
    VError _Fail(VError result, VError defaultCode, AddParameters addParameters) const;
    VError _Fail(VError result, VError defaultCode) const;
    // Pushes a file error of the toolbox code alone and answers it.
    VError _Throw(VError code) const;
    // The platform-error rule with "destination" and "options"; a result of 0
    // (an invalid path) pushes the default code.
    VError _FailTransfer(VError result, VError defaultCode, const VFilePath& destination, uint32 options) const;
    VError _Create(uint32 options, uint32 mode) const;

    mutable XMacFile fImpl;
    VFilePath fPath;
    VFileSystem* fFileSystem = nullptr;  // one reference held, or null
    // One reference, or null; only ever exchanged atomically.
    mutable std::atomic<VVolumeInfo*> fVolumeInfo{nullptr};
};

}  // namespace vemo

#pragma once
// The platform half of a file: the file's POSIX path (UTF-8, made once from
// the owner's path) and the system calls on it. Each operation answers 0 or
// the POSIX error form ("POSX" and errno); VFile turns that into file errors.
//
// Its static path functions turn paths into POSIX texts and back, convert
// full paths between the POSIX form and the native form with volume names,
// and resolve real paths.
//
// Linux has one tree: every POSIX full path lies on the volume "/", so the
// native form always starts with that volume's name, and the names after it
// are the POSIX names as given (links are not followed, so a path converts
// back to itself).

#include <cstddef>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFile;
class VFileDesc;
class VFileKind;
class VFilePath;
class VFileSystem;
class VTime;
enum class FileAccess : int32;

class XMacFile : public VObject {
public:
    XMacFile() = default;
    // Takes a copy of a POSIX path the caller already has.
    explicit XMacFile(const char* posixPath);
    XMacFile(const XMacFile&) = delete;
    XMacFile& operator=(const XMacFile&) = delete;
    ~XMacFile() override;

    // Binds the owner; makes the POSIX path from its path unless one is held.
    void Init(VFile* owner);
    const char* GetPosixPath() const { return fPosixPath != nullptr ? fPosixPath : ""; }

    // An empty file with the permission bits `mode`; with kFileOptionReplace
    // whatever is there is removed first, else an existing item gives "POSX"
    // EEXIST.
    VError Create(uint32 options, uint32 mode = 0644) const;
    // A new descriptor in `*out`; a lock held elsewhere gives "POSX" 13.
    VError Open(FileAccess access, uint32 options, VFileDesc** out) const;
    // The plain errno of one open (a lock held elsewhere is a refused
    // permission, 13); fd -1 on failure.
    int _Open(FileAccess access, uint32 options, int* outFd) const;
    // A regular file or a symbolic link is at the path.
    bool Exists() const;
    VError Delete() const;
    // Into the user's Trash (freedesktop.org), a symbolic link itself.
    VError MoveToTrash() const;
    VError GetSize(int64* out) const;
    // The owner's path with its last name replaced; never over an existing
    // item. With `out`, the new file or null.
    VError Rename(const VString& newName, VFile** out) const;
    static VError RenamePath(const char* posixPath, const VFilePath& newPath);
    // Copies or moves the file to `destination`, or into it under the file's
    // own name when it is a folder path. An existing item there is replaced
    // only with kFileOptionReplace, and only once the copy is complete; a
    // move inside one folder replaces it always. With `out`, the new file or
    // null.
    // With `out`, the new file on `fileSystem` (may be null).
    VError Copy(const VFilePath& destination, VFile** out, uint32 options, VFileSystem* fileSystem = nullptr) const;
    VError Move(const VFilePath& destination, VFile** out, uint32 options, VFileSystem* fileSystem = nullptr) const;
    // The mode's 0777 bits (of a symbolic link itself); 0 on failure.
    VError GetPermissions(uint16* out) const;
    // mode & 0777; a symbolic link itself cannot take permissions on Linux.
    VError SetPermissions(uint16 mode) const;
    // Read and write for all, execute bits kept, set-ID and sticky bits gone.
    VError MakeWritableByAll() const;
    // The owner and group of what the path leads to.
    VError GetOwner(uint32& uid, uint32& gid) const;
    bool IsSymbolicLink() const;
    // Linux has no Finder aliases: a symbolic link is the one alias.
    bool IsAliasFile() const { return IsSymbolicLink(); }
    // The text the link holds, decoded from UTF-8.
    VError ReadSymbolicLink(VString& out) const;
    // The real path of a link's target; anything else is no alias: a file
    // error vemo 611 is pushed and answered.
    VError ResolveAlias(VFilePath& out) const;
    // Makes the file a symbolic link to `target`: its POSIX path, or a path
    // relative to the link's folder unless `absolute`. What was there is
    // replaced only once the link exists.
    VError CreateSymbolicLink(const VFilePath& target, bool absolute) const;
    // Linux's alias is the symbolic link: one to `target` as CreateSymbolicLink
    // makes it, relative when `relativeTo` is given. An invalid target gives
    // "POSX" EINVAL.
    VError CreateAlias(const VFilePath& target, const VFilePath* relativeTo) const;
    // Marks the extension hidden, or shown again (platform::SetExtensionHidden);
    // a failure is not reported.
    void SetExtensionVisible(bool visible) const;

    // Whether the file is of the kind: for a public kind its type (from its
    // name's extension in the system registry) conforms to the kind's, or
    // the kind lists its extension; for a private kind the extension alone.
    VError ConformsTo(const VFileKind& kind, bool* out) const;

    // ---- Kinds from the system's type registry -----------------------------
    // New public kinds with one reference, or null when the registry does
    // not know the type. Linux has no OS type codes: that form is always null.
    static VFileKind* CreatePublicFileKind(const VString& id);
    static VFileKind* CreatePublicFileKindFromExtension(const VString& extension);
    static VFileKind* CreatePublicFileKindFromOsKind(const VString& osKind);
    static bool IsFileKindConformsTo(const VFileKind& a, const VFileKind& b);

    // ---- Per-path statics --------------------------------------------------
    // The times in UTC; each null argument is skipped and a time the file
    // system does not keep (a birth time) is left untouched.
    static VError GetTimeAttributes(const char* posixPath, bool followLinks, VTime* modified, VTime* created,
                                    VTime* accessed);
    // Sets the given times, a symbolic link itself; the creation time cannot
    // be set on Linux and is left.
    static VError SetTimeAttributes(const char* posixPath, const VTime* modified, const VTime* created,
                                    const VTime* accessed);
    // The attribute bits: 1 locked (the immutable flag), 2 hidden (a name
    // that begins with '.': Linux has no hidden flag).
    static VError GetPathAttributes(const char* posixPath, bool followLinks, uint32& out);
    // Sets or clears the lock; the hidden bit cannot be given to a name on
    // Linux and is left.
    static VError SetPathAttributes(const char* posixPath, bool followLinks, uint32 attributes);
    // The calling user's access, 4 read + 2 write + 1 execute: 7 for the
    // administrator; 0 for a locked item; else the owner's, the group's or
    // the others' bits.
    static VError GetEffectivePermission(const char* posixPath, uint32& out);
    // The free (all of it, or what an unprivileged user may take) and total
    // bytes of the volume that holds the path, or its parent folder when the
    // path names nothing yet, or the open file.
    static VError GetVolumeFreeSpace(const char* posixPath, int64* outFree, int64* outTotal, bool availableOnly,
                                     const VFileDesc* openFile);
    // Clears the lock, then gives the owner read and write (and execute for
    // a folder) when the calling user owns the item or is the administrator.
    static VError UnlockPath(const char* posixPath, bool followLinks);

    // The longest POSIX path Linux hands out, its terminator included.
    static constexpr size_t kMaxPosixPathSize = 4096;

    // The path's POSIX text as a new NUL-terminated UTF-8 block from the
    // memory manager (free it with VMemory::DisposePtr); an empty text when
    // the path is invalid; null only when memory runs out.
    static char* AllocatePosixPathFromFilePath(const VFilePath& path);
    static char* AllocatePosixPathFromString(const VString& text);
    // The path of a UTF-8 POSIX text; `isFolder` adds a final '/'. Null gives
    // a cleared path.
    static void GetFilePathFromPosixPath(const char* posixPath, bool isFolder, VFilePath& out);
    // Whether the last name (a single final '/' ignored) begins with '.'.
    static bool PosixNameBeginsWithDot(const char* posixPath);
    // A POSIX full path in native form: the volume's name, then the names,
    // each after ':' (':' in a name written '/'), "." steps dropped, ".."
    // steps written as parent steps, repeated '/' read as one; a folder path
    // ends with ':'. False for a text that is not a full path. `pathExists`
    // changes nothing on Linux: no real path is needed to find the volume.
    static bool PosixFullPathToHFS(const char* posixPath, bool pathExists, VString& out);
    // A native full path in POSIX form: the volume's mount path (or '/' and
    // its name when no volume bears it, or nothing for an empty name), then
    // the names. True when the volume was found.
    static bool HFSFullPathToPosix(const VString& hfsPath, VString& out);
    // The name of the volume mounted at mountPath, read now from the mount
    // table (not the cached volume table), truncated to size - 1 bytes.
    static bool GetVolumeNameFromMountPath(const char* mountPath, char* outName, size_t size);
    // The real path of `path` into `out`: the folders above resolved, a final
    // link not followed, a final '/' kept. With `mustExist` false, the names
    // that do not exist are appended to the real path of what does. False
    // when nothing resolves or the result does not fit in `size` bytes.
    static bool RealPath(const char* path, bool mustExist, char* out, size_t size);

private:
    VFile* fOwner = nullptr;
    char* fPosixPath = nullptr;  // from the memory manager
};

}  // namespace vemo

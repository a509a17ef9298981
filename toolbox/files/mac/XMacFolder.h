#pragma once
// The platform half of a folder: its POSIX path, made once from the owner's
// path, and the system calls on it. Each operation answers 0 or the POSIX
// error form ("POSX" and errno); VFolder turns that into file errors.

#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VFolder;

class XMacFolder {
public:
    XMacFolder() = default;
    // Takes a copy of a POSIX path the caller already has.
    explicit XMacFolder(const char* posixPath);
    XMacFolder(const XMacFolder&) = delete;
    XMacFolder& operator=(const XMacFolder&) = delete;
    ~XMacFolder();

    // Binds the owner; makes the POSIX path from its path unless one is held.
    void Init(VFolder* owner);

    const char* GetPosixPath() const { return fPosixPath != nullptr ? fPosixPath : ""; }
    // Whether a folder is at the path, links followed.
    bool Exists() const;
    // Makes the folder (mode 0755); 0 or the POSIX error form.
    VError Create() const;
    bool Exists(bool followLinks) const;
    // Whether the path names a symbolic link (to a folder or not).
    bool IsSymbolicLink() const;
    // Removes the empty folder, or a link at the path itself.
    VError Delete() const;
    // Removes the tree, unlocking on the way; a link is removed itself. The
    // parent folder is unlocked and given its owner's rights for the walk
    // when it lacks them, then put back, also after a failed walk (a failure
    // to put it back is pushed, vemo 655, and does not change the result).
    VError DeleteForced() const;
    // The freedesktop.org Trash.
    VError MoveToTrash() const;
    // Never over an existing item; with `out`, the new folder or null.
    VError Rename(const VString& newName, VFolder** out) const;
    // Into `destination` under `newName` (the own name when null or empty),
    // never over an existing item; across file systems a whole copy, then
    // the source removed. With `out`, the new folder or null.
    VError Move(const VFolder& destination, const VString* newName, VFolder** out) const;
    // The whole tree copied to `posixTarget`, which must not exist; a failed
    // copy leaves nothing there.
    VError CopyToNonExistingPath(const char* posixTarget) const;
    VError GetPermissions(uint16* out) const;
    VError SetPermissions(uint16 mode) const;
    VError GetOwner(uint32& uid, uint32& gid) const;
    // Whether the calling user may search the folder.
    bool IsTraversable() const;
    // Whether the folder keeps the bundle layout (Contents/Info.plist).
    bool IsPackage() const;

private:
    VFolder* fOwner = nullptr;
    char* fPosixPath = nullptr;  // from the memory manager
};

}  // namespace vemo

#pragma once
// A named file system: a name bound to a root folder, with an optional byte
// quota, a shared cache of file times, and flags. Paths on it are written
// "/" name "/" and the POSIX path below the root.
//
// IsAuthorized decides what lies inside the root by real paths compared
// byte for byte (never ignoring case or accents), so a symbolic link that
// leads out of the root is refused.

#include "toolbox/files/VFileAttributesCache.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class IFolder;
class VFolder;

inline constexpr uint32 kFileSystemQuota = 0x01;
inline constexpr uint32 kFileSystemDeleteRootOnClose = 0x04;
inline constexpr uint32 kFileSystemPrivate = 0x10;
inline constexpr uint32 kFileSystemAttributesCache = 0x20;

class VFileSystem : public VObject, public IRefCountable {
public:
    // A new file system with one reference, or null: an empty name, or one
    // that holds '/', pushes VE_FILE_SYSTEM_INVALID_NAME with "name".
    // With kFileSystemAttributesCache the cache of the file system the root
    // lies on is shared (nested file systems on one tree share one), else a
    // new one is made.
    static VFileSystem* Create(const VString& name, IFolder* root, uint32 flags, uint64 quota, uint64 used,
                               VError* outError);

    const VString& GetName() const { return fName; }
    uint32 GetFlags() const { return fFlags; }
    // The root folder's path.
    VFilePath GetRoot() const;
    // A new folder object for the root on this file system, one reference
    // for the caller.
    VFolder* RetainRootFolder() const;
    // The root folder as given at construction, not retained.
    IFolder* GetRootFolder() const { return fRoot; }
    VFileAttributesCache* GetAttributesCache() const { return fCache.Get(); }
    // The path is the root or lies inside it, by real paths compared
    // exactly; a final symbolic link is followed and must stay inside.
    bool IsAuthorized(const VFilePath& path) const;
    // Takes bytes from the quota: VE_FILE_SYSTEM_NO_QUOTA_ACCOUNTING without
    // kFileSystemQuota, VE_FILE_SYSTEM_QUOTA_EXCEEDED beyond what is left
    // (nothing taken); a quota of 0 counts nothing. Nothing is pushed.
    VError Request(uint64 size);
    VError Relinquish(uint64 size);
    uint64 GetAvailable() const { return fAvailable; }

protected:
    VFileSystem(const VString& name, IFolder* root, uint32 flags, uint64 quota, uint64 used);
    ~VFileSystem() override;

private:
    VString fName;
    IFolder* fRoot;
    VRefPtr<VFileAttributesCache> fCache;
    uint64 fQuota;
    uint32 fFlags;
    uint64 fAvailable;
};

}  // namespace vemo

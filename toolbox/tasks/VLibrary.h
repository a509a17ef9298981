#pragma once
// A piece of code loaded at run time, a bundle folder or a plain shared
// library, whose functions are found by name.

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/tasks/mac/XMacLibrary.h"

namespace vemo {

class VFile;
class VFolder;

class VLibrary : public VObject, public IRefCountable {
public:
    explicit VLibrary(const VFilePath& path);
    ~VLibrary() override;
    VLibrary(const VLibrary&) = delete;
    VLibrary& operator=(const VLibrary&) = delete;

    // True once the code is loaded; errors are pushed when it cannot be.
    bool Load();
    void Unload();
    bool IsLoaded() const { return fLoaded; }
    // Null when not loaded or when the code has no such function.
    void* GetProcAddress(const VString& name);
    // The same path, ignoring case and diacritics.
    bool IsSameFile(const VFilePath& path) const;
    const VFilePath& GetPath() const { return fPath; }
    VFolder* RetainFolder(BundleFolderKind kind) const;
    VFile* RetainExecutableFile() const;
    // No library has a resource file on this platform: always null.
    IRefCountable* RetainResourceFile();
    const void* MAC_GetBundleRef() const { return fImpl.GetBundleRef(); }

private:
    mutable VCriticalSection fLock;
    VFilePath fPath;
    XMacLibrary fImpl;
    IRefCountable* fResourceFile = nullptr;
    bool fResourceFileLookedUp = false;
    bool fLoaded = false;
};

}  // namespace vemo

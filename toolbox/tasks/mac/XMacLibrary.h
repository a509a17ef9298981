#pragma once
// The platform half of VLibrary: a bundle folder or a plain shared library
// opened with its symbols made global.

#include <string>

#include "toolbox/foundation/VString.h"

namespace vemo {

class VFile;
class VFilePath;
class VFolder;

// The standard folders of a bundle.
enum BundleFolderKind {
    kBF_BUNDLE_FOLDER = 1,
    kBF_EXECUTABLE_FOLDER = 2,
    kBF_RESOURCES_FOLDER = 3,
    kBF_PLUGINS_FOLDER = 5,
    kBF_PRIVATE_FRAMEWORKS_FOLDER = 6,
    kBF_PRIVATE_SUPPORT_FOLDER = 7,
};

class XMacLibrary {
public:
    XMacLibrary() = default;
    ~XMacLibrary() { Unload(); }
    XMacLibrary(const XMacLibrary&) = delete;
    XMacLibrary& operator=(const XMacLibrary&) = delete;

    bool Load(const VFilePath& path);
    void Unload();
    void* GetProcAddress(const VString& name) const;
    VFile* RetainExecutableFile(const VFilePath& path) const;
    VFolder* RetainFolder(const VFilePath& path, BundleFolderKind kind) const;
    // The bundle's record: null for a plain library or when nothing is loaded.
    const void* GetBundleRef() const { return fIsBundle ? this : nullptr; }

    // Turns the links of a framework that a copy made into plain files back
    // into symbolic links.
    static void _RepairFrameworkLinks(const std::string& folder);

private:
    void _dlopen_RTLD_GLOBAL(const VFilePath& path);

    bool fIsBundle = false;
    std::string fBundleFolder;    // POSIX, without a final '/'
    std::string fExecutablePath;  // POSIX; empty when the bundle has none
    void* fHandle = nullptr;
};

}  // namespace vemo

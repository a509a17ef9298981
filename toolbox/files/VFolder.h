#pragma once
// A folder: a reference-counted handle on one folder path, whose platform half
// (XMacFolder) makes the system calls. A folder never changes its path.
//
// This is the first part of the class: building folders from paths,
// existence, creation, the parent, the path texts and the URL. Listing,
// copying, moving, deletion, the Trash, the system folders and named file
// systems join it with the folder layer.

#include "toolbox/files/IFolder.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/mac/XMacFolder.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

// The system folders RetainSystemFolder hands out, by number.
enum ESystemFolderKind : int32 {
    eFK_Executable = 0,
    eFK_UserDocuments = 1,
    eFK_Temporary = 2,
    eFK_UserHome = 13,
};

class VFolder : public VObject, public IFolder {
public:
    // Each constructor leaves one reference for the creator.
    explicit VFolder(const VFilePath& path);
    VFolder(const VFolder& other);
    VFolder(const VString& fullPath, FilePathStyle style);
    // A folder at a path relative to the parent; a relative text that does
    // not end with the style's separator gets one.
    VFolder(const VFolder& parent, const VString& relativePath, FilePathStyle style);
    // For walkers that already hold both forms of the path.
    VFolder(const char* posixPath, const VFilePath& path);
    VFolder& operator=(const VFolder&) = delete;

    // ---- Queries -----------------------------------------------------------
    // A folder path with a directory at it, links followed.
    bool Exists() const override;
    VFilePath GetPath() const override { return fPath; }
    VFileSystem* GetFileSystem() const override { return nullptr; }
    void GetPlatformPath(VString& out, FilePathStyle style) const override;
    VString GetPathWithFileSystem() const override;
    // The parent folder, one reference for the caller; null for a volume
    // root or an invalid path.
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
    VError Create() const;
    // Makes every missing folder from the top down.
    VError CreateRecursive() const;

    // The system folder of that kind, one reference for the caller, or null.
    // So far the temporary folder; the others come with the folder layer.
    static VFolder* RetainSystemFolder(ESystemFolderKind kind, bool create = false);

protected:
    ~VFolder() override;

private:
    XMacFolder fImpl;
    VFilePath fPath;
};

}  // namespace vemo

#pragma once
// What every file and folder object offers, whatever its kind: its path in
// the toolbox's forms, its named file system, its parent folder and whether
// it exists. Files (IFile) and folders (IFolder) build on it; VFile and
// VFolder implement them.

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class IFolder;
class VFileSystem;
class VTime;

class IFileSystemObject : public IRefCountable {
public:
    // The full path; a folder path ends with ':'.
    virtual VFilePath GetPath() const = 0;
    // The named file system the object was made in, not retained; or null.
    virtual VFileSystem* GetFileSystem() const = 0;
    // The path as text: style 0 native, 1 POSIX; any other style clears out.
    virtual void GetPlatformPath(VString& out, FilePathStyle style) const = 0;
    // "/", the file system's name, "/" and the POSIX path below its root when
    // the object lies on a named file system; otherwise the POSIX path.
    virtual VString GetPathWithFileSystem() const = 0;
    // The containing folder, one reference for the caller; or null. With
    // `sandboxed` and a file system, null unless the file system authorizes
    // the parent.
    virtual IFolder* RetainParentFolder(bool sandboxed) const = 0;
    virtual bool Exists() const = 0;
    // The name without its extension (IFile and IFolder say which name).
    virtual void GetNameWithoutExtension(VString& out) const = 0;
    // Each non-null argument receives the last-modification, creation and
    // last-access time.
    virtual VError GetTimeAttributes(VTime* modified, VTime* created, VTime* accessed) const = 0;

    // The last name of the path, a folder's without its ':'.
    void GetName(VString& out) const;
    void GetExtension(VString& out) const;
    // Whether the path ends with '.' and the extension (case and diacritics
    // ignored); an empty extension matches a name without any '.'.
    bool MatchExtension(const VString& extension) const;
};

}  // namespace vemo

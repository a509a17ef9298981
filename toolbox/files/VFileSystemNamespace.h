#pragma once
// A registry of named file systems, optionally chained to a parent that is
// searched after it. It turns texts "/name/relative" back into file-system
// paths, files and folders, and reads definition files ("fileSystems.json").
// Names compare code unit by code unit (case counts).

#include <map>
#include <string>
#include <unordered_map>

#include "toolbox/files/VFileSystem.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {

class VFile;
class VJSONArray;

// Look-up flags.
inline constexpr uint32 kFileSystemPublicOnly = 0x01;
inline constexpr uint32 kFileSystemSearchParents = 0x02;

class VFileSystemNamespace : public VObject, public IRefCountable {
public:
    explicit VFileSystemNamespace(VFileSystemNamespace* parent = nullptr);

    // Stores the file system under its name, replacing one of that name.
    void RegisterFileSystem(VFileSystem* fileSystem);
    VError RegisterFileSystem(const VString& name, IFolder* root, uint32 flags);
    void UnregisterFileSystem(const VString& name);
    // One reference for the caller, or null.
    VFileSystem* RetainFileSystem(const VString& name, uint32 flags);
    VFolder* RetainFileSystemRootFolder(const VString& name, uint32 flags);
    // The registered file systems (with the parents' first, the nearer
    // namespace winning); always 0.
    VError RetainMapOfFileSystems(std::map<std::u16string, VRefPtr<VFileSystem>>& map, uint32 flags);
    // Splits "/name/relative": false unless the name is registered and the
    // relative path stays inside the root; the relative path comes back
    // normalised ('..' resolved, a folder path ending with '/').
    bool ParsePathWithFileSystem(const VString& text, VRefPtr<VFileSystem>& outFileSystem, VString& outRelativePath,
                                 uint32 flags);
    // The file or folder a text names: "/name/relative" on that file system
    // (never outside its root), a path relative to `base` (on its file
    // system), or (with allowFullPath and no base) a POSIX full path; a
    // folder text ends with '/'. One reference, or null.
    VFile* RetainFile(const VString& text, const IFolder* base, uint32 flags, bool allowFullPath);
    VFolder* RetainFolder(const VString& text, const IFolder* base, uint32 flags, bool allowFullPath);
    // The same through a namespace that may be null: without one, an empty
    // text gives null, a text relative to `base` its file or folder, and
    // otherwise the text is a POSIX full path (a folder's ending with '/').
    static VFile* RetainFile(VFileSystemNamespace* ns, const VString& text, const IFolder* base, uint32 flags,
                             bool allowFullPath);
    static VFolder* RetainFolder(VFileSystemNamespace* ns, const VString& text, const IFolder* base, uint32 flags,
                                 bool allowFullPath);
    // Reads a definition file: a JSON array of objects with "name", "path",
    // "parent" and "writable". A file that does not parse pushes
    // VE_FILE_SYSTEM_INVALID_DEFINITIONS with "path" and answers the
    // parser's error; a null file gives VE_UNKNOWN_ERROR.
    VError LoadFromDefinitionFile(VFile* file);
    // Resolves each entry's root folder; always 0. The entries are not
    // registered: what "writable" means is not settled yet.
    VError LoadFromJSONArray(const VJSONArray* array);

protected:
    ~VFileSystemNamespace() override;

private:
    VCriticalSection fLock;
    std::unordered_map<std::u16string, VRefPtr<VFileSystem>> fFileSystems;
    VFileSystemNamespace* fParent;
};

}  // namespace vemo

/*
 * Keeps a table of named file systems, chained to an optional parent, and turns texts such as
 * "/DATA/docs/a.txt" into file and folder objects. Such a text goes to ParsePathWithFileSystem,
 * which cuts out the name, finds the file system with RetainFileSystem and checks that the rest
 * stays below its root. Texts without a leading '/' are resolved against a base folder, and full
 * paths are taken where the arguments allow it. fLock guards a namespace's own table, and a file,
 * folder or file system answered by a Retain method carries one reference for the caller.
 */
#include "toolbox/files/VFileSystemNamespace.h"

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONImporter.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

namespace {

// The definition file's parse: strict, undefined on error.
constexpr uint32 kDefinitionParseOptions = 0x3;

// Copies the name by its length into the table's key. Keys compare code unit by code unit, so
// names that differ in case are different entries.
std::u16string Key(const VString& name)
{
    return std::u16string(reinterpret_cast<const char16_t*>(name.GetCPointer()), static_cast<size_t>(name.GetLength()));
}

bool EndsWith(const VString& text, UniChar c)
{
    return !text.IsEmpty() && text.GetCPointer()[text.GetLength() - 1] == c;
}

class Locked {
public:
    explicit Locked(VCriticalSection& lock) : fLock(lock) { fLock.Lock(); }
    ~Locked() { fLock.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    VCriticalSection& fLock;
};

VString StringProperty(const VJSONValue& object, const char* name)
{
    const VJSONValue value = object.GetProperty(VString(name));
    VString out;
    if (value.IsString())
        value.GetString(out);
    return out;
}

// The object behind an interface answer, which keeps its reference; an
// object of another kind is released and gives null.
VFile* AsFile(IFile* file)
{
    auto* object = dynamic_cast<VFile*>(file);
    if (object == nullptr && file != nullptr)
        file->Release();
    return object;
}

VFolder* AsFolder(IFolder* folder)
{
    auto* object = dynamic_cast<VFolder*>(folder);
    if (object == nullptr && folder != nullptr)
        folder->Release();
    return object;
}

}  // namespace

VFileSystemNamespace::VFileSystemNamespace(VFileSystemNamespace* parent) : fParent(parent)
{
    fFileSystems.max_load_factor(1.0f);
    if (fParent != nullptr)
        fParent->Retain();
}

VFileSystemNamespace::~VFileSystemNamespace()
{
    fFileSystems.clear();
    if (fParent != nullptr)
        fParent->Release();
}

void VFileSystemNamespace::RegisterFileSystem(VFileSystem* fileSystem)
{
    if (fileSystem == nullptr)
        return;
    Locked hold(fLock);
    VRefPtr<VFileSystem> held;
    // Set takes a reference for the table and leaves the caller's own in place. A file system
    // already registered under the name is replaced and loses the table's reference.
    held.Set(fileSystem);
    fFileSystems[Key(fileSystem->GetName())] = std::move(held);
}

VError VFileSystemNamespace::RegisterFileSystem(const VString& name, IFolder* root, uint32 flags)
{
    VError error = VE_OK;
    VFileSystem* fileSystem = VFileSystem::Create(name, root, flags, 0, 0, &error);
    if (fileSystem != nullptr) {
        RegisterFileSystem(fileSystem);
        fileSystem->Release();
    }
    return error;
}

void VFileSystemNamespace::UnregisterFileSystem(const VString& name)
{
    Locked hold(fLock);
    fFileSystems.erase(Key(name));
}

// Looks here first and, with kFileSystemSearchParents, up the chain until a namespace has the
// name; the nearest one wins. The public test comes after the search, so a private file system
// found here gives null even when a parent holds a public one of the same name.
VFileSystem* VFileSystemNamespace::RetainFileSystem(const VString& name, uint32 flags)
{
    const std::u16string key = Key(name);
    VFileSystem* found = nullptr;
    for (VFileSystemNamespace* ns = this; ns != nullptr && found == nullptr;
         ns = (flags & kFileSystemSearchParents) != 0 ? ns->fParent : nullptr) {
        Locked hold(ns->fLock);
        const auto it = ns->fFileSystems.find(key);
        if (it != ns->fFileSystems.end()) {
            found = it->second.Get();
            // Retained under the lock, or another thread could unregister it and drop the last
            // reference first.
            found->Retain();
        }
    }
    if (found != nullptr && (flags & kFileSystemPublicOnly) != 0 && (found->GetFlags() & kFileSystemPrivate) != 0) {
        found->Release();
        return nullptr;
    }
    return found;
}

VFolder* VFileSystemNamespace::RetainFileSystemRootFolder(const VString& name, uint32 flags)
{
    VFileSystem* fileSystem = RetainFileSystem(name, flags);
    if (fileSystem == nullptr)
        return nullptr;
    VFolder* root = fileSystem->RetainRootFolder();
    fileSystem->Release();
    return root;
}

// Adds to the map without clearing it. Parents go first, so an entry of this namespace replaces a
// parent's of the same name; a private one skipped under kFileSystemPublicOnly leaves the parent's
// entry standing.
VError VFileSystemNamespace::RetainMapOfFileSystems(std::map<std::u16string, VRefPtr<VFileSystem>>& map, uint32 flags)
{
    if ((flags & kFileSystemSearchParents) != 0 && fParent != nullptr)
        fParent->RetainMapOfFileSystems(map, flags);
    Locked hold(fLock);
    for (const auto& [name, fileSystem] : fFileSystems) {
        if ((flags & kFileSystemPublicOnly) != 0 && (fileSystem->GetFlags() & kFileSystemPrivate) != 0)
            continue;
        map[name] = fileSystem;
    }
    return VE_OK;
}

bool VFileSystemNamespace::ParsePathWithFileSystem(const VString& text, VRefPtr<VFileSystem>& outFileSystem,
                                                   VString& outRelativePath, uint32 flags)
{
    if (text.IsEmpty() || text.GetCPointer()[0] != u'/')
        return false;
    // Positions count from 1. In "/DATA/docs/a.txt" the second '/' is at 6, so the name takes 4
    // units from 2 ("DATA") and the rest 10 units from 7 ("docs/a.txt"). A text without a second
    // '/' is refused.
    const int32 slash = text.FindUniChar(u'/', 2, false);
    if (slash <= 0)
        return false;
    const VString name = text.GetSubString(2, slash - 2);
    const VString relative = text.GetSubString(slash + 1, text.GetLength() - slash);
    VRefPtr<VFileSystem> fileSystem(RetainFileSystem(name, flags));
    if (!fileSystem)
        return false;
    const VFilePath root = fileSystem->GetRoot();
    // Building the path resolves ".." steps, and the relative text is read back from the result:
    // "a/../b" gives "b", while a text that climbs out of the root fails the test below.
    const VFilePath path(root, relative, FPS_POSIX, false);
    VString inside;
    if (!path.IsValid() || !path.GetRelativePosixPath(root, inside))
        return false;
    outFileSystem = std::move(fileSystem);
    outRelativePath = inside;
    return true;
}

// The text's first character picks the way. One beginning with '/' is tried on the file systems
// and then, without a base and with allowFullPath, as a full path; another one is resolved against
// the base.
VFile* VFileSystemNamespace::RetainFile(const VString& text, const IFolder* base, uint32 flags, bool allowFullPath)
{
    if (text.IsEmpty())
        return nullptr;
    if (text.GetCPointer()[0] == u'/') {
        VRefPtr<VFileSystem> fileSystem;
        VString relative;
        if (ParsePathWithFileSystem(text, fileSystem, relative, flags) && !relative.IsEmpty() &&
            !EndsWith(relative, u'/')) {
            VRefPtr<VFolder> root(fileSystem->RetainRootFolder());
            return root->RetainRelativeFile(relative, FPS_POSIX);
        }
        if (base != nullptr || !allowFullPath)
            return nullptr;
    } else if (base != nullptr) {
        return AsFile(base->_RetainRelativeIFile(text, FPS_POSIX));
    } else if (!allowFullPath) {
        return nullptr;
    }
    // A text without a leading '/' can arrive here when there is no base. It makes an invalid
    // path, so IsFile answers false and the result is null.
    const VFilePath path(text, FPS_POSIX);
    return path.IsFile() ? new VFile(path) : nullptr;
}

VFolder* VFileSystemNamespace::RetainFolder(const VString& text, const IFolder* base, uint32 flags, bool allowFullPath)
{
    if (text.IsEmpty())
        return nullptr;
    if (text.GetCPointer()[0] == u'/') {
        VString copy = text;
        // The added '/' lets "/DATA" alone name a file system's root, since the parse needs a
        // second '/'.
        if (!EndsWith(copy, u'/'))
            copy.AppendUniChar(u'/');
        VRefPtr<VFileSystem> fileSystem;
        VString relative;
        if (ParsePathWithFileSystem(copy, fileSystem, relative, flags) &&
            (relative.IsEmpty() || EndsWith(relative, u'/'))) {
            VRefPtr<VFolder> root(fileSystem->RetainRootFolder());
            return root->RetainRelativeFolder(relative, FPS_POSIX, nullptr);
        }
        if (base != nullptr || !allowFullPath)
            return nullptr;
    } else if (base != nullptr) {
        return AsFolder(base->RetainRelativeFolder(text, FPS_POSIX, nullptr));
    } else if (!allowFullPath) {
        return nullptr;
    }
    const VFilePath path(text, FPS_POSIX);
    return path.IsFolder() ? new VFolder(path) : nullptr;
}

// With no namespace there are no names to look up: flags and allowFullPath have no effect, a given
// base takes the text, and without one the text has to be a full path.
VFile* VFileSystemNamespace::RetainFile(VFileSystemNamespace* ns, const VString& text, const IFolder* base,
                                        uint32 flags, bool allowFullPath)
{
    if (ns != nullptr)
        return ns->RetainFile(text, base, flags, allowFullPath);
    if (text.IsEmpty())
        return nullptr;
    if (base != nullptr)
        return AsFile(base->_RetainRelativeIFile(text, FPS_POSIX));
    const VFilePath path(text, FPS_POSIX);
    return path.IsFile() ? new VFile(path) : nullptr;
}

VFolder* VFileSystemNamespace::RetainFolder(VFileSystemNamespace* ns, const VString& text, const IFolder* base,
                                            uint32 flags, bool allowFullPath)
{
    if (ns != nullptr)
        return ns->RetainFolder(text, base, flags, allowFullPath);
    if (text.IsEmpty())
        return nullptr;
    if (base != nullptr)
        return AsFolder(base->RetainRelativeFolder(text, FPS_POSIX, nullptr));
    const VFilePath path(text, FPS_POSIX);
    return path.IsFolder() ? new VFolder(path) : nullptr;
}

VError VFileSystemNamespace::LoadFromDefinitionFile(VFile* file)
{
    if (file == nullptr) {
        _ThrowError(VE_UNKNOWN_ERROR);
        return VE_UNKNOWN_ERROR;
    }
    // Read strictly: a file that is not JSON text is refused, not taken as
    // an empty definition.
    VJSONValue value;
    if (const VError error = VJSONImporter::ParseFile(file, value, kDefinitionParseOptions); error != VE_OK) {
        // The pushed error names the file, while the caller gets the parser's own code.
        auto* invalid = new VErrorBase(VE_FILE_SYSTEM_INVALID_DEFINITIONS);
        invalid->SetString(VString("path"), file->GetPath().GetPath());
        _PushRetainedError(invalid);
        return error;
    }
    // Valid JSON of another kind than an array is accepted and loads nothing.
    if (value.IsArray())
        LoadFromJSONArray(value.GetArray());
    return VE_OK;
}

VError VFileSystemNamespace::LoadFromJSONArray(const VJSONArray* array)
{
    if (array == nullptr)
        return VE_OK;
    // RetainFileSystemRootFolder below locks this namespace again, so fLock must be one that the
    // same thread can take twice.
    Locked hold(fLock);
    for (size_t i = 0; i < array->GetCount(); ++i) {
        const VJSONValue entry = array->GetAt(i);
        if (!entry.IsObject())
            continue;
        const VString name = StringProperty(entry, "name");
        VString path = StringProperty(entry, "path");
        const VString parent = StringProperty(entry, "parent");
        // The path is to name a folder, so "data" becomes "data/"; one that already ends with
        // either separator is left alone.
        if (!path.IsEmpty() && !EndsWith(path, u'/') && !EndsWith(path, u'\\'))
            path.AppendUniChar(u'/');
        VRefPtr<VFolder> root;
        if (parent.IsEmpty()) {
            VFilePath full;
            full.FromFullPath(path, FPS_POSIX, false);
            root.Adopt(new VFolder(full));
        } else if (VRefPtr<VFolder> parentRoot(RetainFileSystemRootFolder(parent, kFileSystemSearchParents));
                   parentRoot) {
            root.Adopt(parentRoot->RetainRelativeFolder(path, FPS_POSIX, nullptr));
        }
        (void)name;
        // Entries are read and their roots resolved; none is registered.
    }
    return VE_OK;
}

}  // namespace vemo

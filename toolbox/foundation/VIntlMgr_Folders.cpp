// The localization folders of a dialect inside a folder object, and the
// localized files in them. Everything goes through the folder's interface,
// so a folder on a named file system keeps it for what is found inside.

#include <string>

#include "toolbox/files/IFile.h"
#include "toolbox/files/IFolder.h"
#include "toolbox/foundation/VASCII.h"
#include "toolbox/foundation/VIntlMgr.h"

namespace vemo {

namespace {

// Of the names that equal `name` ignoring ASCII case, the smallest in byte
// order, so the choice never depends on the order in which a folder lists
// its entries; empty when there is none.
template <class T>
VString SmallestNameIgnoringCase(const std::vector<VRefPtr<T>>& items, const VString& name)
{
    const std::string wanted = to_string(name);
    std::string best;
    for (const VRefPtr<T>& item : items) {
        VString text;
        item->GetName(text);
        const std::string entry = to_string(text);
        if (EqualsIgnoringASCIICase(entry, wanted) && (best.empty() || entry < best))
            best = entry;
    }
    VString out;
    if (!best.empty())
        out.FromBlock(best.data(), best.size(), VTC_UTF_8);
    return out;
}

// The existing sub-folder of that name (one reference), or null.
IFolder* RetainExistingFolder(const IFolder& folder, const VString& name)
{
    if (IFolder* found = folder.RetainRelativeFolder(name, FPS_POSIX, nullptr)) {
        if (found->Exists())
            return found;
        found->Release();
    }
    std::vector<VRefPtr<IFolder>> folders;
    folder.GetElements(nullptr, &folders, true);
    const VString other = SmallestNameIgnoringCase(folders, name);
    return other.IsEmpty() ? nullptr : folder.RetainRelativeFolder(other, FPS_POSIX, nullptr);
}

// The existing file of that name (one reference), or null.
IFile* RetainExistingFile(const IFolder& folder, const VString& name)
{
    if (IFile* found = folder._RetainRelativeIFile(name, FPS_POSIX)) {
        if (found->Exists())
            return found;
        found->Release();
    }
    std::vector<VRefPtr<IFile>> files;
    folder.GetElements(&files, nullptr, true);
    const VString other = SmallestNameIgnoringCase(files, name);
    return other.IsEmpty() ? nullptr : folder._RetainRelativeIFile(other, FPS_POSIX);
}

}  // namespace

bool VIntlMgr::GetLocalizationFoldersWithDialect(uint32 dialect, const IFolder* folder,
                                                 std::vector<VRefPtr<IFolder>>& folders)
{
    if (folder != nullptr) {
        std::vector<VString> names;
        GetLocalizationFolderNames(dialect, names);
        for (const VString& name : names) {
            VRefPtr<IFolder> found;
            found.Adopt(RetainExistingFolder(*folder, name));
            if (found)
                folders.push_back(std::move(found));
        }
    }
    return !folders.empty();
}

IFile* VIntlMgr::RetainLocalizationFile(const IFolder* folder, const VString& fileName, uint32 dialect, bool* found)
{
    std::vector<VRefPtr<IFolder>> folders;
    GetLocalizationFoldersWithDialect(dialect, folder, folders);
    if (found != nullptr)
        *found = !folders.empty();
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (IFile* file = RetainExistingFile(**it, fileName))
            return file;
    }
    return nullptr;
}

}  // namespace vemo

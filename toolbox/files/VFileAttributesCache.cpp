#include "toolbox/files/VFileAttributesCache.h"

#include <mutex>

#include "toolbox/files/IFile.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/StErrorContextInstaller.h"

namespace vemo {

bool VFileAttributesCache::Less::operator()(const VString& a, const VString& b) const
{
    return a.CompareToString(b, false) == CR_SMALLER;
}

bool VFileAttributesCache::FileExists(const VFilePath& path) const
{
    std::shared_lock<std::shared_mutex> lock(fLock);
    return fEntries.find(path.GetPath()) != fEntries.end();
}

bool VFileAttributesCache::GetTimeAttributes(const VFilePath& path, VTime* modified, VTime* created,
                                             VTime* accessed) const
{
    std::shared_lock<std::shared_mutex> lock(fLock);
    const auto found = fEntries.find(path.GetPath());
    if (found == fEntries.end())
        return false;
    if (modified != nullptr)
        modified->FromTime(found->second.modified);
    if (created != nullptr)
        created->FromTime(found->second.created);
    if (accessed != nullptr)
        accessed->FromTime(found->second.accessed);
    return true;
}

void VFileAttributesCache::SwapMap(Map& entries)
{
    std::unique_lock<std::shared_mutex> lock(fLock);
    fEntries.swap(entries);
}

void VFileAttributesCache::Clear()
{
    std::unique_lock<std::shared_mutex> lock(fLock);
    fEntries.clear();
}

void VFileAttributesCache::CollectFileAttributes(Map& entries, const IFile* file)
{
    if (file == nullptr)
        return;
    Attributes attributes;
    StErrorContextInstaller quiet(false, true);  // a file left out is no error
    if (file->GetTimeAttributes(&attributes.modified, &attributes.created, &attributes.accessed) != VE_OK)
        return;
    entries.emplace(file->GetPath().GetPath(), attributes);
}

}  // namespace vemo

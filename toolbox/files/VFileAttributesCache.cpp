/*
 * Answers whether a file exists, and its times, from a map in memory guarded by a reader-writer
 * lock. Lookups share the lock, while swapping and clearing take it alone. The collecting
 * functions are static and fill only the map they are handed, so their slow disk reads happen
 * without holding any cache's lock.
 */
#include "toolbox/files/VFileAttributesCache.h"

#include <mutex>

#include "toolbox/files/IFile.h"
#include "toolbox/files/IFileAttributeAccessor.h"
#include "toolbox/files/IFolder.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/StErrorContextInstaller.h"

namespace vemo {

namespace {

// The folder's own visible files (folder walk options).
constexpr uint32 kOwnVisibleFiles = 0x04;

}  // namespace

bool VFileAttributesCache::FileExists(const VFilePath& path) const
{
    std::shared_lock<std::shared_mutex> lock(fLock);
    return FindFilePath(fEntries, path.GetPath()) != fEntries.end();
}

bool VFileAttributesCache::GetTimeAttributes(const VFilePath& path, VTime* modified, VTime* created,
                                             VTime* accessed) const
{
    // Held until the times are copied, because `found` points into fEntries and a concurrent
    // SwapMap or Clear could take its entry away.
    std::shared_lock<std::shared_mutex> lock(fLock);
    const auto found = FindFilePath(fEntries, path.GetPath());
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
    // Exchanging two maps moves no entries, so readers are held up only briefly; the old entries
    // are destroyed later by the caller, outside the lock.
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
    const VFilePath path = file->GetPath();
    // emplace leaves an entry already under this key as it is, so the first times collected win.
    entries.emplace(MakeFilePathKey(path.GetPath(), path), attributes);
}

void VFileAttributesCache::CollectFileAttributes(Map& entries, const IFolder* folder)
{
    if (folder == nullptr)
        return;
    // The folder's files lie on its volume: one look at it serves them all.
    const bool ignoresCase = FolderOfPathIgnoresCase(folder->GetPath());
    StErrorContextInstaller quiet(false, true);  // a file left out is no error
    folder->IterateFiles(
        [&](IFile* file, IFileAttributeAccessor* accessor) {
            // Fresh for each file, so a time that one file leaves unset cannot carry over from the
            // file before.
            Attributes attributes;
            if (file != nullptr && accessor != nullptr &&
                accessor->GetTime(&attributes.modified, &attributes.created, &attributes.accessed) == VE_OK)
                entries.emplace(FilePathKey{file->GetPath().GetPath(), ignoresCase}, attributes);
            // Also the answer for a file left out, so one unreadable file does not end the walk.
            return true;
        },
        kOwnVisibleFiles);
}

}  // namespace vemo

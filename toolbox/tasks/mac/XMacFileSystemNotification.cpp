/*
 * Turns the system's notices that a folder changed into lists of added, deleted and modified
 * items. Each watch keeps a snapshot of its tree, one name map per folder, keyed by the full path
 * with a trailing slash. A notice makes BuildChangeList read the folder again, compare it with the
 * snapshot, store the differences and replace the snapshot. The owner is then signalled once per
 * batch. The snapshot lock keeps the watch's thread out until the first snapshot is complete.
 */
#include "toolbox/tasks/mac/XMacFileSystemNotification.h"

#include <vector>

#include "platform/FolderWatch.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

namespace {

using EventKind = VFileSystemNotifier::EventKind;

std::unique_ptr<XMacFileSystemNotification::FolderMap> ListFolder(const std::string& folder, bool* readable)
{
    auto map = std::make_unique<XMacFileSystemNotification::FolderMap>();
    std::vector<platform::WatchedItem> items;
    const bool read = platform::ListWatchedFolder(folder, items);
    if (readable != nullptr)
        *readable = read;
    for (const platform::WatchedItem& item : items) {
        // Left out of old and fresh listings alike, so the Finder's own file never shows up as a
        // change.
        if (item.name == ".DS_Store")
            continue;
        (*map)[item.name] = {item.modifiedSeconds, item.modifiedNanoseconds, item.folder};
    }
    return map;
}

}  // namespace

XMacFileSystemNotification::XMacChangeData::~XMacChangeData()
{
    // Ends the watch first, while the snapshot and lock its callback uses still exist.
    fWatch.reset();
}

VError XMacFileSystemNotification::StartWatchingForChanges(const VFolder& folder, EventKind kinds,
                                                           VFileSystemNotifier::IEventHandler* handler,
                                                           int latencyMilliseconds)
{
    VString posix;
    folder.GetPlatformPath(posix, FPS_POSIX);
    std::string root = to_string(posix);
    // The trailing slash lets names be appended directly and keeps the prefix test in _OnChanges
    // exact: "/a/b/" does not match "/a/bc/".
    if (root.empty() || root.back() != '/')
        root += '/';
    auto* watch = new XMacChangeData(folder.GetPath(), kinds, VTask::GetCurrent(), handler);
    watch->fRoot = root;
    watch->fPlatform = this;
    // The snapshot is taken once the system watches, so that nothing made
    // in between is missed; the watch's thread waits for it.
    watch->fSnapshotLock.Lock();
    int error = 0;
    watch->fWatch = platform::FolderWatch::Start(
        root, latencyMilliseconds,
        [this, watch](const std::vector<platform::FolderWatch::Change>& changes) {
            watch->fSnapshotLock.Lock();
            bool signal = false;
            for (const platform::FolderWatch::Change& change : changes)
                _OnChanges(watch, change.folder, change.subtree, signal);
            // Unlocked before signalling, so the owner's code runs without the snapshot lock.
            watch->fSnapshotLock.Unlock();
            if (signal)
                fOwner->SignalChange(watch);
        },
        error);
    if (!watch->fWatch) {
        watch->fSnapshotLock.Unlock();
        watch->Release();
        return error == 0 ? VE_OK : MakeVError(kSIGNATURE_POSIX, error);
    }
    CreateDirectorySnapshot(root, watch->fSnapshot, true);
    // Without this entry BuildChangeList would ignore a plain notice for the root, and items
    // appearing there later would go unreported.
    if (watch->fSnapshot.find(root) == watch->fSnapshot.end())
        watch->fSnapshot[root] = std::make_unique<FolderMap>();  // a missing root counts as empty
    // Done before the unlock, so the callback cannot signal a watch that the owner does not list
    // yet.
    fOwner->PushChangeData(watch);
    watch->fSnapshotLock.Unlock();
    watch->Release();  // the notifier's list keeps it
    return VE_OK;
}

VError XMacFileSystemNotification::StopWatchingForChanges(VFileSystemNotifier::VChangeData* watch, bool /*last*/)
{
    if (auto* own = dynamic_cast<XMacChangeData*>(watch))
        own->fWatch.reset();  // waits for the watch's thread
    return VE_OK;
}

// A folder that cannot be read gets no entry of its own, though its parent's map still names it.
void XMacFileSystemNotification::CreateDirectorySnapshot(const std::string& folder, Snapshot& snapshot, bool recursive)
{
    bool readable = false;
    std::unique_ptr<FolderMap> map = ListFolder(folder, &readable);
    if (!readable)
        return;
    if (recursive) {
        for (const auto& [name, info] : *map) {
            if (info.isFolder)
                CreateDirectorySnapshot(folder + name + "/", snapshot, true);
        }
    }
    snapshot[folder] = std::move(map);
}

void XMacFileSystemNotification::ClearDirectorySnapshot(Snapshot& snapshot)
{
    snapshot.clear();
}

void XMacFileSystemNotification::_OnChanges(XMacChangeData* watch, const std::string& folder, bool subtree,
                                            bool& signal)
{
    if (folder.compare(0, watch->fRoot.size(), watch->fRoot) != 0)
        return;  // outside the watched tree
    if (BuildChangeList(watch, folder, subtree))
        signal = true;
}

bool XMacFileSystemNotification::BuildChangeList(XMacChangeData* watch, const std::string& folder, bool subtree)
{
    const auto found = watch->fSnapshot.find(folder);
    if (found == watch->fSnapshot.end() && !subtree)
        return false;  // a folder the snapshot does not know is reported by its parent
    std::unique_ptr<FolderMap> none;
    // Refers to the folder's map itself, not to its snapshot entry, so entries the recursion adds
    // or erases for deeper folders leave it valid. It ends when the entry is replaced below, so it
    // must not be used after that.
    const FolderMap& old = found != watch->fSnapshot.end() ? *found->second : *(none = std::make_unique<FolderMap>());
    bool readable = false;
    std::unique_ptr<FolderMap> fresh = ListFolder(folder, &readable);
    bool added = false;
    for (const auto& [name, info] : old) {
        const auto now = fresh->find(name);
        // A name that changed from file to folder or back counts as deleted here and as added in
        // the next loop.
        if (now != fresh->end() && now->second.isFolder == info.isFolder)
            continue;
        if (info.isFolder)
            added |= _ReportDeletedTree(watch, folder + name + "/");
        added |= AddChangeToList(watch, folder, name, info.isFolder, VFileSystemNotifier::kFileDeleted);
    }
    for (const auto& [name, info] : *fresh) {
        const auto before = old.find(name);
        if (before == old.end() || before->second.isFolder != info.isFolder) {
            added |= AddChangeToList(watch, folder, name, info.isFolder, VFileSystemNotifier::kFileAdded);
            if (info.isFolder)
                added |= _ReportCreatedTree(watch, folder + name + "/");
        } else if (!info.isFolder) {
            if (before->second.seconds != info.seconds || before->second.nanoseconds != info.nanoseconds)
                added |= AddChangeToList(watch, folder, name, false, VFileSystemNotifier::kFileModified);
        } else if (subtree) {
            added |= BuildChangeList(watch, folder + name + "/", true);
        }
    }
    // The root keeps an entry even when unreadable, so later notices for it are still compared.
    // Any other unreadable folder is forgotten.
    if (readable || folder == watch->fRoot)
        watch->fSnapshot[folder] = std::move(fresh);
    else
        watch->fSnapshot.erase(folder);
    return added;
}

// Works from the snapshot alone, as the folder is gone from the disk. Contents are listed before
// the folder holding them, and the entries are erased on the way.
bool XMacFileSystemNotification::_ReportDeletedTree(XMacChangeData* watch, const std::string& folder)
{
    const auto found = watch->fSnapshot.find(folder);
    if (found == watch->fSnapshot.end())
        return false;
    std::unique_ptr<FolderMap> map = std::move(found->second);
    watch->fSnapshot.erase(found);
    bool added = false;
    for (const auto& [name, info] : *map) {
        if (info.isFolder)
            added |= _ReportDeletedTree(watch, folder + name + "/");
        added |= AddChangeToList(watch, folder, name, info.isFolder, VFileSystemNotifier::kFileDeleted);
    }
    return added;
}

bool XMacFileSystemNotification::_ReportCreatedTree(XMacChangeData* watch, const std::string& folder)
{
    bool readable = false;
    std::unique_ptr<FolderMap> map = ListFolder(folder, &readable);
    if (!readable)
        return false;
    bool added = false;
    for (const auto& [name, info] : *map) {
        added |= AddChangeToList(watch, folder, name, info.isFolder, VFileSystemNotifier::kFileAdded);
        if (info.isFolder)
            added |= _ReportCreatedTree(watch, folder + name + "/");
    }
    // Recorded so that a later notice for this new folder finds its items known and does not list
    // them again as added.
    watch->fSnapshot[folder] = std::move(map);
    return added;
}

bool XMacFileSystemNotification::AddChangeToList(XMacChangeData* watch, const std::string& folder,
                                                 const std::string& name, bool isFolder, EventKind kind)
{
    // An unwanted kind yields false and so causes no signal, but the callers update the snapshot
    // all the same.
    if ((watch->fKinds & kind) == 0)
        return false;
    std::string path = folder + name;
    if (isFolder)
        path += '/';
    const VFilePath filePath(VString(path.data(), path.size(), VTC_UTF_8), FPS_POSIX);
    // The watch's callback arrives here holding the snapshot lock, so the order is snapshot lock
    // first, owner's lock second. Taking them the other way round elsewhere could deadlock.
    fOwner->GetLock().Lock();
    watch->fChanges.emplace_back(filePath, kind);
    fOwner->GetLock().Unlock();
    return true;
}

}  // namespace vemo

#pragma once
// The platform half of VFileSystemNotifier: one folder watch
// (platform/FolderWatch.h) per watched folder, and a snapshot of the tree
// (names, modification times, folder flags) against which each changed
// folder's new listing is compared.
//
// The snapshot is updated with every listing it is compared with, so a
// change made after a listing is found by the next comparison; a new folder's
// items are reported with it, and a deleted folder's items with it.

#include <map>
#include <memory>
#include <string>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/tasks/VFileSystemNotifier.h"

namespace vemo {

namespace platform {
class FolderWatch;
}

class XMacFileSystemNotification : public VObject {
public:
    struct FileInfo {
        int64 seconds = 0;
        int64 nanoseconds = 0;
        bool isFolder = false;
    };
    using FolderMap = std::map<std::string, FileInfo>;
    // Folder POSIX path (ending with '/') -> its items.
    using Snapshot = std::map<std::string, std::unique_ptr<FolderMap>>;

    class XMacChangeData : public VFileSystemNotifier::VChangeData {
    public:
        using VChangeData::VChangeData;

        Snapshot fSnapshot;
        std::string fRoot;  // UTF-8, ending with '/'
        VCriticalSection fSnapshotLock;
        std::unique_ptr<platform::FolderWatch> fWatch;

    protected:
        ~XMacChangeData() override;
    };

    explicit XMacFileSystemNotification(VFileSystemNotifier* owner) : fOwner(owner) {}

    VError StartWatchingForChanges(const VFolder& folder, VFileSystemNotifier::EventKind kinds,
                                   VFileSystemNotifier::IEventHandler* handler, int latencyMilliseconds);
    // Stops the watch's thread (the caller does not hold the notifier's lock).
    VError StopWatchingForChanges(VFileSystemNotifier::VChangeData* watch, bool last);

    static void CreateDirectorySnapshot(const std::string& folder, Snapshot& snapshot, bool recursive);
    static void ClearDirectorySnapshot(Snapshot& snapshot);

private:
    void _OnChanges(XMacChangeData* watch, const std::string& folder, bool subtree, bool& signal);
    // Compares the folder's listing with the snapshot, records the changes
    // and puts the listing in the snapshot; with `subtree` the folders below
    // are compared too. Answers whether a change was recorded.
    bool BuildChangeList(XMacChangeData* watch, const std::string& folder, bool subtree);
    bool AddChangeToList(XMacChangeData* watch, const std::string& folder, const std::string& name, bool isFolder,
                         VFileSystemNotifier::EventKind kind);
    // Reports every item below a folder (in the snapshot or on disk) as
    // deleted or created, updating the snapshot.
    bool _ReportDeletedTree(XMacChangeData* watch, const std::string& folder);
    bool _ReportCreatedTree(XMacChangeData* watch, const std::string& folder);

    VFileSystemNotifier* fOwner;
};

}  // namespace vemo

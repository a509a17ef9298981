#pragma once
// Lets a task watch folders for created, modified and deleted items. Each
// watch covers a folder and everything below it; the changes are delivered
// to the task that started the watch, as a message, in runs of one kind.
// The platform half (XMacFileSystemNotification) keeps a snapshot of the
// tree and compares a changed folder's listing with it.

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/tasks/VMessage.h"

namespace vemo {

class VFolder;
class VTask;
class XMacFileSystemNotification;

class VFileSystemNotifier : public VObject {
public:
    enum EventKind : uint32 {
        kFileModified = 1,
        kFileAdded = 2,
        kFileDeleted = 4,
    };

    class IEventHandler {
    public:
        // On the watching task: a run of changed paths of one kind (folders
        // end with their separator).
        virtual void DoFileSystemEvents(const std::vector<VFilePath>& paths, EventKind kind) = 0;

    protected:
        ~IEventHandler() = default;
    };

    class VChangeData : public VObject, public IRefCountable {
    public:
        VChangeData(const VFilePath& folder, EventKind kinds, VTask* task, IEventHandler* handler);

        VFilePath fFolder;
        EventKind fKinds;
        IEventHandler* fHandler;  // not owned
        VTask* fTask;             // one reference
        std::vector<std::pair<VFilePath, EventKind>> fChanges;
        XMacFileSystemNotification* fPlatform = nullptr;
        // The notifier while the watch is in its list; a message that comes
        // after the watch stopped finds null and delivers nothing.
        std::atomic<VFileSystemNotifier*> fNotifier{nullptr};

    protected:
        ~VChangeData() override;
    };

    class VChangeMessage : public VMessage {
    public:
        explicit VChangeMessage(VChangeData* watch);
        void DoExecute() override;

    protected:
        ~VChangeMessage() override = default;

    private:
        VRefPtr<VChangeData> fWatch;
    };

    VFileSystemNotifier();
    ~VFileSystemNotifier() override;
    VFileSystemNotifier(const VFileSystemNotifier&) = delete;
    VFileSystemNotifier& operator=(const VFileSystemNotifier&) = delete;

    // Watches the folder's tree for the kinds, for the calling task.
    // vemo 659 when the same folder is watched with the same handler; a
    // "POSX" error when the system cannot watch. Nothing is pushed.
    VError StartWatchingForChanges(const VFolder& folder, EventKind kinds, IEventHandler* handler,
                                   int latencyMilliseconds);
    // vemo 650 when there is no such watch.
    VError StopWatchingForChanges(const VFolder& folder, IEventHandler* handler);

    // Called by the platform half.
    void PushChangeData(VChangeData* watch);
    void SignalChange(VChangeData* watch);
    // On the watching task: hands the pending changes to the handler.
    void EventSignaledCallback(VChangeData* watch);

    VCriticalSection& GetLock() { return fLock; }

    // The notifier of the process object (VProcessIPC), or null.
    static VFileSystemNotifier* Instance();

private:
    std::unique_ptr<XMacFileSystemNotification> fPlatform;
    VCriticalSection fLock;
    std::vector<VRefPtr<VChangeData>> fWatches;
};

inline VFileSystemNotifier::EventKind operator|(VFileSystemNotifier::EventKind a, VFileSystemNotifier::EventKind b)
{
    return static_cast<VFileSystemNotifier::EventKind>(static_cast<uint32>(a) | static_cast<uint32>(b));
}

}  // namespace vemo

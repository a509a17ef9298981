/*
 * Keeps the list of folder watches and carries their changes from the platform half to the
 * handlers. The platform half lists a watch with PushChangeData and reports with SignalChange,
 * which posts a message to the watch's task; there EventSignaledCallback takes the pending changes
 * and calls the handler. fLock guards the list and the taking of the changes. A watch's fNotifier
 * is set as it is listed and cleared as it leaves, which silences messages still queued.
 */
#include "toolbox/tasks/VFileSystemNotifier.h"

#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VProcessIPC.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/mac/XMacFileSystemNotification.h"

namespace vemo {

namespace {

constexpr VError kAlreadyWatched = MakeVError(kSIGNATURE_VEMO, 659);
constexpr VError kNotWatched = MakeVError(kSIGNATURE_VEMO, 650);

// Paths are compared code unit by code unit: on Linux two names that differ
// only by case are two folders.
bool SamePath(const VFilePath& a, const VFilePath& b)
{
    return a.GetPath().EqualToStringRaw(b.GetPath());
}

}  // namespace

VFileSystemNotifier::VChangeData::VChangeData(const VFilePath& folder, EventKind kinds, VTask* task,
                                              IEventHandler* handler)
    : fFolder(folder), fKinds(kinds), fHandler(handler), fTask(task)
{
    // The watch keeps its task referenced for its whole life, because SignalChange may post to it
    // as long as the watch exists.
    if (fTask != nullptr)
        fTask->Retain();
}

VFileSystemNotifier::VChangeData::~VChangeData()
{
    if (fTask != nullptr)
        fTask->Release();
}

VFileSystemNotifier::VChangeMessage::VChangeMessage(VChangeData* watch)
{
    fWatch.Set(watch);
}

void VFileSystemNotifier::VChangeMessage::DoExecute()
{
    if (VFileSystemNotifier* notifier = fWatch->fNotifier.load(std::memory_order_acquire))
        notifier->EventSignaledCallback(fWatch.Get());
}

VFileSystemNotifier::VFileSystemNotifier() : fPlatform(std::make_unique<XMacFileSystemNotification>(this)) {}

VFileSystemNotifier::~VFileSystemNotifier()
{
    // One watch is taken out per round and the lock is left in between. With three watches the
    // platform half is told last as false, false, true.
    for (;;) {
        fLock.Lock();
        if (fWatches.empty()) {
            fLock.Unlock();
            break;
        }
        VRefPtr<VChangeData> watch(std::move(fWatches.back()));
        fWatches.pop_back();
        watch->fNotifier.store(nullptr, std::memory_order_release);
        const bool last = fWatches.empty();
        fLock.Unlock();
        // Outside the lock: the watch's thread may be waiting for it.
        fPlatform->StopWatchingForChanges(watch.Get(), last);
    }
    fPlatform.reset();  // before the lock and the watches its thread may touch
}

VError VFileSystemNotifier::StartWatchingForChanges(const VFolder& folder, EventKind kinds, IEventHandler* handler,
                                                    int latencyMilliseconds)
{
    fLock.Lock();
    const VFilePath path = folder.GetPath();
    for (const VRefPtr<VChangeData>& watch : fWatches) {
        // Folder and handler together identify a watch: another handler may watch the same folder,
        // while a repeat that differs only in its kinds is refused.
        if (watch->fHandler == handler && SamePath(watch->fFolder, path)) {
            fLock.Unlock();
            return kAlreadyWatched;
        }
    }
    const VError error = fPlatform->StartWatchingForChanges(folder, kinds, handler, latencyMilliseconds);
    fLock.Unlock();
    return error;
}

VError VFileSystemNotifier::StopWatchingForChanges(const VFolder& folder, IEventHandler* handler)
{
    fLock.Lock();
    const VFilePath path = folder.GetPath();
    VRefPtr<VChangeData> found;
    for (auto it = fWatches.begin(); it != fWatches.end(); ++it) {
        if ((*it)->fHandler == handler && SamePath((*it)->fFolder, path)) {
            found = std::move(*it);
            fWatches.erase(it);
            found->fNotifier.store(nullptr, std::memory_order_release);
            break;
        }
    }
    // Read in the same locked section as the removal, so it describes the list as this call left
    // it.
    const bool last = fWatches.empty();
    fLock.Unlock();
    if (!found)
        return kNotWatched;
    return fPlatform->StopWatchingForChanges(found.Get(), last);
}

void VFileSystemNotifier::PushChangeData(VChangeData* watch)
{
    VRefPtr<VChangeData> held;
    held.Set(watch);
    fLock.Lock();
    // Set under the same lock as the listing, so code holding the lock does not meet a listed
    // watch without its notifier.
    watch->fNotifier.store(this, std::memory_order_release);
    fWatches.push_back(std::move(held));
    fLock.Unlock();
}

void VFileSystemNotifier::SignalChange(VChangeData* watch)
{
    if (watch == nullptr || watch->fTask == nullptr)
        return;
    auto* message = new VChangeMessage(watch);
    // PostTo's defaults queue the message even when the caller is already on that task, so the
    // handler does not run inside this call.
    message->PostTo(watch->fTask);
    message->Release();  // the queue keeps its own while it is posted
}

void VFileSystemNotifier::EventSignaledCallback(VChangeData* watch)
{
    VRefPtr<VChangeData> held;
    held.Set(watch);
    fLock.Lock();
    std::vector<std::pair<VFilePath, EventKind>> changes;
    // One swap takes all pending changes. If two signals queued two messages, the first may
    // deliver everything, and the second then finds an empty list and calls nothing.
    changes.swap(watch->fChanges);
    IEventHandler* handler = watch->fHandler;
    fLock.Unlock();
    // The handler runs outside the lock, so it may start or stop watches.
    if (handler == nullptr)
        return;
    std::vector<VFilePath> run;
    EventKind kind = static_cast<EventKind>(0);
    // The order of changes is kept, so one kind can come in several runs. Added a, added b,
    // modified b, modified b gives two calls: a and b as added, then b once as modified. Only the
    // path just before, in the same run, is checked for a repeat.
    for (const auto& [path, changeKind] : changes) {
        if (changeKind != kind && !run.empty()) {
            handler->DoFileSystemEvents(run, kind);
            run.clear();
        }
        kind = changeKind;
        if (run.empty() || !SamePath(run.back(), path))
            run.push_back(path);
    }
    if (!run.empty())
        handler->DoFileSystemEvents(run, kind);
}

VFileSystemNotifier* VFileSystemNotifier::Instance()
{
    VProcessIPC* process = VProcessIPC::Get();
    return process != nullptr ? process->GetFileSystemNotifier() : nullptr;
}

}  // namespace vemo

/*
 * Collects log entries in a fixed ring and hands them in batches to the registered listeners.
 * LogMessage builds a bag and LogBag stores it under the ring lock; Flush, called by the logger's
 * task, by Stop and by RemoveLogListener, empties the ring and passes the batch on. Flush lets go
 * of the ring lock before it takes the listener lock, so slow output does not hold up the
 * producers. The task is started by the first AddLogListener, not by Start, which only opens the
 * gate for entries.
 */
#include "toolbox/logging/VLogger.h"

#include <algorithm>

#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/mac/XTaskMgrMutexImpl.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

namespace {

constexpr unsigned long kReaderStackSize = 64000;
constexpr int32 kReaderPeriod = 100;        // ms between two flushes of the task
constexpr int32 kReaderDeathWait = 3000;    // ms Stop waits for the task
constexpr uint32 kReaderKind = 0x4C4F4747;  // 'LOGG'

}  // namespace

VLogger::VLogger() = default;

VLogger::~VLogger()
{
    {
        StLocker<VCriticalSection> lock(fListenerLock);
        for (ILogListener* listener : fListeners)
            listener->Release();
        fListeners.clear();
    }
    {
        // Entries still pending are released without reaching a listener, since the list is
        // already empty; a Stop or Flush before the last reference goes delivers them.
        StLocker<VCriticalSection> lock(fRingLock);
        std::vector<const VValueBag*> pending;
        _TakePending(pending);
        for (const VValueBag* entry : pending)
            entry->Release();
    }
    Stop();
    if (fReaderTask != nullptr) {
        fReaderTask->Release();
        fReaderTask = nullptr;
    }
}

void VLogger::Start()
{
    fStarted.store(true, std::memory_order_release);
}

bool VLogger::Stop()
{
    VTask* task = nullptr;
    {
        // Only the pointer is read under the lock: the task needs the same lock to hand out its
        // batch, so waiting for its death while holding it could block both until the 3000 ms run
        // out.
        StLocker<VCriticalSection> lock(fListenerLock);
        task = fReaderTask;
    }
    if (task == nullptr)
        return false;
    task->Kill();
    // The task sees the mark at once instead of after its current pause.
    task->WakeUp();
    const bool dead = task->WaitForDeath(kReaderDeathWait);
    // The last flush: what was logged after the task's last round still
    // reaches the listeners before the process goes on to end.
    if (dead)
        Flush();
    return dead;
}

bool VLogger::ShouldLog(EMessageLevel level) const
{
    return IsStarted() && (fLevelMask.load(std::memory_order_relaxed) & (1u << (static_cast<uint32>(level) & 31))) != 0;
}

bool VLogger::WithTag(int32 tag, bool enable)
{
    const uint32 bit = 1u << (static_cast<uint32>(tag) & 31);
    // The atomic operation answers the mask as it was before, and changes to different bits at the
    // same time do not undo each other.
    const uint32 previous = enable ? fLevelMask.fetch_or(bit, std::memory_order_relaxed)
                                   : fLevelMask.fetch_and(~bit, std::memory_order_relaxed);
    return (previous & bit) != 0;
}

int32 VLogger::AddLogBag(const VValueBag* entry)
{
    // A full ring goes on at slot 0 and overwrites the oldest entry: the 1001st entry since the
    // last emptying sets fWrapped, releases the first one and answers 1.
    if (fNextSlot == kRingSize) {
        fWrapped = true;
        fNextSlot = 0;
    }
    if (fRing[fNextSlot] != nullptr)
        fRing[fNextSlot]->Release();
    entry->Retain();
    fRing[fNextSlot] = entry;
    return ++fNextSlot;
}

void VLogger::LogBag(const VValueBag* entry)
{
    if (entry == nullptr)
        return;
    if (!ShouldLog(ILoggerBagKeys::level.Get(*entry)))
        return;
    StLocker<VCriticalSection> lock(fRingLock);
    AddLogBag(entry);
}

void VLogger::LogMessage(EMessageLevel level, const VString& message, const VString& source)
{
    if (!ShouldLog(level))
        return;
    auto* bag = new VValueBag();
    if (source.IsEmpty()) {
        VProcess* process = VProcess::Get();
        ILoggerBagKeys::source.Set(
            *bag, process != nullptr ? process->GetLogSourceIdentifier() : VProcess::GetDefaultLogSourceIdentifier());
    } else {
        ILoggerBagKeys::source.Set(*bag, source);
    }
    if (level != EML_Information)
        ILoggerBagKeys::level.Set(*bag, level);
    ILoggerBagKeys::message.Set(*bag, message);
    LogBag(bag);
    bag->Release();
}

void VLogger::_TakePending(std::vector<const VValueBag*>& out)
{
    // After a wrap the oldest entries start at fNextSlot: with 1003 stored, slots 3 to 999 hold
    // entries 4 to 1000 and slots 0 to 2 the last three. The references move to the caller with
    // the pointers, so the slots are cleared without a release.
    if (fWrapped) {
        out.insert(out.end(), fRing + fNextSlot, fRing + kRingSize);
        fWrapped = false;
    }
    out.insert(out.end(), fRing, fRing + fNextSlot);
    std::fill(fRing, fRing + kRingSize, nullptr);
    fNextSlot = 0;
}

std::vector<const VValueBag*> VLogger::Read()
{
    std::vector<const VValueBag*> entries;
    StLocker<VCriticalSection> lock(fRingLock);
    _TakePending(entries);
    return entries;
}

void VLogger::Flush()
{
    std::vector<const VValueBag*> batch;
    {
        StLocker<VCriticalSection> lock(fRingLock);
        _TakePending(batch);
    }
    if (batch.empty())
        return;
    StLocker<VCriticalSection> lock(fListenerLock);
    for (ILogListener* listener : fListeners)
        listener->Put(batch);
    for (const VValueBag* entry : batch)
        entry->Release();
}

bool VLogger::AddLogListener(ILogListener* listener)
{
    if (listener == nullptr)
        return false;
    StLocker<VCriticalSection> lock(fListenerLock);
    if (fReaderTask == nullptr) {
        // The new task cannot hand out a batch before this call gives up the listener lock, so
        // entries waiting in the ring also reach the first listener.
        fReaderTask = new VTask(kReaderStackSize, eTaskStylePreemptive, [this] { LogReaderTaskProc(); });
        fReaderTask->SetName(VString("Logger"));
        fReaderTask->SetKind(kReaderKind);
        fReaderTask->Run();
    }
    if (std::find(fListeners.begin(), fListeners.end(), listener) != fListeners.end())
        return false;
    listener->Retain();
    fListeners.insert(fListeners.begin(), listener);
    return true;
}

bool VLogger::RemoveLogListener(ILogListener* listener)
{
    Flush();
    if (listener == nullptr)
        return false;
    StLocker<VCriticalSection> lock(fListenerLock);
    const auto found = std::find(fListeners.begin(), fListeners.end(), listener);
    if (found == fListeners.end())
        return false;
    fListeners.erase(found);
    listener->Release();
    return true;
}

void VLogger::LogReaderTaskProc()
{
    // The reader lives as long as the logger: it does not count as work
    // that keeps the process active.
    VTask::ReleaseCurrentActivityToken();
    VTask* self = VTask::GetCurrent();
    for (;;) {
        // The mark is tested before the flush, so a task woken by Stop leaves at once and the
        // final flush is Stop's.
        if (self == nullptr || self->IsDying())
            return;
        Flush();
        VTask::Sleep(kReaderPeriod);
    }
}

}  // namespace vemo

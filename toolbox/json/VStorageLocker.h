#pragma once
// The storage locker of shared JSON containers: objects and arrays that
// several tasks reach. Every read and change of a shared container runs
// under StGraphLocker::sMutex, then the locker's own critical section; only
// the task that holds the locker's use (taken with a VJSONUser) may change
// the container. A task that asks for the use while another holds it waits,
// executing its own messages meanwhile, until the holder ends its last use.
//
// A locker starts provisional: when a store brings together containers of
// two lockers, a provisional one gives way to the other (Assign). It is
// adopted once a container it locks has received another's containers.

#include <atomic>
#include <set>
#include <variant>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {

class VJSONArray;
class VJSONGraph;
class VJSONObject;
class VJSONValue;
class VTask;

class VStorageLocker : public VObject, public IRefCountable {
public:
    using Container = std::variant<VJSONObject*, VJSONArray*>;

    // Provisional, free, with the next shared ID; one reference.
    VStorageLocker();
    VStorageLocker(const VStorageLocker&) = delete;
    VStorageLocker& operator=(const VStorageLocker&) = delete;

    // Takes the use for the current task (nested uses count), waiting while
    // another task holds it. False, without error, once the calling task is
    // dying.
    bool Use();
    // Takes the use only if the section and the use are free now (or the
    // use is the current task's).
    bool TryToUse();
    // Ends one use of the current task; the last one wakes the waiting tasks.
    // Nothing for a task that does not hold the use.
    void EndUse();

    // Whether the container may store the value, joining lockers as needed;
    // pushes the refusal's error. The caller holds StGraphLocker::sMutex.
    static bool Assign(const Container& container, VStorageLocker* containerLocker, const Container& value,
                       VStorageLocker* valueLocker);
    // The same for an object or array value; any other value answers true.
    static bool Assign(const Container& container, VStorageLocker* containerLocker, const VJSONValue& value);

    // The container side of sharing, alike for objects and arrays, whose
    // `slot` holds one reference to their locker or null.
    // The locker's shared ID, negated while it is provisional or root; 0
    // without locker.
    static int32 SharedIDOf(VStorageLocker* slot);
    // A reference to the slot's locker, read under StGraphLocker::sMutex.
    static VRefPtr<VStorageLocker> RetainFromSlot(VStorageLocker* slot);
    // Puts `locker` in the slot; a container that gets a locker makes its
    // graph shared, so that its members take the mutex from then on. The
    // caller holds StGraphLocker::sMutex.
    static void ReplaceInSlot(VStorageLocker*& slot, VStorageLocker* locker, VJSONGraph* graph);

    // Whether the current task holds the use (under the section).
    bool IsUsedByCurrentTask();
    int32 GetOwnerTask();
    int32 GetUseCount();
    int32 GetID() const noexcept { return fID; }
    bool IsRoot() const noexcept { return fRoot.load(std::memory_order_relaxed) != 0; }
    bool IsProvisional() const noexcept { return fProvisional.load(std::memory_order_relaxed) != 0; }
    void Adopt() noexcept { fProvisional.store(0, std::memory_order_relaxed); }
    VCriticalSection& GetCriticalSection() noexcept { return fSection; }

    static std::atomic<int32> sNextID;

private:
    ~VStorageLocker() override = default;

    // Step 1 of Use and TryToUse, under the section.
    bool _TakeIfFree(int32 task);

    std::set<VTask*> fWaiting;
    VCriticalSection fSection;
    int32 fOwner = 0;
    int32 fUseCount = 0;
    const int32 fID;
    std::atomic<uint8> fRoot{0};
    std::atomic<uint8> fProvisional{1};
};

}  // namespace vemo

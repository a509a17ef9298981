#pragma once
// The reference graph of JSON containers that hold one another.
//
// Objects and arrays that store containers are gathered into one graph, which
// keeps the sum of its members' reference counts (total) and the number of
// references from members to members (internal). A group of containers that
// only refer to one another would never reach a count of zero by plain
// reference counting; the graph finds such a group when a reference into it
// is removed (the release check) or released (the whole-graph collection) and
// frees it by emptying its members.
//
// Every link is recorded by Connect, every unlink lowers the counts, and the
// graph never splits. All changes to a graph go through this class, under
// StGraphLocker::sMutex when the graph is shared between tasks.

#include <atomic>
#include <set>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

class VJSONArray;
class VJSONObject;
class VJSONValue;

class VJSONGraph : public VObject, public IRefCountable {
public:
    VJSONGraph() = default;
    VJSONGraph(const VJSONGraph&) = delete;
    VJSONGraph& operator=(const VJSONGraph&) = delete;

    // Records that the owner (ownerObject or ownerArray, the other null) now
    // holds the value container (valueObject or valueArray); the slots are
    // the graph slots of owner and value. Makes, joins or merges graphs.
    static void Connect(VJSONGraph** ownerSlot, VJSONGraph** valueSlot, const VJSONObject* ownerObject,
                        const VJSONArray* ownerArray, const VJSONObject* valueObject, const VJSONArray* valueArray);
    // The same for an object or array value; nothing for any other value.
    static void Connect(VJSONGraph** ownerSlot, const VJSONValue& value, const VJSONObject* ownerObject,
                        const VJSONArray* ownerArray);
    // With a graph and a container value: unlinks the value and runs its
    // release check.
    static void Disconnect(VJSONGraph* graph, const VJSONValue& value);

    // The release check, run after `container` was unlinked while the
    // reference being removed is still held: frees a loop under it that
    // nothing outside holds.
    static void ReleaseObjectDependenciesIfNecessary(VJSONObject* object);
    static void ReleaseArrayDependenciesIfNecessary(VJSONArray* array);
    // Frees the listed group when every reference to it comes from inside it
    // (their counts sum to `count`).
    static void ReleaseDependenciesIfNecessary(IRefCountable* graph, const std::vector<VJSONObject*>& objects,
                                               const std::vector<VJSONArray*>& arrays, int32 count);
    // Run by Release of a member while the graph has held a loop: when the
    // reference being released is the only one from outside, empties every
    // member and answers true.
    static bool ReleaseGraphDependenciesIfNecessary(IRefCountable* graph);

    // Runs the release check of each removed (unlinked) value, then lets it
    // go, one after the other: each check sees the references that the later
    // values still hold. The values have left their container, so freeing a
    // loop never touches a table or vector being edited.
    static void ReleaseRemovedValues(std::vector<VJSONValue>& removed);

    // Set walks from the object and the array (either may be null) into this
    // graph: members added, totals and internal counts raised.
    void CollectReferences(const VJSONObject* object, const VJSONArray* array);

    bool HasCycle() const noexcept { return fCycle != 0; }
    bool IsShared() const noexcept { return fShared != 0; }
    void MakeShared() noexcept { fShared = 1; }
    int32 GetTotalRefCount() const noexcept { return fTotalRefCount.load(std::memory_order_relaxed); }
    int32 GetInternalRefCount() const noexcept { return fInternalRefCount; }
    size_t GetObjectCount() const noexcept { return fObjects.size(); }
    size_t GetArrayCount() const noexcept { return fArrays.size(); }

private:
    friend class VJSONObject;
    friend class VJSONArray;

    ~VJSONGraph() override = default;

    static void CollectObjectReferences(const VJSONObject* object, std::set<VJSONObject*>& objects,
                                        std::set<VJSONArray*>& arrays, std::atomic<int32>& total, int32& internal);
    static void CollectArrayReferences(const VJSONArray* array, std::set<VJSONObject*>& objects,
                                       std::set<VJSONArray*>& arrays, std::atomic<int32>& total, int32& internal);
    static void CollectObjectReferences(const VJSONObject* object, std::vector<VJSONObject*>& objects,
                                        std::vector<VJSONArray*>& arrays, int32& visits, bool& loopFound);
    static void CollectArrayReferences(const VJSONArray* array, std::vector<VJSONObject*>& objects,
                                       std::vector<VJSONArray*>& arrays, int32& visits, bool& loopFound);
    static void ReleaseCheck(VJSONGraph* graph, int32 refCount, int32 graphRefCount, const VJSONObject* object,
                             const VJSONArray* array);

    uint8 fCycle = 0;
    uint8 fShared = 0;
    std::atomic<int32> fTotalRefCount{0};
    int32 fInternalRefCount = 0;
    std::set<VJSONObject*> fObjects;
    std::set<VJSONArray*> fArrays;
};

// Holds StGraphLocker::sMutex, the process-wide section that guards shared
// graphs, for its life when asked to.
class StGraphLocker {
public:
    explicit StGraphLocker(bool lock) : fLocked(lock)
    {
        if (fLocked)
            sMutex.Lock();
    }
    ~StGraphLocker()
    {
        if (fLocked)
            sMutex.Unlock();
    }
    StGraphLocker(const StGraphLocker&) = delete;
    StGraphLocker& operator=(const StGraphLocker&) = delete;

    static VCriticalSection sMutex;

private:
    bool fLocked;
};

}  // namespace vemo

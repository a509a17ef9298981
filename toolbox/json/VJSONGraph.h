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
#include <unordered_set>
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
    // With a graph and a container value: lowers the counts of the link from
    // a member to the value, without the release check.
    static void Unlink(VJSONGraph* graph, const VJSONValue& value) noexcept;

    // The membership of one object or array, the same for both kinds.
    // Whether a member of `graph` (null when none) takes StGraphLocker::sMutex.
    static bool NeedsLock(const VJSONGraph* graph) noexcept { return graph != nullptr && graph->fShared != 0; }
    // Retain and Release of `member`, whose graph slot is `slot`: its plain
    // count changes, and while it is in a graph the graph's total follows it;
    // Release first runs the whole-graph collection of a graph with a loop.
    // The slot is read again under the lock, as a collection may empty it.
    // A member with a storage locker (`shared`) always takes the mutex.
    static int32 RetainMember(VJSONGraph* const& slot, const IRefCountable& member, const char* tag, bool shared);
    static int32 ReleaseMember(VJSONGraph* const& slot, const IRefCountable& member, const char* tag, bool shared);
    // Run by the destructor of a member: unlinks every value it holds, takes
    // it off the member list and drops its graph reference.
    static void Leave(VJSONObject* object) noexcept;
    static void Leave(VJSONArray* array) noexcept;
    // Destroys a container whose last reference went. A container that goes
    // while another is being destroyed on the same thread (one it held) is
    // not destroyed inside that one's destructor but after it, from a list
    // threaded through the containers themselves: a tree of any depth is
    // freed without recursion, and without allocating, so it cannot fail.
    // Such a container leaves its graph at once, so that no walk of the
    // graph meets it while it waits.
    static void Destroy(VJSONObject* object) noexcept;
    static void Destroy(VJSONArray* array) noexcept;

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
    size_t GetObjectCount() const noexcept { return fObjects.fCount; }
    size_t GetArrayCount() const noexcept { return fArrays.fCount; }

private:
    friend class VJSONObject;
    friend class VJSONArray;

    ~VJSONGraph() override = default;

    // The graph slots of the members. Together they hold one counted
    // reference on the graph, taken by the first and given back by the
    // last, so that joining and leaving cost no atomic operation; the slots
    // change under the same rule as the internal count (the mutex of a
    // shared graph, else the one task using it).
    void _AddSlot() noexcept
    {
        if (fSlots++ == 0)
            IRefCountable::Retain();
    }
    // A new graph for its first slot.
    static VJSONGraph* _NewGraph();
    // May destroy the graph.
    void _DropSlot() noexcept
    {
        if (--fSlots == 0)
            IRefCountable::Release();
    }

    // The members of one kind: a list threaded through the containers
    // themselves (their fGraphPrev, fGraphNext and fGraphListed), so that
    // joining and leaving a graph take no allocation.
    template <class T>
    struct Members {
        T* fHead = nullptr;
        size_t fCount = 0;

        static bool Contains(const T* container) noexcept { return container->fGraphListed; }
        void Insert(T* container) noexcept;
        void Erase(T* container) noexcept;
        // Moves every member of `other` to this list.
        void Splice(Members& other) noexcept;
        std::vector<T*> ToVector() const;
    };

    // The set walk: every container reached that is not yet a member joins.
    static void CollectObjectReferences(const VJSONObject* object, Members<VJSONObject>& objects,
                                        Members<VJSONArray>& arrays, std::atomic<int32>& total, int32& internal);
    static void CollectArrayReferences(const VJSONArray* array, Members<VJSONObject>& objects,
                                       Members<VJSONArray>& arrays, std::atomic<int32>& total, int32& internal);
    // The list walk: every container reached, in order, with the number of
    // visits and whether one was met twice (`seen` holds the listed ones).
    static void CollectObjectReferences(const VJSONObject* object, std::vector<VJSONObject*>& objects,
                                        std::vector<VJSONArray*>& arrays, int32& visits, bool& loopFound,
                                        std::unordered_set<const void*>& seen);
    static void CollectArrayReferences(const VJSONArray* array, std::vector<VJSONObject*>& objects,
                                       std::vector<VJSONArray*>& arrays, int32& visits, bool& loopFound,
                                       std::unordered_set<const void*>& seen);
    // Destroy for either kind: `waiting` is this thread's list of that kind.
    template <class T>
    static void _Destroy(T* container, T*& waiting) noexcept;
    static void _DestroyWaiting() noexcept;
    // Leave for either kind: `values` are the held values (or properties)
    // and `members` the graph's list of that kind.
    template <class T, class Values>
    static void LeaveGraph(T* container, const Values& values, Members<T> VJSONGraph::*members) noexcept;
    static void _Connect(VJSONGraph** ownerSlot, VJSONGraph** valueSlot, const VJSONObject* ownerObject,
                         const VJSONArray* ownerArray, const VJSONObject* valueObject, const VJSONArray* valueArray);
    static void ReleaseCheck(VJSONGraph* graph, int32 refCount, int32 graphRefCount, const VJSONObject* object,
                             const VJSONArray* array);

    uint8 fCycle = 0;
    uint8 fShared = 0;
    std::atomic<int32> fTotalRefCount{0};
    int32 fInternalRefCount = 0;
    int32 fSlots = 0;
    Members<VJSONObject> fObjects;
    Members<VJSONArray> fArrays;
};

template <class T>
void VJSONGraph::Members<T>::Insert(T* container) noexcept
{
    container->fGraphPrev = nullptr;
    container->fGraphNext = fHead;
    if (fHead != nullptr)
        fHead->fGraphPrev = container;
    fHead = container;
    container->fGraphListed = true;
    ++fCount;
}

template <class T>
void VJSONGraph::Members<T>::Erase(T* container) noexcept
{
    if (!container->fGraphListed)
        return;
    if (container->fGraphPrev != nullptr)
        container->fGraphPrev->fGraphNext = container->fGraphNext;
    else
        fHead = container->fGraphNext;
    if (container->fGraphNext != nullptr)
        container->fGraphNext->fGraphPrev = container->fGraphPrev;
    container->fGraphPrev = container->fGraphNext = nullptr;
    container->fGraphListed = false;
    --fCount;
}

template <class T>
void VJSONGraph::Members<T>::Splice(Members& other) noexcept
{
    while (T* container = other.fHead) {
        other.Erase(container);
        Insert(container);
    }
}

template <class T>
std::vector<T*> VJSONGraph::Members<T>::ToVector() const
{
    std::vector<T*> members;
    members.reserve(fCount);
    for (T* container = fHead; container != nullptr; container = container->fGraphNext)
        members.push_back(container);
    return members;
}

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

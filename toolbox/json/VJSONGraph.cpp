/*
 * Frees JSON containers that only hold each other, which plain reference counts cannot do.
 * Containers linked by Connect share one graph, which keeps the sum of their reference counts and
 * the number of links among them. When a reference or a link goes, these numbers or a walk from
 * the removed container show whether anything outside still holds the group; if not, its members
 * are retained, detached, cleared and released. The counts stay true only if Connect and Unlink
 * match the links in the containers, and members are retained and released through RetainMember
 * and ReleaseMember.
 */
#include "toolbox/json/VJSONGraph.h"

#include <algorithm>
#include <utility>

#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

// One mutex serves all graphs, because a merge changes two of them at once.
VCriticalSection StGraphLocker::sMutex;

namespace {

bool SharedOrSharable(const VJSONObject* object, const VJSONArray* array)
{
    if (object != nullptr)
        return object->IsShared();
    return array != nullptr && array->_GetStorageLocker() != nullptr;
}

}  // namespace

VJSONGraph* VJSONGraph::_NewGraph()
{
    // The reference of the creation is the one of the slots.
    auto* graph = new VJSONGraph();
    graph->fSlots = 1;
    return graph;
}

void VJSONGraph::Connect(VJSONGraph** ownerSlot, VJSONGraph** valueSlot, const VJSONObject* ownerObject,
                         const VJSONArray* ownerArray, const VJSONObject* valueObject, const VJSONArray* valueArray)
{
    _Connect(ownerSlot, valueSlot, ownerObject, ownerArray, valueObject, valueArray);
    // A graph that holds a shared container is shared: its members take the
    // mutex from now on.
    VJSONGraph* graph = *ownerSlot;
    // The slot is read after _Connect, which may have just put a graph there.
    if (graph != nullptr && graph->fShared == 0 &&
        (SharedOrSharable(ownerObject, ownerArray) || SharedOrSharable(valueObject, valueArray)))
        graph->fShared = 1;
}

// The value must already stand in the owner: where the owner is new to a graph, walking it counts
// the link, and the other cases add the link by hand. Each case has to count it exactly once.
void VJSONGraph::_Connect(VJSONGraph** ownerSlot, VJSONGraph** valueSlot, const VJSONObject* ownerObject,
                          const VJSONArray* ownerArray, const VJSONObject* valueObject, const VJSONArray* valueArray)
{
    auto* valueO = const_cast<VJSONObject*>(valueObject);
    auto* valueA = const_cast<VJSONArray*>(valueArray);
    // ReleaseCheck later compares this number of links with the value's reference count.
    if (valueO != nullptr)
        ++valueO->fGraphRefCount;
    else
        ++valueA->fGraphRefCount;

    VJSONGraph* g1 = *ownerSlot;
    VJSONGraph* g2 = *valueSlot;

    if (ownerSlot == valueSlot) {
        // A container that holds itself.
        if (g1 != nullptr) {
            g1->fCycle = 1;
            ++g1->fInternalRefCount;
        } else {
            auto* graph = _NewGraph();
            *ownerSlot = graph;
            graph->fCycle = 1;
            // The walk meets the owner inside itself, so a single self link gives an internal
            // count of 1.
            graph->CollectReferences(ownerObject, ownerArray);
        }
        return;
    }
    if (g1 != nullptr && g1 == g2) {
        // The flag says only that a loop is possible: a second link from a to the same b sets it
        // too.
        g1->fCycle = 1;
        ++g1->fInternalRefCount;
        return;
    }
    if (g1 != nullptr && g2 != nullptr) {
        // Merge the value's graph into the owner's.
        g2->Retain();
        // A link between two separate graphs closes no loop, so the flag is only inherited.
        if (g2->fCycle)
            g1->fCycle = 1;
        if (g2->fShared)
            g1->fShared = 1;
        // Graphs with 5 and 4 references and 2 and 1 links become one with 9 references and 4
        // links, the new link included.
        g1->fTotalRefCount.fetch_add(g2->fTotalRefCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
        g1->fInternalRefCount += g2->fInternalRefCount;
        // Only the slots move here; the lists are spliced afterwards, since the loops follow g2's
        // own chain.
        for (VJSONObject* object = g2->fObjects.fHead; object != nullptr; object = object->fGraphNext) {
            g1->_AddSlot();
            object->fGraph = g1;
            g2->_DropSlot();
        }
        for (VJSONArray* array = g2->fArrays.fHead; array != nullptr; array = array->fGraphNext) {
            g1->_AddSlot();
            array->fGraph = g1;
            g2->_DropSlot();
        }
        g1->fObjects.Splice(g2->fObjects);
        g1->fArrays.Splice(g2->fArrays);
        g2->fTotalRefCount.store(0, std::memory_order_relaxed);
        g2->fInternalRefCount = 0;
        ++g1->fInternalRefCount;
        g2->Release();
        return;
    }
    if (g2 != nullptr) {
        // The owner joins the value's graph; its walk counts the new link.
        g2->_AddSlot();
        *ownerSlot = g2;
        g2->CollectReferences(ownerObject, ownerArray);
        return;
    }
    if (g1 != nullptr) {
        g1->_AddSlot();
        *valueSlot = g1;
        // The owner is already listed and is not walked again, so its link is added by hand.
        ++g1->fInternalRefCount;
        g1->CollectReferences(valueObject, valueArray);
        return;
    }
    auto* graph = _NewGraph();
    *ownerSlot = graph;
    graph->_AddSlot();
    *valueSlot = graph;
    // This walk reaches the value through the new link and counts both; the second call then finds
    // the value listed and returns.
    graph->CollectReferences(ownerObject, ownerArray);
    graph->CollectReferences(valueObject, valueArray);
}

void VJSONGraph::Connect(VJSONGraph** ownerSlot, const VJSONValue& value, const VJSONObject* ownerObject,
                         const VJSONArray* ownerArray)
{
    if (VJSONObject* object = value.GetObject())
        Connect(ownerSlot, &object->fGraph, ownerObject, ownerArray, object, nullptr);
    else if (VJSONArray* array = value.GetArray())
        Connect(ownerSlot, &array->fGraph, ownerObject, ownerArray, nullptr, array);
}

void VJSONGraph::Disconnect(VJSONGraph* graph, const VJSONValue& value)
{
    if (graph == nullptr)
        return;
    // Unlinked while value still holds its reference: if nothing outside holds the container, its
    // reference count is now its link count plus one.
    Unlink(graph, value);
    if (VJSONObject* object = value.GetObject())
        ReleaseObjectDependenciesIfNecessary(object);
    else if (VJSONArray* array = value.GetArray())
        ReleaseArrayDependenciesIfNecessary(array);
}

void VJSONGraph::Unlink(VJSONGraph* graph, const VJSONValue& value) noexcept
{
    if (graph == nullptr)
        return;
    if (VJSONObject* object = value.GetObject()) {
        --object->fGraphRefCount;
        --graph->fInternalRefCount;
    } else if (VJSONArray* array = value.GetArray()) {
        --array->fGraphRefCount;
        --graph->fInternalRefCount;
    }
}

int32 VJSONGraph::RetainMember(VJSONGraph* const& slot, const IRefCountable& member, const char* tag, bool shared)
{
    if (slot == nullptr && !shared)
        return member.IRefCountable::Retain(tag);
    // slot refers to the container's own field, so it is read again under the lock, where another
    // thread may have changed it since the test above.
    StGraphLocker lock(shared || NeedsLock(slot));
    if (slot != nullptr)
        slot->fTotalRefCount.fetch_add(1, std::memory_order_relaxed);
    // The qualified call counts in the base class directly, past any override.
    return member.IRefCountable::Retain(tag);
}

int32 VJSONGraph::ReleaseMember(VJSONGraph* const& slot, const IRefCountable& member, const char* tag, bool shared)
{
    if (slot == nullptr && !shared)
        return member.IRefCountable::Release(tag);
    StGraphLocker lock(shared || NeedsLock(slot));
    // The test runs while the reference being given up is still counted. A collection empties the
    // container's slot, so the subtraction below is then skipped, and the pending reference keeps
    // the member alive until the last line.
    if (slot != nullptr && slot->HasCycle())
        ReleaseGraphDependenciesIfNecessary(slot);
    if (slot != nullptr)
        slot->fTotalRefCount.fetch_sub(1, std::memory_order_relaxed);
    return member.IRefCountable::Release(tag);
}

namespace {

// The two overloads let LeaveGraph walk an array's values and an object's properties with one
// loop.
const VJSONValue& HeldValue(const VJSONValue& value) noexcept
{
    return value;
}

const VJSONValue& HeldValue(const VJSONObject::Property& property) noexcept
{
    return property.fValue;
}

}  // namespace

// The values must still be in place, since the links are uncounted from them. fTotalRefCount is
// left alone, because ReleaseMember takes the references off one by one.
template <class T, class Values>
void VJSONGraph::LeaveGraph(T* container, const Values& values, Members<T> VJSONGraph::*members) noexcept
{
    if (container->fGraph == nullptr)
        return;
    StGraphLocker lock(container->_LockingCondition());
    for (const auto& held : values) {
        const VJSONValue& value = HeldValue(held);
        if (value.IsObject() || value.IsArray())
            Unlink(container->fGraph, value);
    }
    (container->fGraph->*members).Erase(container);
    // The slot goes last: the member list lives in the graph, which may end with its last slot.
    std::exchange(container->fGraph, nullptr)->_DropSlot();
}

void VJSONGraph::Leave(VJSONObject* object) noexcept
{
    LeaveGraph(object, object->fTable, &VJSONGraph::fObjects);
}

void VJSONGraph::Leave(VJSONArray* array) noexcept
{
    LeaveGraph(array, array->fValues, &VJSONGraph::fArrays);
}

namespace {

// The containers of this thread whose destruction waits for the one that
// runs (linked through their fGraphNext, free once they left their graph),
// and whether one runs.
struct WaitingDestruction {
    VJSONObject* fObjects = nullptr;
    VJSONArray* fArrays = nullptr;
    bool fRunning = false;
};
thread_local WaitingDestruction tWaiting;

}  // namespace

template <class T>
void VJSONGraph::_Destroy(T* container, T*& waiting) noexcept
{
    if (tWaiting.fRunning) {
        Leave(container);
        container->fGraphNext = waiting;
        waiting = container;
        return;
    }
    tWaiting.fRunning = true;
    // Children that die with this container come back to _Destroy and are queued, so a chain
    // nested 100000 deep does not need as many nested deletes. fRunning stays set until the queues
    // are empty.
    delete container;
    _DestroyWaiting();
    tWaiting.fRunning = false;
}

void VJSONGraph::_DestroyWaiting() noexcept
{
    for (;;) {
        if (VJSONObject* object = tWaiting.fObjects) {
            // Unlinked before the delete, which can push more containers onto either queue; hence
            // the loop looks at both again each time.
            tWaiting.fObjects = std::exchange(object->fGraphNext, nullptr);
            delete object;
        } else if (VJSONArray* array = tWaiting.fArrays) {
            tWaiting.fArrays = std::exchange(array->fGraphNext, nullptr);
            delete array;
        } else {
            return;
        }
    }
}

void VJSONGraph::Destroy(VJSONObject* object) noexcept
{
    _Destroy(object, tWaiting.fObjects);
}

void VJSONGraph::Destroy(VJSONArray* array) noexcept
{
    _Destroy(array, tWaiting.fArrays);
}

void VJSONGraph::CollectReferences(const VJSONObject* object, const VJSONArray* array)
{
    if (object != nullptr)
        CollectObjectReferences(object, fObjects, fArrays, fTotalRefCount, fInternalRefCount);
    if (array != nullptr)
        CollectArrayReferences(array, fObjects, fArrays, fTotalRefCount, fInternalRefCount);
}

void VJSONGraph::CollectObjectReferences(const VJSONObject* object, Members<VJSONObject>& objects,
                                         Members<VJSONArray>& arrays, std::atomic<int32>& total, int32& internal)
{
    if (Members<VJSONObject>::Contains(object))
        return;
    // Listed before its members are visited, so a loop back ends at the test above. A container
    // adds its reference count once, while each link adds one to internal, even to a container
    // already listed.
    objects.Insert(const_cast<VJSONObject*>(object));
    total.fetch_add(object->GetRefCount(), std::memory_order_relaxed);
    for (const VJSONObject::Property& property : object->fTable) {
        if (const VJSONObject* child = property.fValue.GetObject()) {
            ++internal;
            CollectObjectReferences(child, objects, arrays, total, internal);
        } else if (const VJSONArray* childArray = property.fValue.GetArray()) {
            ++internal;
            CollectArrayReferences(childArray, objects, arrays, total, internal);
        }
    }
}

void VJSONGraph::CollectArrayReferences(const VJSONArray* array, Members<VJSONObject>& objects,
                                        Members<VJSONArray>& arrays, std::atomic<int32>& total, int32& internal)
{
    if (Members<VJSONArray>::Contains(array))
        return;
    arrays.Insert(const_cast<VJSONArray*>(array));
    total.fetch_add(array->GetRefCount(), std::memory_order_relaxed);
    for (const VJSONValue& value : array->fValues) {
        if (const VJSONObject* child = value.GetObject()) {
            ++internal;
            CollectObjectReferences(child, objects, arrays, total, internal);
        } else if (const VJSONArray* childArray = value.GetArray()) {
            ++internal;
            CollectArrayReferences(childArray, objects, arrays, total, internal);
        }
    }
}

void VJSONGraph::CollectObjectReferences(const VJSONObject* object, std::vector<VJSONObject*>& objects,
                                         std::vector<VJSONArray*>& arrays, int32& visits, bool& loopFound,
                                         std::unordered_set<const void*>& seen)
{
    // Each arrival counts, also at a container seen before, so visits ends as the start plus the
    // links followed. If a and b hold each other, starting at a gives a, b, a: 3 visits and a
    // loop.
    ++visits;
    // The graph's lists cannot mark the visit, as they may already hold these containers.
    if (!seen.insert(object).second) {
        loopFound = true;
        return;
    }
    objects.push_back(const_cast<VJSONObject*>(object));
    for (const VJSONObject::Property& property : object->fTable) {
        if (const VJSONObject* child = property.fValue.GetObject())
            CollectObjectReferences(child, objects, arrays, visits, loopFound, seen);
        else if (const VJSONArray* childArray = property.fValue.GetArray())
            CollectArrayReferences(childArray, objects, arrays, visits, loopFound, seen);
    }
}

void VJSONGraph::CollectArrayReferences(const VJSONArray* array, std::vector<VJSONObject*>& objects,
                                        std::vector<VJSONArray*>& arrays, int32& visits, bool& loopFound,
                                        std::unordered_set<const void*>& seen)
{
    ++visits;
    if (!seen.insert(array).second) {
        loopFound = true;
        return;
    }
    arrays.push_back(const_cast<VJSONArray*>(array));
    for (const VJSONValue& value : array->fValues) {
        if (const VJSONObject* child = value.GetObject())
            CollectObjectReferences(child, objects, arrays, visits, loopFound, seen);
        else if (const VJSONArray* childArray = value.GetArray())
            CollectArrayReferences(childArray, objects, arrays, visits, loopFound, seen);
    }
}

void VJSONGraph::ReleaseCheck(VJSONGraph* graph, int32 refCount, int32 graphRefCount, const VJSONObject* object,
                              const VJSONArray* array)
{
    // The one reference beyond the links is the value being removed. More mean a holder outside
    // the graph, and with no links left the ordinary release is enough.
    if (graph == nullptr || graphRefCount == 0 || refCount != graphRefCount + 1)
        return;
    std::vector<VJSONObject*> objects;
    std::vector<VJSONArray*> arrays;
    int32 visits = 0;
    bool loopFound = false;
    std::unordered_set<const void*> seen;
    if (object != nullptr)
        CollectObjectReferences(object, objects, arrays, visits, loopFound, seen);
    else
        CollectArrayReferences(array, objects, arrays, visits, loopFound, seen);
    // If no container was met twice there is no loop, and plain reference counts free what hangs
    // below.
    if (loopFound)
        ReleaseDependenciesIfNecessary(graph, objects, arrays, visits);
}

void VJSONGraph::ReleaseObjectDependenciesIfNecessary(VJSONObject* object)
{
    ReleaseCheck(object->fGraph, object->GetRefCount(), object->fGraphRefCount, object, nullptr);
}

void VJSONGraph::ReleaseArrayDependenciesIfNecessary(VJSONArray* array)
{
    ReleaseCheck(array->fGraph, array->GetRefCount(), array->fGraphRefCount, nullptr, array);
}

void VJSONGraph::ReleaseDependenciesIfNecessary(IRefCountable* graphBase, const std::vector<VJSONObject*>& objects,
                                                const std::vector<VJSONArray*>& arrays, int32 count)
{
    // For that pair, a is held by b and by the removed value, and b by a: 2 + 1 equals the 3
    // visits, so the group goes. Another holder of b would make the sum 4, and it stays.
    int32 sum = 0;
    for (const VJSONObject* object : objects)
        sum += object->GetRefCount();
    for (const VJSONArray* array : arrays)
        sum += array->GetRefCount();
    if (sum != count || graphBase == nullptr)
        return;  // still held from outside the group
    auto* graph = static_cast<VJSONGraph*>(graphBase);
    graph->Retain();
    // The group leaves the graph: its counts and its links among its
    // members (all but the one being removed, already unlinked) go with it,
    // so that what remains of the graph can still be collected.
    graph->fTotalRefCount.fetch_sub(count, std::memory_order_relaxed);
    // With a count of 3, the links from a to b and from b to a are taken off.
    graph->fInternalRefCount -= count - 1;
    for (VJSONObject* object : objects) {
        object->fGraph = nullptr;
        graph->_DropSlot();
        // Retained after the slot is emptied, so the graph does not count it. Without this
        // reference, clearing one member could destroy another that the vectors still name.
        object->Retain();
    }
    for (VJSONArray* array : arrays) {
        array->fGraph = nullptr;
        graph->_DropSlot();
        array->Retain();
    }
    for (VJSONObject* object : objects)
        object->ClearFromGraph();
    for (VJSONArray* array : arrays)
        array->ClearFromGraph();
    for (VJSONObject* object : objects) {
        // Off the list before the release that may destroy it.
        graph->fObjects.Erase(object);
        object->Release();
    }
    for (VJSONArray* array : arrays) {
        graph->fArrays.Erase(array);
        array->Release();
    }
    graph->Release();
}

void VJSONGraph::ReleaseRemovedValues(std::vector<VJSONValue>& removed)
{
    for (VJSONValue& value : removed) {
        // The values must be unlinked already. Each check needs the reference value still holds,
        // which SetUndefined then gives up.
        if (VJSONObject* object = value.GetObject())
            ReleaseObjectDependenciesIfNecessary(object);
        else if (VJSONArray* array = value.GetArray())
            ReleaseArrayDependenciesIfNecessary(array);
        value.SetUndefined();
    }
}

bool VJSONGraph::ReleaseGraphDependenciesIfNecessary(IRefCountable* graphBase)
{
    if (graphBase == nullptr)
        return false;
    auto* graph = static_cast<VJSONGraph*>(graphBase);
    // True when all references but the one being released are links among members. Two objects
    // holding each other with one holder outside have 3 references and 2 links, so they go; a
    // second holder makes it 4, and they stay.
    if (graph->fTotalRefCount.load(std::memory_order_relaxed) != graph->fInternalRefCount + 1)
        return false;
    graph->Retain();
    // Copied, because Erase changes the lists during the loops.
    const std::vector<VJSONObject*> objects = graph->fObjects.ToVector();
    const std::vector<VJSONArray*> arrays = graph->fArrays.ToVector();
    for (VJSONObject* object : objects) {
        graph->fObjects.Erase(object);
        object->fGraph = nullptr;
        graph->_DropSlot();
        object->Retain();
    }
    for (VJSONArray* array : arrays) {
        graph->fArrays.Erase(array);
        array->fGraph = nullptr;
        graph->_DropSlot();
        array->Retain();
    }
    // By now all members are retained and out of the graph, so they can drop their links to each
    // other in any order.
    for (VJSONObject* object : objects) {
        object->ClearFromGraph();
        object->Release();
    }
    for (VJSONArray* array : arrays) {
        array->ClearFromGraph();
        array->Release();
    }
    graph->Release();
    return true;
}

}  // namespace vemo

#pragma once
// A JSON array: a reference-counted, ordered list of VJSONValues.
//
// An array that stores containers, or is stored by one, is a member of a
// VJSONGraph, which frees groups of containers that only hold one another.
// Every change keeps the graph counts and the array's stamp record up to date.
//
// An array with a storage locker is shared: every access locks, and only the
// task holding the locker's use may change it (else OSRT -10720).

#include <atomic>
#include <set>
#include <unordered_set>
#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONValue.h"

namespace vemo {

class VJSONCloner;
class VJSONGraph;
class VJSONStamp;
class VStorageLocker;

// Orders the values of VJSONArray::Sort; supplied by callers.
class IJSONValueComparator {
public:
    virtual ~IJSONValueComparator() = default;
    virtual bool IsLessThan(const VJSONValue& a, const VJSONValue& b) const = 0;
};

class VJSONArray : public VObject, public IRefCountable {
public:
    // Empty, with one reference for the creator.
    VJSONArray();
    // Shared under the locker (retained) when one is given.
    explicit VJSONArray(VStorageLocker* locker);
    // `shared` makes a new provisional locker that the array alone holds.
    explicit VJSONArray(bool shared);
    VJSONArray(const VJSONArray&) = delete;
    VJSONArray& operator=(const VJSONArray&) = delete;

    int32 Retain(const char* tag = nullptr) const override;
    int32 Release(const char* tag = nullptr) const override;

    // A copy of the element with a fresh stamp; undefined past the end.
    VJSONValue GetAt(size_t index) const;
    // The element and true; past the end `out` becomes undefined and false.
    bool GetAt(size_t index, VJSONValue& out) const;
    // The element in place, without copy or lock, for walks by the task
    // that owns an unshared array (or holds a shared one's read lock); the
    // index must be below the count, and the reference lasts until the
    // array changes.
    const VJSONValue& _GetAtRef(size_t index) const noexcept { return fValues[index]; }
    // Copies of every element, in order.
    void GetValues(std::vector<VJSONValue>& out) const;
    // The element's stamp, 0 past the end.
    int32 GetStampAt(size_t index) const;
    // Gives the element a fresh stamp.
    void TouchStampAt(size_t index);
    // Under the read lock for a shared array.
    size_t GetCount() const { return fLocker == nullptr ? fValues.size() : _LockedCount(); }
    // The elements' texts joined with ","; vemo 900 for an array that holds
    // itself, vemo 107 when the text cannot be made (both pushed).
    VError GetString(VString& out, std::unordered_set<const VJSONArray*>* seen = nullptr) const;
    // The texts of the elements with `separator` between them; empty texts
    // only with `keepEmpty`, nulls and undefined as "null" only with
    // `nullsAsText`.
    void JoinAsString(const VString& separator, VString& out, bool keepEmpty, bool nullsAsText) const;
    // Same count and deep-equal elements in order.
    bool DeepEqualTo(const VJSONArray* other, const VCompareOptions& options) const;
    // {"ranges": [{"start": i, "end": j}, ...]}: the runs of elements that
    // match an element of `selection` (an array).
    VJSONValue GetSelectedRows(const VJSONValue& selection) const;

    // Appends a copy of the value.
    bool Push(const VJSONValue& value);
    // Appends the value, taking its payload over.
    bool Push(VJSONValue&& value);
    // Replaces the element; with `pad`, an index past the end first grows the
    // array with nulls; otherwise OSRT -10713.
    bool SetAt(size_t index, const VJSONValue& value, bool pad);
    // Grows with copies of one VJSONValue(fill) or shrinks to `count`.
    bool Resize(size_t count, JSONType fill);
    // Removes up to `count` elements from `index`; nothing past the end.
    void RemoveAt(size_t index, size_t count);
    void Clear();
    // Replaces the elements with the given values and empties `values`.
    void SwapValues(std::vector<VJSONValue>& values);
    // Appends copies of the other's elements (the array itself included).
    bool Concatenate(const VJSONArray& other);
    // Orders the elements by the comparator (not stable); vemo 917 when the
    // comparator throws, and the order stays.
    void Sort(IJSONValueComparator* comparator);

    // A copy into `result`, containers cloned through the cloner.
    VError Clone(VJSONValue& result, VJSONCloner& cloner) const;

    void SetJSONStamp(VJSONStamp* stamp);
    VJSONStamp* GetJSONStamp() const noexcept { return fStamp; }

    // Sharing: the same operations as VJSONObject's.
    int32 GetSharedID() const;
    VRefPtr<VStorageLocker> GetStorageLocker() const;
    void SetStorageLocker(VStorageLocker* locker);
    void _SetStorageLocker(VStorageLocker* locker);
    bool _SetStorageLockerDeep(VStorageLocker* locker);
    bool _CanMakeShared(VStorageLocker* locker) const;
    VStorageLocker* _GetStorageLocker() const noexcept { return fLocker; }
    void MakeValueSharedIfNecessary(VJSONValue& value);

    // Whether the array is shared or its graph is shared between tasks;
    // MakeGraphShared marks the graph so.
    bool IsSharedGraph() const noexcept;
    void MakeGraphShared() noexcept;
    VJSONGraph* GetGraph() const noexcept { return fGraph; }
    int32 GetGraphRefCount() const noexcept { return fGraphRefCount; }

    // Unlinks the elements from `from` on and answers the graph (null without).
    VJSONGraph* DisconnectAll(size_t from);
    // Unlinks and destroys every element, without lock: breaks cycles.
    void ClearFromGraph();

    // While sTaskToMonitor is not 0, arrays made on that task add one to
    // sTaskCounter and arrays destroyed on it subtract one.
    static std::atomic<uint32> sTaskToMonitor;
    static std::atomic<int32> sTaskCounter;

private:
    friend class VJSONGraph;
    friend class VJSONWriter;  // reads the elements in place
    friend class VJSONObject;
    friend class VJSONCloner;  // copies the elements after Clone

    // Copies the elements into the array made by Clone, containers through
    // the cloner.
    VError _CloneElements(VJSONCloner& cloner, VJSONArray* copy) const;

    ~VJSONArray() override;
    // Through VJSONGraph::Destroy, so that deep trees go without recursion.
    void DoOnRefCountZero() override;

    bool _LockingCondition() const noexcept;
    size_t _LockedCount() const;
    // The ownership check of changes to a shared array (OSRT -10720).
    bool _CheckOwner() const;
    // The locker's store rule for a container value (VStorageLocker::Assign).
    bool _Assign(const VJSONValue& value);
    template <class Value>
    bool _Push(Value&& value);
    void _Unlink(const VJSONValue& value) noexcept;
    void _Link(const VJSONValue& value);

public:
    // One step of VJSONValue::_DeepEqualTo.
    bool _DeepEqualStep(const VJSONArray* other, const VCompareOptions& options, VJSONValue::DeepEqualVisited& visited,
                        VJSONValue::DeepEqualPending& pending) const;

private:
    std::vector<VJSONValue> fValues;
    VJSONGraph* fGraph = nullptr;      // one reference while a member
    VJSONArray* fGraphPrev = nullptr;  // the graph's member list
    VJSONArray* fGraphNext = nullptr;
    bool fGraphListed = false;
    int32 fGraphRefCount = 0;
    VJSONStamp* fStamp = nullptr;       // one reference, or null
    VStorageLocker* fLocker = nullptr;  // one reference, or null
    bool fCounted = false;
};

}  // namespace vemo

/*
 * Keeps an ordered list of JSON values that several tasks may share and that may hold itself
 * through its elements. Edits lock first, check that the current task may change the list, and
 * then keep three things in step: the vector, the graph's link counts for containers, and the
 * stamp counter. Links are dropped while the old values are still in place and made once the new
 * ones are stored. Removed values are collected in a local vector and given to the graph after the
 * list is consistent again. Reads lock through the locker and mostly hand out copies.
 */
#include "toolbox/json/VJSONArray.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <unordered_set>
#include <vector>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONGraph.h"
#include "toolbox/json/VJSONLocks.h"
#include "toolbox/json/VJSONUser.h"
#include "toolbox/json/VStorageLocker.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/json/VJSONStamp.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VCompareOptions.h"

namespace vemo {

std::atomic<uint32> VJSONArray::sTaskToMonitor{0};
std::atomic<int32> VJSONArray::sTaskCounter{0};

namespace {

// An id of 0 means that monitoring is off, so the task manager is not asked; without a manager no
// task matches.
bool OnMonitoredTask(uint32 monitored)
{
    if (monitored == 0)
        return false;
    VTaskMgr* manager = VTaskMgr::Get();
    return manager != nullptr && static_cast<uint32>(manager->GetCurrentTaskID()) == monitored;
}

// Moves the values of `order` into place: afterwards position k holds the
// value that was at order[k]. Each cycle of the permutation is followed from
// its lowest position; values move, they are never copied.
void ApplyPermutation(std::vector<VJSONValue>& values, std::vector<size_t>& order)
{
    // With values A, B, C and order {2, 0, 1}, the walk from 0 holds A, moves C to 0 and B to 2,
    // then puts A at 1, which gives C, A, B.
    for (size_t start = 0; start < order.size(); ++start) {
        // order[k] == k marks a value that needs no move as well as one placed by an earlier
        // cycle, so each cycle is walked once.
        if (order[start] == start)
            continue;
        // The first value is set aside because its slot is the first to be overwritten; it fills
        // the last gap of the cycle.
        VJSONValue held(std::move(values[start]));
        size_t position = start;
        while (order[position] != start) {
            const size_t next = order[position];
            values[position] = std::move(values[next]);
            order[position] = position;
            position = next;
        }
        values[position] = std::move(held);
        order[position] = position;
    }
}

}  // namespace

VJSONArray::VJSONArray()
{
    // fCounted remembers that this array was added to the counter, so that the destructor does not
    // subtract one that was made before monitoring began or on another task.
    if (OnMonitoredTask(sTaskToMonitor.load(std::memory_order_relaxed))) {
        fCounted = true;
        ++sTaskCounter;
    }
}

VJSONArray::VJSONArray(VStorageLocker* locker) : VJSONArray()
{
    if (locker != nullptr) {
        locker->Retain();
        fLocker = locker;
    }
}

VJSONArray::VJSONArray(bool shared) : VJSONArray()
{
    // There is no Retain here: the array keeps the reference the new locker starts with, and the
    // destructor gives it back.
    if (shared)
        fLocker = new VStorageLocker();
}

void VJSONArray::DoOnRefCountZero()
{
    VJSONGraph::Destroy(this);
}

VJSONArray::~VJSONArray()
{
    VJSONGraph::Leave(this);
    // The slot is emptied before the release, so fLocker never points to a locker whose reference
    // is already gone.
    if (VStorageLocker* locker = std::exchange(fLocker, nullptr))
        locker->Release();
    if (fStamp != nullptr)
        fStamp->Release();
    // An array counted here but destroyed on another task stays in the counter, which makes the
    // counter a balance for the monitored task alone.
    if (fCounted && OnMonitoredTask(sTaskToMonitor.load(std::memory_order_relaxed)))
        --sTaskCounter;
}

bool VJSONArray::_LockingCondition() const noexcept
{
    // Editing methods pass this to their lock. An array without a locker can still need locking,
    // because its graph may reach containers that other tasks use.
    return fLocker != nullptr || VJSONGraph::NeedsLock(fGraph);
}

size_t VJSONArray::_LockedCount() const
{
    VJSONReadLock lock(fLocker);
    return fValues.size();
}

bool VJSONArray::_CheckOwner() const
{
    // An array without a locker has no owner to check. On refusal the error is already pushed
    // here, so callers just return.
    if (fLocker == nullptr || fLocker->IsUsedByCurrentTask())
        return true;
    _ThrowError(VE_JSON_ARRAY_NOT_OWNED);
    return false;
}

bool VJSONArray::_Assign(const VJSONValue& value)
{
    // Scalars, and anything stored in an unshared array, pass without asking the locker; only a
    // container can bring a sharing state of its own.
    if (fLocker == nullptr || !(value.IsObject() || value.IsArray()))
        return true;
    return VStorageLocker::Assign(VStorageLocker::Container(this), fLocker, value);
}

int32 VJSONArray::Retain(const char* tag) const
{
    return VJSONGraph::RetainMember(fGraph, *this, tag, fLocker != nullptr);
}

int32 VJSONArray::Release(const char* tag) const
{
    return VJSONGraph::ReleaseMember(fGraph, *this, tag, fLocker != nullptr);
}

void VJSONArray::_Unlink(const VJSONValue& value) noexcept
{
    VJSONGraph::Unlink(fGraph, value);
}

void VJSONArray::_Link(const VJSONValue& value)
{
    // The graph slot goes by address so that Connect can fill or replace it when the new link
    // joins this array to other containers.
    VJSONGraph::Connect(&fGraph, value, nullptr, this);
}

namespace {

// Whether storing `value` needs the graph mutex besides the array's own rule.
bool SharedContainer(const VJSONValue& value)
{
    // An object is asked about its graph and about itself, while an array's IsSharedGraph already
    // covers its own locker.
    if (const VJSONObject* object = value.GetObject())
        return object->IsSharedGraph() || object->IsShared();
    if (const VJSONArray* array = value.GetArray())
        return array->IsSharedGraph();
    return false;
}

}  // namespace

VJSONValue VJSONArray::GetAt(size_t index) const
{
    // The returned copy is built before the lock is let go, so no reference into the vector leaves
    // the locked section.
    VJSONReadLock lock(fLocker);
    if (index < fValues.size())
        return VJSONValue(fValues[index]);
    return VJSONValue(JSON_undefined);
}

bool VJSONArray::GetAt(size_t index, VJSONValue& out) const
{
    VJSONReadLock lock(fLocker);
    if (index < fValues.size()) {
        out = fValues[index];
        return true;
    }
    out.SetUndefined();
    return false;
}

void VJSONArray::GetValues(std::vector<VJSONValue>& out) const
{
    // Assigning a vector from its own iterators is undefined behaviour, and the result would be
    // the same list anyway.
    if (&out == &fValues)
        return;
    VJSONReadLock lock(fLocker);
    out.assign(fValues.begin(), fValues.end());
}

int32 VJSONArray::GetStampAt(size_t index) const
{
    VJSONReadLock lock(fLocker);
    return index < fValues.size() ? fValues[index].GetStamp() : 0;
}

void VJSONArray::TouchStampAt(size_t index)
{
    VJSONReadLock lock(fLocker);
    if (index < fValues.size())
        fValues[index].TouchStamp();
}

VError VJSONArray::GetString(VString& out, std::unordered_set<const VJSONArray*>* seen) const
{
    // The text joins the elements' texts with ","; a nested array stands for
    // its own elements' texts (an empty one for one empty text). Nested
    // arrays are walked from a stack of our own, so that any depth fits.
    struct Open {
        // One array being written out: fNext is the index of the element to take next, and fLock
        // keeps the array read-locked until its entry is popped.
        const VJSONArray* fArray;
        size_t fNext;
        VJSONReadLock fLock;
    };
    std::unordered_set<const VJSONArray*> local;
    // With a set from the caller, arrays already open further out count too, so a loop that runs
    // through the caller's containers is found as well.
    std::unordered_set<const VJSONArray*>& open = seen != nullptr ? *seen : local;
    std::vector<Open> stack;
    std::vector<VString> items;
    VError result = VE_OK;
    // Opens an array; false when it is open already (it holds itself).
    const auto enter = [&](const VJSONArray* array) {
        VJSONReadLock lock(array->fLocker);
        // For [1, [], 2] the items are "1", "" and "2", so the text is "1,,2". An empty array
        // can't lead back to itself and needs no entry in the set.
        if (array->fValues.empty()) {
            items.emplace_back();
            return true;
        }
        // The set holds the arrays on the current path, not all those met so far: an array leaves
        // it when its last element is done, so the same array may stand twice side by side without
        // being taken for a loop.
        if (!open.insert(array).second) {
            _ThrowError(VE_JSON_CIRCULAR);
            result = VE_JSON_CIRCULAR;
            return false;
        }
        stack.push_back(Open{array, 0, std::move(lock)});
        return true;
    };
    try {
        enter(this);
        while (!stack.empty() && result == VE_OK) {
            Open& top = stack.back();
            if (top.fNext == top.fArray->fValues.size()) {
                open.erase(top.fArray);
                stack.pop_back();
                continue;
            }
            // fNext moves on before enter runs, because pushing onto the stack can reallocate it
            // and leave `top` dangling. `element` lies in the array's own vector and stays valid.
            const VJSONValue& element = top.fArray->fValues[top.fNext++];
            if (const VJSONArray* inner = element.GetArray())
                enter(inner);
            else
                element.GetString(items.emplace_back());
        }
    } catch (const std::bad_alloc&) {
        result = VE_STRING_ALLOC_FAILED;
    }
    // After an error, entries are still on the stack; they are taken out of the set, which may
    // belong to the caller, before their locks are dropped.
    for (const Open& left : stack)
        open.erase(left.fArray);
    stack.clear();
    // The join also runs after a circular error, so `out` then holds the texts gathered up to that
    // point. An allocation failure replaces the circular result.
    if (!out.Join(items, u',') || result == VE_STRING_ALLOC_FAILED) {
        _ThrowError(VE_STRING_ALLOC_FAILED);
        result = VE_STRING_ALLOC_FAILED;
    }
    return result;
}

void VJSONArray::JoinAsString(const VString& separator, VString& out, bool keepEmpty, bool nullsAsText) const
{
    out.Clear();
    bool first = true;
    VString text;
    // The count is read once and each element is then fetched under a lock of its own. If a shared
    // array shrinks meanwhile, GetAt answers undefined and the element is treated like any other
    // undefined one.
    const size_t count = GetCount();
    for (size_t i = 0; i < count; ++i) {
        const VJSONValue value = GetAt(i);
        if (value.IsNullOrUndefined()) {
            if (!nullsAsText)
                continue;
            text.FromString(VJSONValue::sNullString);
        } else {
            value.GetString(text);
            // For "a", "", null, "b" and the separator "-", both flags off give "a-b" and both on
            // give "a--null-b".
            if (!keepEmpty && (text.IsEmpty() || text.IsNull()))
                continue;
        }
        // `first` changes only once a text has been written, so skipped elements at the start
        // leave no leading separator.
        if (!first)
            out.AppendString(separator);
        out.AppendString(text);
        first = false;
    }
}

bool VJSONArray::DeepEqualTo(const VJSONArray* other, const VCompareOptions& options) const
{
    if (other == nullptr)
        return false;
    // The visited pairs live as long as this one comparison, which lets arrays that contain
    // themselves be compared without going round forever.
    VJSONValue::DeepEqualVisited visited;
    return VJSONValue::_DeepEqualTo(VJSONValue(const_cast<VJSONArray*>(this)),
                                    VJSONValue(const_cast<VJSONArray*>(other)), options, visited);
}

bool VJSONArray::_DeepEqualStep(const VJSONArray* other, const VCompareOptions& options,
                                VJSONValue::DeepEqualVisited& visited, VJSONValue::DeepEqualPending& pending) const
{
    if (other == this)
        return true;
    if (other == nullptr)
        return false;
    VJSONReadLock lock(fLocker);
    VJSONReadLock otherLock(other->fLocker);
    // Differing counts end the step before the pair is recorded or an element is looked at.
    if (other->fValues.size() != fValues.size())
        return false;
    // A pair met again: compared, or being compared.
    if (!visited.emplace(this, other).second)
        return true;
    // True from this step means only that no difference was found at this level; whatever was
    // added to `pending` is still for the caller to compare.
    for (size_t i = 0; i < fValues.size(); ++i) {
        if (!VJSONValue::_DeepEqualMember(fValues[i], other->fValues[i], options, pending))
            return false;
    }
    return true;
}

VJSONValue VJSONArray::GetSelectedRows(const VJSONValue& selection) const
{
    VJSONValue result(JSON_object);
    VJSONValue ranges(JSON_array);
    // The list is stored while still empty, so a selection that is not an array gives {"ranges":
    // []}. Later ranges are pushed through `ranges`, which refers to the same array.
    result.SetProperty("ranges", ranges);
    const VJSONArray* chosen = selection.GetArray();
    if (chosen == nullptr)
        return result;
    // Both arrays are held for the whole walk, because the loops below read fValues directly and
    // take no lock of their own.
    VJSONUser user(this, false);
    VJSONUser chosenUser(chosen, false);
    VCompareOptions options;
    options.SetLike(false);
    options.SetDiacritical(false);
    options.SetBeginsWith(false);
    options.SetEpsilon(0.000001);
    const auto selected = [&](const VJSONValue& element) {
        for (const VJSONValue& candidate : chosen->fValues) {
            // Objects match by identity, so an equal but separate object is not selected. Other
            // elements are compared by value with the options above.
            if (element.IsObject()) {
                if (candidate.GetObject() == element.GetObject())
                    return true;
            } else if (element.CompareTo(candidate, options) == CR_EQUAL) {
                return true;
            }
        }
        return false;
    };
    const auto addRange = [&](size_t start, size_t end) {
        VJSONValue range(JSON_object);
        range.SetProperty("start", VJSONValue(static_cast<double>(start)));
        range.SetProperty("end", VJSONValue(static_cast<double>(end)));
        ranges.GetArray()->Push(range);
    };
    // Both ends of a range are inclusive. With five elements of which 1, 2 and 4 match, index 3
    // closes the range 1 to 2, and the last match gives 4 to 4.
    bool inRange = false;
    size_t start = 0;
    for (size_t i = 0; i < fValues.size(); ++i) {
        const bool isSelected = selected(fValues[i]);
        if (isSelected && !inRange) {
            start = i;
            inRange = true;
        } else if (!isSelected && inRange) {
            addRange(start, i - 1);
            inRange = false;
        }
    }
    // A run that reaches the last element meets no unselected one to close it. inRange also proves
    // that the array is not empty, so the subtraction can't wrap.
    if (inRange)
        addRange(start, fValues.size() - 1);
    return result;
}

bool VJSONArray::Push(const VJSONValue& value)
{
    return _Push(value);
}

bool VJSONArray::Push(VJSONValue&& value)
{
    return _Push(std::move(value));
}

template <class Value>
bool VJSONArray::_Push(Value&& value)
{
    // The incoming value counts for the lock decision too: storing a shared container links this
    // array to it even if the array itself was private until now.
    VJSONReadWriteLock lock(_LockingCondition() || SharedContainer(value), fLocker);
    // Both checks come before the stamp and the vector are touched, so a refused value leaves the
    // array as it was.
    if (!_CheckOwner() || !_Assign(value))
        return false;
    // The stamp is handled before the push, which may move the payload out of `value`.
    VJSONValue::CheckAndUpdateJsonStamp(value, fStamp);
    try {
        if (fValues.capacity() == 0)
            fValues.reserve(4);  // spares the first growth steps
        fValues.push_back(std::forward<Value>(value));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // `value` may have been taken over: the stored one is read.
    const VJSONValue& stored = fValues.back();
    if (stored.IsObject() || stored.IsArray())
        _Link(stored);
    return true;
}

bool VJSONArray::SetAt(size_t index, const VJSONValue& value, bool pad)
{
    VJSONReadWriteLock lock(_LockingCondition() || SharedContainer(value), fLocker);
    if (!_CheckOwner() || !_Assign(value))
        return false;
    bool result = true;
    // With two elements and index 5, nulls fill positions 2 to 5 and the value then replaces the
    // last one. If the reserve fails the length is unchanged, so the range check below rejects the
    // index.
    if (pad && index >= fValues.size()) {
        try {
            fValues.reserve(index + 1);
            while (fValues.size() < index + 1)
                fValues.emplace_back(JSON_null);
        } catch (const std::bad_alloc&) {
            result = false;
        }
    }
    if (index >= fValues.size()) {
        _ThrowError(VE_JSON_INDEX_OUT_OF_RANGE);
        return false;
    }
    VJSONValue::CheckAndUpdateJsonStamp(value, fStamp);
    VJSONValue& slot = fValues[index];
    // The old link is dropped while the slot still holds the old value; after the move there would
    // be nothing left to tell the graph.
    _Unlink(slot);
    // The old value's check runs once it has left the vector, so that freeing
    // a loop never touches the vector being edited.
    std::vector<VJSONValue> removed;
    // Only a container in a graph can leave a loop behind; any other old value is simply
    // overwritten.
    if (fGraph != nullptr && (slot.IsObject() || slot.IsArray()))
        removed.push_back(std::move(slot));
    slot = value;
    if (value.IsObject() || value.IsArray())
        _Link(slot);
    // This runs once the new link is counted, so storing the same container again does not look
    // like its removal.
    VJSONGraph::ReleaseRemovedValues(removed);
    return result;
}

bool VJSONArray::Resize(size_t count, JSONType fill)
{
    VJSONReadWriteLock lock(_LockingCondition(), fLocker);
    if (!_CheckOwner())
        return false;
    // The counter goes up for every permitted call, even when the count stays the same.
    if (fStamp != nullptr)
        ++fStamp->fCounter;
    if (count >= fValues.size()) {
        try {
            VJSONValue filler(fill);
            if (filler.IsObject() || filler.IsArray()) {
                // The new elements are links like any other, made one by one
                // so that each link counts once.
                fValues.reserve(count);
                while (fValues.size() < count) {
                    fValues.push_back(filler);
                    _Link(fValues.back());
                }
            } else {
                fValues.resize(count, filler);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    for (size_t i = count; i < fValues.size(); ++i)
        _Unlink(fValues[i]);
    // Shrinking five elements to two moves indices 2 to 4 out, after their links were dropped, and
    // then erases the emptied tail.
    std::vector<VJSONValue> removed(std::make_move_iterator(fValues.begin() + static_cast<std::ptrdiff_t>(count)),
                                    std::make_move_iterator(fValues.end()));
    fValues.erase(fValues.begin() + static_cast<std::ptrdiff_t>(count), fValues.end());
    // A loop left under the removed elements is freed.
    VJSONGraph::ReleaseRemovedValues(removed);
    return true;
}

void VJSONArray::RemoveAt(size_t index, size_t count)
{
    VJSONReadWriteLock lock(_LockingCondition(), fLocker);
    // An index past the end returns before the ownership check, so such a call raises no error
    // even from a task that does not own the array.
    if (index >= fValues.size())
        return;
    if (!_CheckOwner())
        return;
    // The count is limited to what follows `index` before it is added, so a huge count can't
    // overflow: with five elements and index 3, the end is at most 5.
    const size_t end = index + std::min(count, fValues.size() - index);
    for (size_t i = index; i < end; ++i)
        _Unlink(fValues[i]);
    // The removed values leave the vector before their checks run, so that
    // freeing a loop never touches the vector being edited.
    std::vector<VJSONValue> removed(std::make_move_iterator(fValues.begin() + static_cast<std::ptrdiff_t>(index)),
                                    std::make_move_iterator(fValues.begin() + static_cast<std::ptrdiff_t>(end)));
    fValues.erase(fValues.begin() + static_cast<std::ptrdiff_t>(index),
                  fValues.begin() + static_cast<std::ptrdiff_t>(end));
    if (fStamp != nullptr)
        ++fStamp->fCounter;
    VJSONGraph::ReleaseRemovedValues(removed);
}

void VJSONArray::Clear()
{
    VJSONReadWriteLock lock(_LockingCondition(), fLocker);
    if (!_CheckOwner())
        return;
    if (fStamp != nullptr)
        ++fStamp->fCounter;
    for (const VJSONValue& value : fValues)
        _Unlink(value);
    // The swap leaves the array empty in one step. `removed` is declared after the lock, so it is
    // destroyed first and its values go while the lock is still held.
    std::vector<VJSONValue> removed;
    removed.swap(fValues);
    std::reverse(removed.begin(), removed.end());  // last first
    VJSONGraph::ReleaseRemovedValues(removed);
}

void VJSONArray::SwapValues(std::vector<VJSONValue>& values)
{
    VJSONReadWriteLock lock(_LockingCondition(), fLocker);
    if (!_CheckOwner())
        return;
    if (fStamp != nullptr)
        ++fStamp->fCounter;
    for (const VJSONValue& value : fValues)
        _Unlink(value);
    // The old elements are set aside but checked only after the new links exist, so a container
    // found in both lists still counts as linked. They are not handed back to the caller.
    std::vector<VJSONValue> removed;
    removed.swap(fValues);
    std::vector<VJSONValue> taken;
    taken.swap(values);
    fValues.reserve(taken.size());
    for (const VJSONValue& value : taken) {
        fValues.push_back(value);
        if (value.IsObject() || value.IsArray())
            _Link(fValues.back());
    }
    VJSONGraph::ReleaseRemovedValues(removed);
}

bool VJSONArray::Concatenate(const VJSONArray& other)
{
    // Nothing to append is a success before any lock, ownership check or stamp change.
    if (other.GetCount() == 0)
        return true;
    VJSONReadWriteLock lock(_LockingCondition() || other.IsSharedGraph(), fLocker);
    if (!_CheckOwner())
        return false;
    if (fStamp != nullptr)
        ++fStamp->fCounter;
    // Copies first: the other array may be this one.
    std::vector<VJSONValue> added;
    other.GetValues(added);
    try {
        // Room for all the new elements is made in advance, so the pushes below do not reallocate
        // and memory runs out here or not at all for the vector.
        fValues.reserve(fValues.size() + added.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const VJSONValue& value : added) {
        // A refusal part way returns false, but the elements appended before it stay in the array,
        // already linked.
        if (!_Assign(value))
            return false;
        VJSONValue::CheckAndUpdateJsonStamp(value, fStamp);
        fValues.push_back(value);
        if (value.IsObject() || value.IsArray())
            _Link(fValues.back());
    }
    return true;
}

void VJSONArray::Sort(IJSONValueComparator* comparator)
{
    if (comparator == nullptr)
        return;
    if (fLocker != nullptr) {
        VRefPtr<VStorageLocker> locker = GetStorageLocker();
        if (!_CheckOwner())
            return;
    }
    // Positions are sorted instead of the values, so a comparator that throws leaves the elements
    // untouched. For 30, 10, 20 the order becomes {1, 2, 0}, and applying it gives 10, 20, 30.
    std::vector<size_t> order(fValues.size());
    std::iota(order.begin(), order.end(), size_t{0});
    bool sorted = true;
    try {
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return comparator->IsLessThan(fValues[a], fValues[b]); });
    } catch (...) {
        // The comparator is the caller's code and may throw anything, so all exceptions end here
        // as one error.
        _ThrowError(VE_JSON_SORT_FAILED);
        sorted = false;
    }
    if (sorted) {
        VJSONReadWriteLock lock(_LockingCondition(), fLocker);
        // The array holds the same containers before and after, so no link needs to be dropped or
        // made.
        ApplyPermutation(fValues, order);
    }
    if (fStamp != nullptr)
        ++fStamp->fCounter;
}

VError VJSONArray::Clone(VJSONValue& result, VJSONCloner& cloner) const
{
    // In this mode a shared array is not copied: the result refers to this very array.
    if (cloner.GetSharingMode() == 1 && fLocker != nullptr) {
        result.SetArray(const_cast<VJSONArray*>(this));
        return VE_OK;
    }
    VJSONArray* copy = new VJSONArray();
    // The copy gets the cloner's locker while it is still empty, so its elements are added to an
    // array that is already shared.
    if (cloner.GetSharingMode() == 2)
        copy->SetStorageLocker(cloner.GetStorageLockerAndAssignIfNecessary());
    result.SetArray(copy);
    copy->Release();  // `result` holds it
    // The copy is registered before its members are cloned, so an element that leads back to this
    // array can be given the copy instead of starting another one.
    cloner.AddCopy(this, result);
    return cloner.CopyMembers(this, copy);
}

VError VJSONArray::_CloneElements(VJSONCloner& cloner, VJSONArray* copy) const
{
    std::vector<VJSONValue> values;
    // Working from a snapshot means that this array's read lock is not held while the cloner goes
    // through nested containers.
    GetValues(values);  // under this array's read lock
    VJSONReadWriteLock lock(copy->_LockingCondition(), copy->fLocker);
    try {
        copy->fValues.reserve(values.size());
        for (const VJSONValue& value : values) {
            VJSONValue element(value);
            // CloneValue replaces the local element in place, leaving the source alone. On an
            // error the elements already cloned stay in `copy`.
            if (const VError error = cloner.CloneValue(element); error != VE_OK)
                return error;
            copy->fValues.push_back(element);
            if (element.IsObject() || element.IsArray())
                copy->_Link(copy->fValues.back());
        }
    } catch (const std::bad_alloc&) {
        _ThrowError(VE_MEMORY_FULL);
        return VE_MEMORY_FULL;
    }
    return VE_OK;
}

int32 VJSONArray::GetSharedID() const
{
    return VStorageLocker::SharedIDOf(fLocker);
}

VRefPtr<VStorageLocker> VJSONArray::GetStorageLocker() const
{
    return VStorageLocker::RetainFromSlot(fLocker);
}

void VJSONArray::SetStorageLocker(VStorageLocker* locker)
{
    // The lock is also needed when a private array is about to get a locker, since it becomes
    // shared at that moment.
    StGraphLocker lock(_LockingCondition() || locker != nullptr);
    _SetStorageLocker(locker);
}

// Takes no lock itself; SetStorageLocker is the entry that does.
void VJSONArray::_SetStorageLocker(VStorageLocker* locker)
{
    VStorageLocker::ReplaceInSlot(fLocker, locker, fGraph);
}

void VJSONArray::SetJSONStamp(VJSONStamp* stamp)
{
    StGraphLocker lock(_LockingCondition());
    if (stamp == fStamp)
        return;
    // The new stamp is retained and stored before the old one is released, so fStamp never refers
    // to a record that this array no longer holds.
    if (stamp != nullptr)
        stamp->Retain();
    if (VJSONStamp* old = std::exchange(fStamp, stamp))
        old->Release();
}

bool VJSONArray::IsSharedGraph() const noexcept
{
    return fLocker != nullptr || (fGraph != nullptr && fGraph->IsShared());
}

void VJSONArray::MakeGraphShared() noexcept
{
    // An array that belongs to no graph has nothing to mark, and the call leaves no trace for a
    // graph it joins later.
    if (fGraph != nullptr)
        fGraph->MakeShared();
}

VJSONGraph* VJSONArray::DisconnectAll(size_t from)
{
    if (fGraph == nullptr)
        return nullptr;
    // Only the links go; the values themselves stay in the vector.
    for (size_t i = from; i < fValues.size(); ++i)
        _Unlink(fValues[i]);
    return fGraph;
}

void VJSONArray::ClearFromGraph()
{
    for (const VJSONValue& value : fValues)
        _Unlink(value);
    // The list is emptied before any value is destroyed, so if a destruction leads back to this
    // array it finds no elements. Unlike Clear, this checks no owner, leaves the stamp alone and
    // starts no loop check.
    std::vector<VJSONValue> removed;
    removed.swap(fValues);
    // A vector's destructor promises no order of destruction, so the values are popped one at a
    // time.
    while (!removed.empty())
        removed.pop_back();  // last first
}

}  // namespace vemo

/*
 * Implements the JSON object: an ordered property table with an optional hash index, backed by an
 * optional native implementation and a class. A property access asks the implementation first, and
 * falls back to the table and the class when the answer is "not handled". Container values are
 * linked into a VJSONGraph as they enter the table and unlinked as they leave, so that loops can
 * be freed. An object with a storage locker is shared: reads of its table take the locker, and
 * changes also need the current task to be its user. Cloning, deep comparison, moving whole graphs
 * under a locker and the property iterators build on the same table.
 */
#include "toolbox/json/VJSONObject.h"

#include <unordered_set>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/IJSONObject.h"
#include "toolbox/json/JSONClassErrors.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONClass.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONFunctionContext.h"
#include "toolbox/json/VJSONGraph.h"
#include "toolbox/json/VJSONLocks.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONStamp.h"
#include "toolbox/json/VJSONUser.h"
#include "toolbox/json/VJSONWriter.h"
#include "toolbox/json/VStorageLocker.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

// Zero turns the monitoring off; otherwise it is the ID of the task whose objects are counted in
// sTaskCounter.
std::atomic<uint32> VJSONObject::sTaskToMonitor{0};
std::atomic<int32> VJSONObject::sTaskCounter{0};

namespace {

const VString kLockerID("__LockerID");

bool OnMonitoredTask(uint32 monitored)
{
    // Tested first, so that with monitoring off a construction does not ask the task manager
    // anything.
    if (monitored == 0)
        return false;
    VTaskMgr* manager = VTaskMgr::Get();
    return manager != nullptr && static_cast<uint32>(manager->GetCurrentTaskID()) == monitored;
}

// Whether storing `value` needs the graph mutex besides the object's own
// rule: a shared container, or one in a shared graph.
bool SharedContainer(const VJSONValue& value)
{
    // An object is asked twice because its implementation can make it shared without a locker; an
    // array has no implementation to ask.
    if (const VJSONObject* object = value.GetObject())
        return object->IsSharedGraph() || object->IsShared();
    if (const VJSONArray* array = value.GetArray())
        return array->IsSharedGraph();
    return false;
}

bool IsContainer(const VJSONValue& value)
{
    return value.IsObject() || value.IsArray();
}

}  // namespace

VJSONObject::VJSONObject(bool uncounted) : fUncounted(uncounted ? 1 : 0)
{
    _Construct(nullptr, nullptr, nullptr);
}

VJSONObject::VJSONObject(VJSONObject* classObject, IJSONObject* implementation, VStorageLocker* locker,
                         bool uncounted)
    : fUncounted(uncounted ? 1 : 0)
{
    _Construct(classObject, implementation, locker);
}

VJSONObject::VJSONObject(VJSONObject* classObject, IJSONObject* implementation, bool shared)
{
    // The new locker starts with one reference for this constructor, and _Construct adds the
    // object's own; releasing the first leaves the object as the holder.
    VStorageLocker* locker = shared ? new VStorageLocker() : nullptr;
    _Construct(classObject, implementation, locker);
    if (locker != nullptr)
        locker->Release();  // the object holds the only reference
}

// Common end of the constructors. It retains what it is given and expects the fields to be still
// at their defaults.
void VJSONObject::_Construct(VJSONObject* classObject, IJSONObject* implementation, VStorageLocker* locker)
{
    // fCounted records that this object was added to the counter, so the destructor does not
    // subtract one that never was.
    if (fUncounted == 0 && OnMonitoredTask(sTaskToMonitor.load(std::memory_order_relaxed))) {
        fCounted = true;
        ++sTaskCounter;
    }
    if (implementation != nullptr) {
        implementation->Retain();
        fImpl = implementation;
    }
    if (locker != nullptr) {
        locker->Retain();
        fLocker = locker;
    }
    VJSONClass* jsonClass = nullptr;
    // No class object means the root object class. When there is no class store either, fClass
    // stays null, which the other methods test for.
    if (classObject != nullptr)
        jsonClass = VJSONClass::FromClassObject(classObject);
    else if (VJSONClassStore* store = VJSONClassStore::GetProcessClassStore())
        jsonClass = VJSONClass::FromClassObject(store->GetRootObjectClass());
    if (jsonClass != nullptr) {
        jsonClass->UseClassObject();
        fClass = jsonClass;
    }
    // Comes last because the implementation receives the object itself and may use its locker,
    // class or graph while connecting.
    if (fImpl != nullptr)
        fImpl->IJSON_DoConnectDependencies(this);
}

void VJSONObject::DoOnRefCountZero()
{
    // The last release does not delete here: the object may belong to a graph, so its end is left
    // to VJSONGraph.
    VJSONGraph::Destroy(this);
}

VJSONObject::~VJSONObject()
{
    // The implementation disconnects while the object still has its graph, because
    // DisconnectImplementationProperty works through fGraph. Leaving the graph first would take
    // that away.
    if (fImpl != nullptr)
        fImpl->IJSON_DoDisconnectDependencies(this);
    _DropClass();
    VJSONGraph::Leave(this);
    // The field is emptied before the release, so code that runs during the release finds null and
    // not a dying implementation.
    if (IJSONObject* impl = std::exchange(fImpl, nullptr))
        impl->Release();
    if (VStorageLocker* locker = std::exchange(fLocker, nullptr))
        locker->Release();
    if (fStamp != nullptr)
        fStamp->Release();
    if (fCounted && OnMonitoredTask(sTaskToMonitor.load(std::memory_order_relaxed)))
        --sTaskCounter;
}

// Setting the present implementation again does nothing. Otherwise the new one is retained first,
// the old one disconnects while it is still in place, and its reference is dropped last, after the
// new one has connected.
void VJSONObject::_SetImplementation(IJSONObject* implementation)
{
    if (implementation == fImpl)
        return;
    if (implementation != nullptr)
        implementation->Retain();
    if (fImpl != nullptr)
        fImpl->IJSON_DoDisconnectDependencies(this);
    IJSONObject* old = std::exchange(fImpl, implementation);
    if (fImpl != nullptr)
        fImpl->IJSON_DoConnectDependencies(this);
    if (old != nullptr)
        old->Release();
}

// Tells whether a change needs the graph mutex: the object has a locker, or its graph asks for
// locking.
bool VJSONObject::_LockingCondition() const noexcept
{
    return fLocker != nullptr || VJSONGraph::NeedsLock(fGraph);
}

// An unshared object passes. A shared one passes only while the current task uses its locker;
// otherwise the error is thrown and the caller must leave the table alone.
bool VJSONObject::_CheckOwner() const
{
    if (fLocker == nullptr || fLocker->IsUsedByCurrentTask())
        return true;
    _ThrowError(VE_JSON_OBJECT_NOT_OWNED);
    return false;
}

int32 VJSONObject::Retain(const char* tag) const
{
    // Counting goes through the graph, since a member's references matter to the graph as a whole;
    // the last argument says whether the object is shared.
    return VJSONGraph::RetainMember(fGraph, *this, tag, fLocker != nullptr);
}

int32 VJSONObject::Release(const char* tag) const
{
    return VJSONGraph::ReleaseMember(fGraph, *this, tag, fLocker != nullptr);
}

void VJSONObject::_Unlink(const VJSONValue& value) noexcept
{
    VJSONGraph::Unlink(fGraph, value);
}

void VJSONObject::_Link(const VJSONValue& value)
{
    // The address of fGraph is passed, so that connecting a container can put this object into a
    // graph or change the one it is in.
    VJSONGraph::Connect(&fGraph, value, this, nullptr);
}

// Of the own-property methods, the form without an underscore takes the lock and the underscore
// form expects it to be held already.
VJSONValue VJSONObject::GetOwnProperty(const VString& name) const
{
    VJSONReadLock lock(fLocker);
    return _GetOwnProperty(name);
}

VJSONValue VJSONObject::_GetOwnProperty(const VString& name) const
{
    // "__LockerID" is not stored in the table: a shared object answers it with its shared ID, and
    // _StoreOwnProperty refuses to set it. In an unshared object it is an ordinary name.
    if (fLocker != nullptr && name.EqualToStringRaw(kLockerID))
        return VJSONValue(static_cast<double>(GetSharedID()));
    const ptrdiff_t found = _Find(name);
    if (found < 0)
        return VJSONValue(JSON_undefined);
    return VJSONValue(fTable[static_cast<size_t>(found)].fValue);
}

bool VJSONObject::HasOwnProperty(const VString& name) const
{
    VJSONReadLock lock(fLocker);
    return _HasOwnProperty(name);
}

bool VJSONObject::_HasOwnProperty(const VString& name) const
{
    if (fLocker != nullptr && name.EqualToStringRaw(kLockerID))
        return true;
    return _Find(name) >= 0;
}

bool VJSONObject::SetOwnProperty(const VString& name, const VJSONValue& value)
{
    // Undefined is not kept in the table, so storing it means removing the property. This runs
    // before the lock, as RemoveOwnProperty takes its own.
    if (value.IsUndefined()) {
        RemoveOwnProperty(name);
        return true;
    }
    // The value counts too: linking a shared container into an unshared object touches a graph
    // that other tasks may be using.
    VJSONReadWriteLock lock(_LockingCondition() || SharedContainer(value), fLocker);
    return _SetOwnProperty(name, value);
}

bool VJSONObject::_SetOwnProperty(const VString& name, const VJSONValue& value)
{
    return _StoreOwnProperty(name, value);
}

// One path for copied and moved values. Once `value` has been forwarded it may be empty, so later
// steps read the stored value.
template <class Value>
bool VJSONObject::_StoreOwnProperty(const VString& name, Value&& value)
{
    if (fLocker != nullptr) {
        if (name.EqualToStringRaw(kLockerID))
            return false;
        if (!_CheckOwner())
            return false;
        // Assign brings the container under this object's locker or refuses. It runs before the
        // table is touched, so a refusal leaves the old value in place.
        if (IsContainer(value) && !VStorageLocker::Assign(VStorageLocker::Container(this), fLocker, value))
            return false;
        // An object under a root locker takes containers and null but no plain values: storing a
        // number throws and returns false.
        if (fLocker != nullptr && fLocker->IsRoot() && !IsContainer(value) && !value.IsNullOrUndefined()) {
            _ThrowError(VE_JSON_ROOT_ONLY_CONTAINERS);
            return false;
        }
    }
    const ptrdiff_t found = _Find(name);
    if (found < 0) {
        try {
            _Append(name, std::forward<Value>(value));
        } catch (const std::bad_alloc&) {
            // _Append takes its entry back before it throws, so the table is as it was.
            return false;
        }
        // `value` may have been taken over: the stored one is read.
        const VJSONValue& stored = fTable.back().fValue;
        if (IsContainer(stored))
            _Link(stored);
        VJSONValue::CheckAndUpdateJsonStamp(stored, fStamp);
        return true;
    }
    // The old value leaves the table before its check runs, so that freeing
    // a loop never touches the table being edited.
    VJSONValue& slot = fTable[static_cast<size_t>(found)].fValue;
    // Unlinking needs the value still in the slot; after the move below the slot would no longer
    // tell which container to unlink.
    _Unlink(slot);
    std::vector<VJSONValue> removed;
    // Only a container in a graph can be part of a loop, so other old values are simply
    // overwritten by the assignment.
    if (fGraph != nullptr && IsContainer(slot))
        removed.push_back(std::move(slot));
    slot = std::forward<Value>(value);
    if (IsContainer(slot))
        _Link(slot);
    VJSONValue::CheckAndUpdateJsonStamp(slot, fStamp);
    // Done last, when the slot, its link and the stamp are all in their new state.
    VJSONGraph::ReleaseRemovedValues(removed);
    return true;
}

// fName is a bare inline string whose reference is counted by hand: taking a name retains its
// buffer, and each copy of a Property needs a retain of its own.
VJSONObject::Property::Property(const VString& name, const VJSONValue& value) : fValue(value)
{
    name.RetainBuffer(fName);
}

VJSONObject::Property::Property(const VString& name, VJSONValue&& value) : fValue(std::move(value))
{
    name.RetainBuffer(fName);
}

VJSONObject::Property::Property(const Property& other) : fName(other.fName), fValue(other.fValue)
{
    VString::RetainInlineString(fName);
}

VJSONObject::Property::Property(Property&& other) noexcept : fName(other.fName), fValue(std::move(other.fValue))
{
    // The name was copied without a retain, so the source must forget it, or one reference would
    // be released twice.
    other.fName = VInlineString{};
}

VJSONObject::Property& VJSONObject::Property::operator=(const Property& other)
{
    if (this != &other) {
        // The copy is finished before this property is touched, so a copy that throws leaves it
        // unchanged.
        Property copy(other);
        *this = std::move(copy);
    }
    return *this;
}

VJSONObject::Property& VJSONObject::Property::operator=(Property&& other) noexcept
{
    if (this != &other) {
        // The old name's reference is given up before the new one is taken over; the self test
        // above keeps a property from releasing its own name here.
        VString::ReleaseInlineString(fName);
        fName = other.fName;
        other.fName = VInlineString{};
        fValue = std::move(other.fValue);
    }
    return *this;
}

VJSONObject::PropertyTable::PropertyTable(PropertyTable&& other) noexcept
{
    // A heap block is taken over whole, and the source goes back to its empty inline room. Inline
    // entries live inside the source table, so they have to be moved one by one.
    if (!other._IsInline()) {
        fData = std::exchange(other.fData, other._Room());
        fSize = std::exchange(other.fSize, 0);
        fCapacity = std::exchange(other.fCapacity, kInline);
        return;
    }
    for (uint32 i = 0; i < other.fSize; ++i) {
        // Each source entry is destroyed right after its move. Setting the source size to 0
        // afterwards keeps its destructor from destroying them a second time.
        new (fData + i) Property(std::move(other.fData[i]));
        other.fData[i].~Property();
    }
    fSize = std::exchange(other.fSize, 0);
}

VJSONObject::PropertyTable::~PropertyTable()
{
    clear();
    // The inline room is part of the table itself, so only a heap block is handed to operator
    // delete.
    if (!_IsInline())
        ::operator delete(fData);
}

void VJSONObject::PropertyTable::pop_back() noexcept
{
    // The size drops before the destructor runs, so code reached from the destructor does not see
    // the dying entry. The table must not be empty.
    fData[--fSize].~Property();
}

// Keeps the order of the rest. Erasing position 1 of 4 moves 2 to 1 and 3 to 2, then destroys the
// emptied last entry.
void VJSONObject::PropertyTable::erase(size_t position) noexcept
{
    for (size_t i = position + 1; i < fSize; ++i)
        fData[i - 1] = std::move(fData[i]);
    pop_back();
}

void VJSONObject::PropertyTable::clear() noexcept
{
    while (fSize > 0)
        pop_back();
}

namespace {

// Has to give the same hash as the one passed to _Find; otherwise a search would start at another
// slot than the one where the name was filed.
size_t HashOf(const VInlineString& name)
{
    const UniChar* units = name.fString;
    return hasher_VString::Hash(units, name.fLength);
}

}  // namespace

ptrdiff_t VJSONObject::_FindInOrder(const VString& name) const noexcept
{
    const UniChar* units = name.GetCPointer();
    const int32 length = name.GetLength();
    for (size_t i = 0, count = fTable.size(); i < count; ++i) {
        if (fTable[i].HasName(units, length))
            return static_cast<ptrdiff_t>(i);
    }
    return -1;
}

// Looks a name up in the index by open addressing. An index entry is the table position plus one,
// so that 0 can mean a free slot and the end of a search. The index size is a power of two, which
// lets the mask replace a remainder: with 64 slots, hash 130 starts at slot 2. The index is at
// least twice as large as the table, so there is a free slot to stop at.
ptrdiff_t VJSONObject::_Find(const VString& name, size_t hash) const noexcept
{
    // No index means a small table, or a rebuild that ran out of memory; both are searched in
    // order.
    if (fIndex.empty())
        return _FindInOrder(name);
    const size_t mask = fIndex.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint32 entry = fIndex[slot];
        if (entry == 0)
            return -1;
        if (fTable[entry - 1].HasName(name))
            return static_cast<ptrdiff_t>(entry - 1);
    }
}

namespace {

// Tables up to this size are searched in order (comparing hashes first),
// which beats an index on small objects.
constexpr size_t kLinearSearchLimit = 16;

}  // namespace

// Adds at the end without looking for the name, so the caller must have searched first. On
// bad_alloc the new entry is taken back and the exception passed on.
template <class Value>
void VJSONObject::_Append(const VString& name, Value&& value)
{
    fTable.emplace_back(name, std::forward<Value>(value));
    if (fTable.size() <= kLinearSearchLimit)
        return;
    try {
        // The 17th property builds an index of 64 slots. It serves up to 32 properties, and the
        // 33rd, needing 66, makes it grow to 128.
        if (fIndex.size() < fTable.size() * 2)
            _RebuildIndex();
        else
            _IndexPosition(fTable.size() - 1);
    } catch (const std::bad_alloc&) {
        fTable.pop_back();
        throw;
    }
}

// Needs an index with a free slot and a position not yet filed. On a collision it takes the next
// free slot, wrapping at the end, which is the same path _Find follows.
void VJSONObject::_IndexPosition(size_t position) noexcept
{
    const size_t mask = fIndex.size() - 1;
    size_t slot = HashOf(fTable[position].fName) & mask;
    while (fIndex[slot] != 0)
        slot = (slot + 1) & mask;
    fIndex[slot] = static_cast<uint32>(position + 1);
}

void VJSONObject::_RebuildIndex()
{
    if (fTable.size() <= kLinearSearchLimit) {
        // Swapping with an empty vector gives the memory back, which clear() need not do.
        std::vector<uint32>().swap(fIndex);
        return;
    }
    size_t size = 16;
    while (size < fTable.size() * 2)
        size *= 2;
    // The new index is allocated before the old one is replaced, so a failed allocation leaves the
    // old index whole for _Append to go on with.
    std::vector<uint32> index(size, 0);
    fIndex.swap(index);
    for (size_t i = 0; i < fTable.size(); ++i)
        _IndexPosition(i);
}

void VJSONObject::RemoveOwnProperty(const VString& name)
{
    VJSONReadWriteLock lock(_LockingCondition(), fLocker);
    _RemoveOwnProperty(name);
}

void VJSONObject::_RemoveOwnProperty(const VString& name)
{
    if (!_CheckOwner())
        return;
    // Counts the removal before the search, so the counter also moves when the name is not there.
    if (fStamp != nullptr)
        ++fStamp->fCounter;
    const ptrdiff_t found = _Find(name);
    if (found >= 0)
        _RemoveInternalProperty(static_cast<size_t>(found));
}

void VJSONObject::_RemoveInternalProperty(size_t position)
{
    // The later properties move up one place: their insertion indexes drop
    // by one.
    _Unlink(fTable[position].fValue);
    // Keeps the value alive until the table and index agree again, because freeing it may set off
    // the freeing of a whole loop.
    std::vector<VJSONValue> removed;
    removed.push_back(std::move(fTable[position].fValue));
    fTable.erase(position);
    try {
        // The index stores positions, and those after the removed one have shifted, so it is built
        // again as a whole.
        _RebuildIndex();
    } catch (const std::bad_alloc&) {
        std::vector<uint32>().swap(fIndex);  // searched in order meanwhile
    }
    VJSONGraph::ReleaseRemovedValues(removed);
}

// Empties the table only; the implementation's properties are left to Clear.
void VJSONObject::ClearInternalProperties()
{
    VJSONReadWriteLock lock(_LockingCondition(), fLocker);
    if (!_CheckOwner())
        return;
    std::vector<VJSONValue> removed;
    for (Property& property : fTable) {
        _Unlink(property.fValue);
        // Containers are set aside to outlive the table; plain values end with clear().
        if (IsContainer(property.fValue))
            removed.push_back(std::move(property.fValue));
    }
    fTable.clear();
    std::vector<uint32>().swap(fIndex);
    if (fStamp != nullptr)
        ++fStamp->fCounter;
    // A loop left under a removed value is freed.
    VJSONGraph::ReleaseRemovedValues(removed);
}

VJSONObject::Table VJSONObject::GetInternalProperties() const
{
    VJSONReadLock lock(fLocker);
    // A copy made under the lock, so the caller can walk it after the lock is gone.
    return Table(fTable.begin(), fTable.end());
}

bool VJSONObject::IsEmpty() const
{
    VJSONReadLock lock(fLocker);
    if (!fTable.empty())
        return false;
    if (fImpl != nullptr && !fImpl->IJSON_IsEmpty(this))
        return false;
    // Getters of the class count as content, so an object with an empty table is not empty when
    // its class has some.
    return fClass == nullptr || !fClass->HasGetters();
}

// The order is implementation, own table, class function, class getter. GetOwnProperty releases
// its lock on return, so a getter does not run under a lock taken here.
VJSONValue VJSONObject::GetProperty(const VString& name, VDBLanguageContext* context) const
{
    VJSONValue result;
    // Any status but "not handled" ends the search, a failure included; the result is then
    // whatever the implementation left in it.
    if (fImpl != nullptr && fImpl->IJSON_GetProperty(this, name, result, context) != eJSONStatusNotHandled)
        return result;
    result = GetOwnProperty(name);
    if (result.IsUndefined() && fClass != nullptr) {
        if (VJSONObject* function = fClass->FindFunction(name)) {
            result.SetObject(function);
        } else if (fClass->HasGetters()) {
            // The getter runs with this object as its this and without parameters.
            if (VJSONObject* getter = fClass->FindGetter(name))
                getter->CallAsFunction(const_cast<VJSONObject*>(this), nullptr, nullptr, result, nullptr, context);
        }
    }
    return result;
}

bool VJSONObject::SetProperty(const VString& name, const VJSONValue& value, VDBLanguageContext* context)
{
    return _SetProperty(name, value, context);
}

bool VJSONObject::SetProperty(const VString& name, VJSONValue&& value, VDBLanguageContext* context)
{
    return _SetProperty(name, std::move(value), context);
}

template <class Value>
bool VJSONObject::_SetProperty(const VString& name, Value&& value, VDBLanguageContext* context)
{
    if (value.IsUndefined()) {
        RemoveProperty(name);
        return true;
    }
    if (fImpl != nullptr) {
        // The value is passed on without being moved, since it is still needed if the
        // implementation does not handle the name.
        const EJSONStatus status = fImpl->IJSON_SetProperty(this, name, value, context);
        if (status != eJSONStatusNotHandled)
            return status == eJSONStatusDone;
    }
    if (fClass != nullptr) {
        if (VJSONObject* setter = fClass->FindSetter(name)) {
            // The setter gets a copy for the same reason: when it answers "not handled", the
            // original is stored in the table below.
            std::vector<VJSONValue> parameters{value};
            VJSONValue scratch;
            const EJSONStatus status = setter->CallAsFunction(this, nullptr, &parameters, scratch, nullptr, context);
            if (status != eJSONStatusNotHandled)
                return status == eJSONStatusDone;
        }
    }
    // Taken only now, so the implementation and the setter above run without this lock.
    VJSONReadWriteLock lock(_LockingCondition() || SharedContainer(value), fLocker);
    return _StoreOwnProperty(name, std::forward<Value>(value));
}

void VJSONObject::RemoveProperty(const VString& name)
{
    if (fImpl != nullptr && fImpl->IJSON_RemoveProperty(this, name) != eJSONStatusNotHandled)
        return;
    RemoveOwnProperty(name);
}

bool VJSONObject::HasProperty(const VString& name, VDBLanguageContext* context) const
{
    bool ownTest = true;
    if (fImpl != nullptr) {
        VJSONValue scratch;
        const EJSONStatus status = fImpl->IJSON_GetProperty(this, name, scratch, context);
        if (status == eJSONStatusDone && !scratch.IsUndefined())
            return true;
        // When the implementation handled the name but gave no value, the object's own table is
        // skipped and the search goes on with the prototype.
        ownTest = status == eJSONStatusNotHandled;
    }
    if (ownTest && HasOwnProperty(name))
        return true;
    if (VJSONObject* prototype = _GetPrototype())
        return prototype->HasProperty(name, nullptr);
    return false;
}

bool VJSONObject::ClearProperty(const VString& name, VDBLanguageContext* context)
{
    VJSONValue value = GetProperty(name, context);
    if (value.IsUndefined())
        return true;
    // Works on the returned value and stores it back through SetProperty, so an implementation or
    // a setter gets to see the change.
    value.Clear();
    return SetProperty(name, value, context);
}

void VJSONObject::Clear()
{
    if (fImpl != nullptr)
        fImpl->IJSON_Clear(this);
    ClearInternalProperties();
}

// Stores in order and stops at the first failure without undoing anything: if the second of three
// fails, the first stays and the third is not tried.
bool VJSONObject::SetProperties(const std::vector<std::pair<VString, VJSONValue>>& pairs, VDBLanguageContext* context)
{
    if (pairs.empty())
        return true;
    bool result = true;
    if (fImpl != nullptr && fImpl->IJSON_BeginChangeProperties() == eJSONStatusFailed)
        result = false;
    for (size_t i = 0; result && i < pairs.size(); ++i)
        result = SetProperty(pairs[i].first, pairs[i].second, context);
    // Called even after a failed begin or store, so that the implementation can end the change it
    // was told about.
    if (fImpl != nullptr && fImpl->IJSON_EndChangeProperties() == eJSONStatusFailed)
        result = false;
    return result;
}

VJSONValue VJSONObject::GetPropertyByIndex(size_t index, EJSONStatus* status) const
{
    VJSONValue result;
    EJSONStatus answer = eJSONStatusNotHandled;
    if (fImpl != nullptr)
        answer = fImpl->IJSON_GetPropertyByIndex(this, index, result);
    if (status != nullptr)
        *status = answer;
    return result;
}

uint64 VJSONObject::GetCountPropertiesByIndex(EJSONStatus* status) const
{
    VJSONReadLock lock(fLocker);
    uint64 count = 0;
    EJSONStatus answer = eJSONStatusNotHandled;
    if (fImpl != nullptr)
        answer = fImpl->IJSON_GetCountPropertiesByIndex(this, count);
    if (status != nullptr)
        *status = answer;
    // A count written by an implementation that then answers "not handled" is not passed on.
    return answer == eJSONStatusNotHandled ? 0 : count;
}

uint32 VJSONObject::GetPropertyStamp(const VString& name) const
{
    uint32 stamp = 0;
    if (fImpl != nullptr && fImpl->IJSON_GetPropertyStamp(name, stamp) != eJSONStatusNotHandled)
        return stamp;
    {
        VJSONReadLock lock(fLocker);
        const ptrdiff_t found = _Find(name);
        stamp = found >= 0 ? static_cast<uint32>(fTable[static_cast<size_t>(found)].fValue.GetStamp()) : 0;
    }
    // A getter's value is computed and has no stamp in the table, so the object's own counter
    // stands for it. The stamp record is made the first time it is needed; SetJSONStamp retains
    // it, hence the release here.
    if (fClass != nullptr && fClass->FindGetter(name) != nullptr) {
        if (fStamp == nullptr) {
            auto* record = new VJSONStamp();
            const_cast<VJSONObject*>(this)->SetJSONStamp(record);
            record->Release();
        }
        stamp = static_cast<uint32>(fStamp->fCounter);
    }
    return stamp;
}

void VJSONObject::TouchPropertyStamp(const VString& name)
{
    VJSONReadLock lock(fLocker);
    if (fImpl != nullptr && fImpl->IJSON_TouchPropertyStamp(name) != eJSONStatusNotHandled)
        return;
    // Both the object's counter and the stored value's stamp move, so that a watcher of either one
    // notices.
    if (fStamp != nullptr)
        ++fStamp->fCounter;
    const ptrdiff_t found = _Find(name);
    if (found >= 0)
        fTable[static_cast<size_t>(found)].fValue.TouchStamp();
}

void VJSONObject::SetJSONStamp(VJSONStamp* record)
{
    {
        StGraphLocker lock(_LockingCondition());
        if (record != fStamp) {
            // The new record is retained before the old one is released, and the same record again
            // changes no reference.
            if (record != nullptr)
                record->Retain();
            if (VJSONStamp* old = std::exchange(fStamp, record))
                old->Release();
        }
    }
    // The implementation is told after the graph lock is released, and also when the record stayed
    // the same.
    if (fImpl != nullptr)
        fImpl->IJSON_SetJSONStamp(record);
}

void VJSONObject::GetClassName(VString& out) const
{
    out.Clear();
    if (fImpl != nullptr && fImpl->IJSON_GetClassName(this, out) != eJSONStatusNotHandled && !out.IsEmpty() &&
        !out.IsNull())
        return;
    // Cleared again, as the implementation may have written something before answering "not
    // handled". After that comes the class name, then a fixed text.
    out.Clear();
    if (fClass != nullptr)
        out.FromString(fClass->GetName());
    if (out.IsEmpty() || out.IsNull())
        out.FromCString(fLocker != nullptr ? "Shared Object" : "Object");
}

bool VJSONObject::IsGenericObject() const noexcept
{
    // Having no class counts as generic, just like a class of depth 0.
    return fClass == nullptr || fClass->GetDepth() == 0;
}

bool VJSONObject::IsShared() const
{
    if (fLocker != nullptr)
        return true;
    bool flag = false;
    return fImpl != nullptr && fImpl->IJSON_IsSharable(this, flag);
}

void VJSONObject::GetString(VString& out) const
{
    out.FromString(VJSONValue::sObjectString);
}

void VJSONObject::GetDescription(VString& out, bool truncate, VDBLanguageContext* context) const
{
    if (fImpl != nullptr && fImpl->IJSON_GetDescription(this, out) != eJSONStatusNotHandled)
        return;
    VJSONReadLock lock(fLocker);
    VJSONWriter writer(context, 0x1 | (truncate ? 0x4000u : 0u));
    writer.StringifyObject(this, out);
}

VJSONObject* VJSONObject::GetClassObject() const noexcept
{
    return fClass != nullptr ? fClass->GetClassObject() : nullptr;
}

VJSONObject* VJSONObject::_GetPrototype() const noexcept
{
    return fClass != nullptr ? fClass->GetPrototype() : nullptr;
}

void VJSONObject::_SetClass(VJSONClass* newClass)
{
    // Null is ignored, so the class cannot be taken away here; _DropClass does that.
    if (newClass == nullptr || newClass == fClass)
        return;
    // The new class is taken into use before the old one is given up.
    newClass->UseClassObject();
    if (VJSONClass* old = std::exchange(fClass, newClass))
        old->UnuseClassObject();
}

void VJSONObject::_DropClass()
{
    if (VJSONClass* old = std::exchange(fClass, nullptr))
        old->UnuseClassObject();
}

bool VJSONObject::IsInstanceOf(const VJSONClass* candidate) const noexcept
{
    // Starts with the object's own class, so an object is an instance of that class as well as of
    // its superclasses. A null candidate gives false.
    for (const VJSONClass* current = fClass; current != nullptr; current = current->GetSuperclass()) {
        if (current == candidate)
            return true;
    }
    return false;
}

bool VJSONObject::IsInstanceOf(const VJSONObject* classObject) const
{
    const VJSONClass* candidate = VJSONClass::FromClassObject(classObject);
    if (candidate == nullptr) {
        _ThrowError(VE_JSON_NOT_A_CLASS);
        return false;
    }
    return IsInstanceOf(candidate);
}

EJSONStatus VJSONObject::CallAsFunction(VJSONObject* thisObject, VJSONArray* thisArray,
                                        std::vector<VJSONValue>* parameters, VJSONValue& result, void* baseContext,
                                        VDBLanguageContext* context)
{
    if (fImpl == nullptr)
        return eJSONStatusNotHandled;
    VJSONFunctionContext call(thisObject, thisArray, parameters, baseContext, context);
    const EJSONStatus status = fImpl->IJSON_CallAsFunction(this, &call);
    // The result is taken over whatever the status, so callers must check the status before they
    // rely on it.
    call.GetResult(result);
    return status;
}

// For containers that the implementation holds outside the table. They need links as table values
// do, or the graph would not know of them; each connect is to be matched by
// DisconnectImplementationProperty when the value goes.
void VJSONObject::ConnectImplementationProperty(const VJSONValue& value)
{
    StGraphLocker lock(_LockingCondition());
    if (IsContainer(value))
        VJSONGraph::Connect(&fGraph, value, this, nullptr);
}

void VJSONObject::DisconnectImplementationProperty(const VJSONValue& value)
{
    if (fGraph == nullptr)
        return;
    StGraphLocker lock(_LockingCondition());
    VJSONGraph::Disconnect(fGraph, value);
}

bool VJSONObject::DeepEqualTo(const VJSONObject* other, const VCompareOptions& options) const
{
    if (other == nullptr)
        return false;
    VJSONValue::DeepEqualVisited visited;
    return VJSONValue::_DeepEqualTo(VJSONValue(const_cast<VJSONObject*>(this)),
                                    VJSONValue(const_cast<VJSONObject*>(other)), options, visited);
}

// One step of the walk that DeepEqualTo starts. The step is given `visited` to recognise pairs
// already met, and hands `pending` on to the comparison of the members.
bool VJSONObject::_DeepEqualStep(const VJSONObject* other, const VCompareOptions& options,
                                 VJSONValue::DeepEqualVisited& visited, VJSONValue::DeepEqualPending& pending) const
{
    if (other == this)
        return true;
    if (other == nullptr)
        return false;
    VJSONReadLock lock(fLocker);
    VJSONReadLock otherLock(other->fLocker);
    if (fImpl != nullptr) {
        bool equal = false;
        const EJSONStatus status = fImpl->IJSON_DeepEqualTo(this, other, equal);
        // Falls through to the tables only when the implementation answers "not handled" and has
        // not set equal.
        if (status != eJSONStatusNotHandled || equal)
            return equal;
    }
    // With equal counts and names that occur once per table, finding each name of this table in
    // the other proves that the sets match. Order plays no part: a, b equals b, a.
    if (other->fTable.size() != fTable.size())
        return false;
    // A pair met again: compared, or being compared.
    if (!visited.emplace(this, other).second)
        return true;
    for (const Property& property : fTable) {
        const ptrdiff_t found = other->_Find(property.GetName());
        if (found < 0)
            return false;
        if (!VJSONValue::_DeepEqualMember(property.fValue, other->fTable[static_cast<size_t>(found)].fValue, options,
                                          pending))
            return false;
    }
    return true;
}

VError VJSONObject::MergeWith(const VJSONObject* source, bool onlyMissing)
{
    if (source == nullptr || source == this)
        return VE_OK;
    // Options 3 leave out names supplied by the implementation (0x1) and by the class's getters
    // (0x2).
    for (VJSONPropertyConstOrderedIterator it(source, 3); it.IsValid(); ++it) {
        // Looks only at this object's own table, so a name known just to the implementation or the
        // class counts as missing.
        if (onlyMissing && HasOwnProperty(it.GetName()))
            continue;
        SetProperty(it.GetName(), it.GetValue());
    }
    return VE_OK;
}

VError VJSONObject::Clone(VJSONValue& value, VJSONCloner& cloner) const
{
    // In sharing mode 1 a shared object is not copied: the value refers to the same object.
    if (cloner.GetSharingMode() == 1 && IsShared()) {
        value.SetObject(const_cast<VJSONObject*>(this));
        return VE_OK;
    }
    VJSONObject* clone = nullptr;
    if (fImpl != nullptr) {
        IJSONObject* implementation = nullptr;
        bool shared = false;
        VError error = VE_OK;
        const EJSONStatus status = fImpl->IJSON_CloneImpl(this, cloner, implementation, shared, error);
        // An implementation has two ways to clone: supply a new implementation for an object made
        // here, or produce the whole value itself through IJSON_Clone. If it handles neither, a
        // plain object of the same class is made.
        if (status == eJSONStatusNotHandled) {
            if (fImpl->IJSON_Clone(this, cloner, value, error) != eJSONStatusNotHandled) {
                if (implementation != nullptr)
                    implementation->Release();
                return error;
            }
        } else if (status == eJSONStatusDone) {
            clone = new VJSONObject(GetClassObject(), implementation, shared);
        }
        if (implementation != nullptr)
            implementation->Release();  // the clone holds its own
    }
    if (clone == nullptr)
        clone = new VJSONObject(GetClassObject(), nullptr, nullptr, false);
    clone->fConstructionLevel = fConstructionLevel;
    // In mode 2 the clone goes under the cloner's locker before its members are copied.
    if (cloner.GetSharingMode() == 2)
        clone->SetStorageLocker(cloner.GetStorageLockerAndAssignIfNecessary());
    value.SetObject(clone);
    clone->Release();  // `value` holds it
    // Registered before the members are copied, so that a member leading back to this object can
    // find the copy and a loop does not clone without end.
    cloner.AddCopy(this, value);
    return cloner.CopyMembers(this, clone);
}

VError VJSONObject::CloneProperties(VJSONCloner& cloner, VJSONObject* target) const
{
    if (target == nullptr)
        return VE_OK;
    target->ClearInternalProperties();
    for (VJSONPropertyConstOrderedIterator it(this, 3); it.IsValid(); ++it) {
        // The iterator returns a value of its own, so replacing it with its clone leaves the
        // source property alone. An error stops here and keeps what was already stored in the
        // target.
        VJSONValue value = it.GetValue();
        if (const VError error = cloner.CloneValue(value); error != VE_OK)
            return error;
        target->SetOwnProperty(it.GetName(), value);
    }
    return VE_OK;
}

// ---------------------------------------------------------------------------
// Sharing

int32 VJSONObject::GetSharedID() const
{
    return VStorageLocker::SharedIDOf(fLocker);
}

VRefPtr<VStorageLocker> VJSONObject::GetStorageLocker() const
{
    return VStorageLocker::RetainFromSlot(fLocker);
}

void VJSONObject::SetStorageLocker(VStorageLocker* locker)
{
    // A non-null locker also calls for the mutex, because the object is about to become shared.
    StGraphLocker lock(_LockingCondition() || locker != nullptr);
    _SetStorageLocker(locker);
}

void VJSONObject::_SetStorageLocker(VStorageLocker* locker)
{
    VStorageLocker::ReplaceInSlot(fLocker, locker, fGraph);
}

namespace {

// The deep walks of sharing keep a visited set, so that a loop of unshared
// containers ends them.
using Visited = std::unordered_set<const void*>;

// Declared ahead because objects and arrays call back into it for their members.
bool CanMakeShared(const VJSONValue& value, VStorageLocker* locker, Visited& visited);

bool CanMakeSharedObject(const VJSONObject* object, VStorageLocker* locker, Visited& visited)
{
    // An object that already has a locker is decided here without a look at its members: the
    // locker must be the same one or still provisional.
    if (VStorageLocker* own = object->_GetStorageLocker())
        return own == locker || own->IsProvisional();
    // With an implementation its answer settles the matter, and the table is not walked.
    if (IJSONObject* implementation = object->GetImplementation()) {
        bool flag = false;
        return implementation->IJSON_IsSharable(object, flag);
    }
    // Met before means its first visit decides, so the loop adds no objection of its own.
    if (!visited.insert(object).second)
        return true;
    for (VJSONPropertyConstOrderedIterator it(object, 3); it.IsValid(); ++it) {
        if (!CanMakeShared(it.GetValue(), locker, visited))
            return false;
    }
    return true;
}

bool CanMakeSharedArray(const VJSONArray* array, VStorageLocker* locker, Visited& visited)
{
    if (VStorageLocker* own = array->_GetStorageLocker())
        return own == locker || own->IsProvisional();
    if (!visited.insert(array).second)
        return true;
    std::vector<VJSONValue> values;
    array->GetValues(values);
    for (const VJSONValue& value : values) {
        if (!CanMakeShared(value, locker, visited))
            return false;
    }
    return true;
}

bool CanMakeShared(const VJSONValue& value, VStorageLocker* locker, Visited& visited)
{
    if (const VJSONObject* object = value.GetObject())
        return CanMakeSharedObject(object, locker, visited);
    if (const VJSONArray* array = value.GetArray())
        return CanMakeSharedArray(array, locker, visited);
    return true;
}

// Sets the locker on a container and on everything below it without asking whether that is
// allowed; MakeSharedUnder asks CanMakeShared first.
void SetLockerDeep(const VJSONValue& value, VStorageLocker* locker, Visited& visited)
{
    if (VJSONObject* object = value.GetObject()) {
        if (!visited.insert(object).second)
            return;
        // The values are collected before the locker is set, because a walk over a shared object
        // goes by name and takes the read lock for each value.
        std::vector<VJSONValue> values;
        for (VJSONPropertyConstOrderedIterator it(object, 3); it.IsValid(); ++it)
            values.push_back(it.GetValue());
        object->_SetStorageLocker(locker);
        for (const VJSONValue& element : values)
            SetLockerDeep(element, locker, visited);
    } else if (VJSONArray* array = value.GetArray()) {
        if (!visited.insert(array).second)
            return;
        array->_SetStorageLocker(locker);
        std::vector<VJSONValue> values;
        array->GetValues(values);
        for (const VJSONValue& element : values)
            SetLockerDeep(element, locker, visited);
    }
}

}  // namespace

bool VJSONObject::_CanMakeShared(VStorageLocker* locker) const
{
    Visited visited;
    return CanMakeSharedObject(this, locker, visited);
}

bool VJSONObject::_SetStorageLockerDeep(VStorageLocker* locker)
{
    Visited visited;
    SetLockerDeep(VJSONValue(this), locker, visited);
    return true;
}

// The array's versions stand here because they use the same two walks, which pass through objects
// and arrays alike.
bool VJSONArray::_CanMakeShared(VStorageLocker* locker) const
{
    Visited visited;
    return CanMakeSharedArray(this, locker, visited);
}

bool VJSONArray::_SetStorageLockerDeep(VStorageLocker* locker)
{
    Visited visited;
    SetLockerDeep(VJSONValue(this), locker, visited);
    return true;
}

namespace {

// A container stored into a shared object or array joins its locker when the
// whole graph under it can; the locker is adopted either way.
void MakeSharedUnder(VStorageLocker* locker, VJSONValue& value)
{
    if (locker == nullptr || !IsContainer(value))
        return;
    // Held over both the test and the change, so that no other holder of the mutex can alter the
    // graph in between.
    StGraphLocker lock(true);
    Visited visited;
    if (CanMakeShared(value, locker, visited)) {
        // A fresh set is needed: the first already contains these containers, and the second walk
        // would stop at once.
        Visited set;
        SetLockerDeep(value, locker, set);
    }
    locker->Adopt();
}

}  // namespace

void VJSONObject::MakeValueSharedIfNecessary(VJSONValue& value)
{
    MakeSharedUnder(fLocker, value);
}

void VJSONArray::MakeValueSharedIfNecessary(VJSONValue& value)
{
    MakeSharedUnder(fLocker, value);
}

bool VJSONObject::IsSharedGraph() const noexcept
{
    return fLocker != nullptr || (fGraph != nullptr && fGraph->IsShared());
}

void VJSONObject::MakeGraphShared() noexcept
{
    if (fGraph != nullptr)
        fGraph->MakeShared();
}

// Takes this object's links out of the graph but leaves the values in the table. Null means there
// was no graph and nothing to do.
VJSONGraph* VJSONObject::DisconnectAll()
{
    if (fGraph == nullptr)
        return nullptr;
    for (const Property& property : fTable)
        _Unlink(property.fValue);
    return fGraph;
}

void VJSONObject::ClearFromGraph()
{
    for (const Property& property : fTable)
        _Unlink(property.fValue);
    // The table moves into a local that is destroyed on return, so while the values are released
    // the object already has an empty table and no index.
    const PropertyTable removed(std::move(fTable));
    std::vector<uint32>().swap(fIndex);
}

// ---------------------------------------------------------------------------
// Iterators

void VJSONPropertyWalk::_Start(const VJSONObject* object, uint32 options)
{
    fObject = object;
    EJSONStatus status = eJSONStatusNotHandled;
    if ((options & 0x1) == 0 && object->fImpl != nullptr)
        status = object->fImpl->IJSON_GetPropertyNames(fNames);
    // Getter names are added only when the implementation did not supply the names itself.
    const bool withGetters = status == eJSONStatusNotHandled && (options & 0x2) == 0 && object->fClass != nullptr;
    // Most objects have neither locker nor implementation: not shared.
    if ((object->fLocker == nullptr && object->fImpl == nullptr) || !object->IsShared()) {
        // An unshared object is walked in two parts: the collected names first, then the table
        // entries in place.
        if (withGetters)
            object->fClass->GetGetterNames(fNames);
        fEntries = true;
        return;
    }
    // A shared object is read by name, each value under its read lock.
    VJSONReadLock lock(object->fLocker);
    std::vector<VString> names;
    names.reserve(fNames.size() + object->fTable.size());
    for (const VString& name : fNames) {
        // Names also in the table are dropped here and added by the loop below, so none comes
        // twice: implementation names a, b and table names b, c give a, b, c.
        if (object->_Find(name) < 0)
            names.push_back(name);
    }
    for (const VJSONObject::Property& property : object->fTable)
        names.push_back(property.GetName());
    if (withGetters)
        object->fClass->GetGetterNames(names);
    fNames.swap(names);
    fEntries = false;
}

VString VJSONPropertyWalk::GetName() const
{
    if (fNameCursor < fNames.size())
        return fNames[fNameCursor];
    return fObject->fTable[fCursor].GetName();
}

VJSONValue VJSONPropertyWalk::GetValue(VDBLanguageContext* context) const
{
    // A collected name is read through GetProperty, which may run an implementation or a getter; a
    // table entry is copied directly.
    if (fNameCursor < fNames.size())
        return fObject->GetProperty(fNames[fNameCursor], context);
    return VJSONValue(fObject->fTable[fCursor].fValue);
}

VJSONPropertyConstIterator::VJSONPropertyConstIterator(const VJSONObject* object)
{
    _Start(object, 0);
}

// The user is opened before anything is read and kept until the destructor, so that stores into a
// shared object pass the owner check. That is why the table can be walked in place here even when
// the object is shared.
VJSONPropertyIterator::VJSONPropertyIterator(VJSONObject* object) : fUser(new VJSONUser(object, false))
{
    fObject = object;
    EJSONStatus status = eJSONStatusNotHandled;
    if (object->fImpl != nullptr)
        status = object->fImpl->IJSON_GetPropertyNames(fNames);
    if (status == eJSONStatusNotHandled && object->fClass != nullptr)
        object->fClass->GetGetterNames(fNames);
    fEntries = true;
}

VJSONPropertyIterator::~VJSONPropertyIterator()
{
    delete fUser;
}

void VJSONPropertyIterator::SetValue(const VJSONValue& value, VDBLanguageContext* context)
{
    VJSONObject* object = const_cast<VJSONObject*>(fObject);
    if (fNameCursor < fNames.size()) {
        object->SetProperty(fNames[fNameCursor], value, context);
        return;
    }
    // Undefined is ignored for a table entry: storing it would remove the property and move the
    // later ones up under the cursor.
    if (!value.IsUndefined()) {
        const VString name = fObject->fTable[fCursor].GetName();  // the table may change under the store
        object->SetProperty(name, value, context);
    }
}

VJSONPropertyConstOrderedIterator::VJSONPropertyConstOrderedIterator(const VJSONObject* object, uint32 options)
{
    _Start(object, options);
}

}  // namespace vemo

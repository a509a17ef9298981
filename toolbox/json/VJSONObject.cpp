#include "toolbox/json/VJSONObject.h"

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONGraph.h"
#include "toolbox/json/VJSONPropertyIterator.h"
#include "toolbox/json/VJSONStamp.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

std::atomic<uint32> VJSONObject::sTaskToMonitor{0};
std::atomic<int32> VJSONObject::sTaskCounter{0};

namespace {

bool OnMonitoredTask(uint32 monitored)
{
    if (monitored == 0)
        return false;
    VTaskMgr* manager = VTaskMgr::Get();
    return manager != nullptr && static_cast<uint32>(manager->GetCurrentTaskID()) == monitored;
}

bool SharedContainer(const VJSONValue& value)
{
    if (const VJSONObject* object = value.GetObject())
        return object->IsSharedGraph();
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
    if (!uncounted && OnMonitoredTask(sTaskToMonitor.load(std::memory_order_relaxed))) {
        fCounted = true;
        ++sTaskCounter;
    }
}

VJSONObject::~VJSONObject()
{
    VJSONGraph::Leave(this);
    if (fStamp != nullptr)
        fStamp->Release();
    if (fCounted && OnMonitoredTask(sTaskToMonitor.load(std::memory_order_relaxed)))
        --sTaskCounter;
}

bool VJSONObject::_LockingCondition() const noexcept
{
    return VJSONGraph::NeedsLock(fGraph);
}

int32 VJSONObject::Retain(const char* tag) const
{
    return VJSONGraph::RetainMember(fGraph, *this, tag);
}

int32 VJSONObject::Release(const char* tag) const
{
    return VJSONGraph::ReleaseMember(fGraph, *this, tag);
}

void VJSONObject::_Unlink(const VJSONValue& value) noexcept
{
    VJSONGraph::Unlink(fGraph, value);
}

void VJSONObject::_Link(const VJSONValue& value)
{
    VJSONGraph::Connect(&fGraph, value, this, nullptr);
}

VJSONValue VJSONObject::GetOwnProperty(const VString& name) const
{
    return _GetOwnProperty(name);
}

VJSONValue VJSONObject::_GetOwnProperty(const VString& name) const
{
    const ptrdiff_t found = _Find(name);
    if (found < 0)
        return VJSONValue(JSON_undefined);
    return VJSONValue(fTable[static_cast<size_t>(found)].fValue);
}

bool VJSONObject::HasOwnProperty(const VString& name) const
{
    return _HasOwnProperty(name);
}

bool VJSONObject::_HasOwnProperty(const VString& name) const
{
    return _Find(name) >= 0;
}

bool VJSONObject::SetOwnProperty(const VString& name, const VJSONValue& value)
{
    if (value.IsUndefined()) {
        RemoveOwnProperty(name);
        return true;
    }
    StGraphLocker lock(_LockingCondition() || SharedContainer(value));
    return _SetOwnProperty(name, value);
}

bool VJSONObject::_SetOwnProperty(const VString& name, const VJSONValue& value)
{
    const ptrdiff_t found = _Find(name);
    if (found < 0) {
        try {
            _Append(name, value);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (IsContainer(value))
            _Link(fTable.back().fValue);
        VJSONValue::CheckAndUpdateJsonStamp(value, fStamp);
        return true;
    }
    // The old value leaves the table before its check runs, so that freeing
    // a loop never touches the table being edited.
    VJSONValue& slot = fTable[static_cast<size_t>(found)].fValue;
    _Unlink(slot);
    std::vector<VJSONValue> removed;
    if (fGraph != nullptr && IsContainer(slot))
        removed.push_back(std::move(slot));
    slot = value;
    if (IsContainer(value))
        _Link(slot);
    VJSONValue::CheckAndUpdateJsonStamp(value, fStamp);
    VJSONGraph::ReleaseRemovedValues(removed);
    return true;
}

VJSONObject::Property::Property(const VString& name, const VJSONValue& value) : fValue(value)
{
    name.RetainBuffer(fName);
}

VJSONObject::Property::Property(const Property& other) : fName(other.fName), fValue(other.fValue)
{
    VString::RetainInlineString(fName);
}

VJSONObject::Property::Property(Property&& other) noexcept : fName(other.fName), fValue(std::move(other.fValue))
{
    other.fName = VInlineString{};
}

VJSONObject::Property& VJSONObject::Property::operator=(const Property& other)
{
    if (this != &other) {
        Property copy(other);
        *this = std::move(copy);
    }
    return *this;
}

VJSONObject::Property& VJSONObject::Property::operator=(Property&& other) noexcept
{
    if (this != &other) {
        VString::ReleaseInlineString(fName);
        fName = other.fName;
        other.fName = VInlineString{};
        fValue = std::move(other.fValue);
    }
    return *this;
}

bool VJSONObject::Property::HasName(const VString& name) const noexcept
{
    const int32 length = fName.fLength;
    if (length != name.GetLength())
        return false;
    const UniChar* units = fName.fString;
    return length == 0 ||
           std::char_traits<UniChar>::compare(units, name.GetCPointer(), static_cast<size_t>(length)) == 0;
}

namespace {

size_t HashOf(const VInlineString& name)
{
    const UniChar* units = name.fString;
    return hasher_VString::Hash(units, name.fLength);
}

}  // namespace

ptrdiff_t VJSONObject::_Find(const VString& name, size_t hash) const noexcept
{
    if (fIndex.empty()) {
        for (size_t i = 0; i < fTable.size(); ++i) {
            if (fTable[i].HasName(name))
                return static_cast<ptrdiff_t>(i);
        }
        return -1;
    }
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

void VJSONObject::_Append(const VString& name, const VJSONValue& value)
{
    if (fTable.capacity() == 0)
        fTable.reserve(4);  // spares the first growth steps
    fTable.emplace_back(name, value);
    if (fTable.size() <= kLinearSearchLimit)
        return;
    try {
        if (fIndex.size() < fTable.size() * 2)
            _RebuildIndex();
        else
            _IndexPosition(fTable.size() - 1);
    } catch (const std::bad_alloc&) {
        fTable.pop_back();
        throw;
    }
}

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
        std::vector<uint32>().swap(fIndex);
        return;
    }
    size_t size = 16;
    while (size < fTable.size() * 2)
        size *= 2;
    std::vector<uint32> index(size, 0);
    fIndex.swap(index);
    for (size_t i = 0; i < fTable.size(); ++i)
        _IndexPosition(i);
}

void VJSONObject::RemoveOwnProperty(const VString& name)
{
    StGraphLocker lock(_LockingCondition());
    _RemoveOwnProperty(name);
}

void VJSONObject::_RemoveOwnProperty(const VString& name)
{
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
    std::vector<VJSONValue> removed;
    removed.push_back(std::move(fTable[position].fValue));
    fTable.erase(fTable.begin() + static_cast<ptrdiff_t>(position));
    try {
        _RebuildIndex();
    } catch (const std::bad_alloc&) {
        std::vector<uint32>().swap(fIndex);  // searched in order meanwhile
    }
    VJSONGraph::ReleaseRemovedValues(removed);
}

void VJSONObject::ClearInternalProperties()
{
    StGraphLocker lock(_LockingCondition());
    std::vector<VJSONValue> removed;
    for (Property& property : fTable) {
        _Unlink(property.fValue);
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
    return fTable;
}

bool VJSONObject::IsEmpty() const
{
    return fTable.empty();
}

VJSONValue VJSONObject::GetProperty(const VString& name, VDBLanguageContext* /*context*/) const
{
    return _GetOwnProperty(name);
}

bool VJSONObject::SetProperty(const VString& name, const VJSONValue& value, VDBLanguageContext* /*context*/)
{
    if (value.IsUndefined()) {
        RemoveProperty(name);
        return true;
    }
    StGraphLocker lock(_LockingCondition() || SharedContainer(value));
    return _SetOwnProperty(name, value);
}

void VJSONObject::RemoveProperty(const VString& name)
{
    RemoveOwnProperty(name);
}

bool VJSONObject::HasProperty(const VString& name, VDBLanguageContext* /*context*/) const
{
    return HasOwnProperty(name);
}

bool VJSONObject::ClearProperty(const VString& name, VDBLanguageContext* context)
{
    VJSONValue value = GetProperty(name, context);
    if (value.IsUndefined())
        return true;
    value.Clear();
    return SetProperty(name, value, context);
}

void VJSONObject::Clear()
{
    ClearInternalProperties();
}

bool VJSONObject::SetProperties(const std::vector<std::pair<VString, VJSONValue>>& pairs, VDBLanguageContext* context)
{
    for (const auto& [name, value] : pairs) {
        if (!SetProperty(name, value, context))
            return false;
    }
    return true;
}

uint32 VJSONObject::GetPropertyStamp(const VString& name) const
{
    const ptrdiff_t found = _Find(name);
    return found >= 0 ? static_cast<uint32>(fTable[static_cast<size_t>(found)].fValue.GetStamp()) : 0;
}

void VJSONObject::TouchPropertyStamp(const VString& name)
{
    if (fStamp != nullptr)
        ++fStamp->fCounter;
    const ptrdiff_t found = _Find(name);
    if (found >= 0)
        fTable[static_cast<size_t>(found)].fValue.TouchStamp();
}

void VJSONObject::SetJSONStamp(VJSONStamp* record)
{
    StGraphLocker lock(_LockingCondition());
    if (record == fStamp)
        return;
    if (record != nullptr)
        record->Retain();
    if (VJSONStamp* old = std::exchange(fStamp, record))
        old->Release();
}

void VJSONObject::GetClassName(VString& out) const
{
    out.FromCString("Object");
}

void VJSONObject::GetString(VString& out) const
{
    out.FromString(VJSONValue::sObjectString);
}

bool VJSONObject::DeepEqualTo(const VJSONObject* other, const VCompareOptions& options) const
{
    VJSONValue::DeepEqualVisited visited;
    return _DeepEqualTo(other, options, visited);
}

bool VJSONObject::_DeepEqualTo(const VJSONObject* other, const VCompareOptions& options,
                               VJSONValue::DeepEqualVisited& visited) const
{
    if (other == this)
        return true;
    if (other == nullptr || other->fTable.size() != fTable.size())
        return false;
    // A pair met again while it is being compared: equal so far.
    if (!visited.emplace(this, other).second)
        return true;
    for (const Property& property : fTable) {
        const ptrdiff_t found = other->_Find(property.GetName());
        if (found < 0)
            return false;
        if (!VJSONValue::_DeepEqualTo(property.fValue, other->fTable[static_cast<size_t>(found)].fValue, options,
                                      visited))
            return false;
    }
    return true;
}

VError VJSONObject::MergeWith(const VJSONObject* source, bool onlyMissing)
{
    if (source == nullptr || source == this)
        return VE_OK;
    for (VJSONPropertyConstOrderedIterator it(source, 3); it.IsValid(); ++it) {
        if (onlyMissing && HasOwnProperty(it.GetName()))
            continue;
        SetProperty(it.GetName(), it.GetValue());
    }
    return VE_OK;
}

VError VJSONObject::Clone(VJSONValue& value, VJSONCloner& cloner) const
{
    auto* clone = new VJSONObject();
    clone->fConstructionLevel = fConstructionLevel;
    value.SetObject(clone);
    clone->Release();  // `value` holds it
    cloner.AddCopy(this, value);
    return CloneProperties(cloner, clone);
}

VError VJSONObject::CloneProperties(VJSONCloner& cloner, VJSONObject* target) const
{
    if (target == nullptr)
        return VE_OK;
    target->ClearInternalProperties();
    for (VJSONPropertyConstOrderedIterator it(this, 3); it.IsValid(); ++it) {
        VJSONValue value = it.GetValue();
        if (const VError error = cloner.CloneValue(value); error != VE_OK)
            return error;
        target->SetOwnProperty(it.GetName(), value);
    }
    return VE_OK;
}

bool VJSONObject::IsSharedGraph() const noexcept
{
    return fGraph != nullptr && fGraph->IsShared();
}

void VJSONObject::MakeGraphShared() noexcept
{
    if (fGraph != nullptr)
        fGraph->MakeShared();
}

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
    Table removed;
    removed.swap(fTable);
    std::vector<uint32>().swap(fIndex);
}

// ---------------------------------------------------------------------------
// Iterators

VJSONPropertyConstIterator::VJSONPropertyConstIterator(const VJSONObject* object) : fObject(object) {}

VJSONValue VJSONPropertyConstIterator::GetValue(VDBLanguageContext* /*context*/) const
{
    return VJSONValue(fObject->fTable[fCursor].fValue);
}

VJSONPropertyIterator::VJSONPropertyIterator(VJSONObject* object) : fObject(object) {}

VJSONValue VJSONPropertyIterator::GetValue(VDBLanguageContext* /*context*/) const
{
    return VJSONValue(fObject->fTable[fCursor].fValue);
}

void VJSONPropertyIterator::SetValue(const VJSONValue& value, VDBLanguageContext* context)
{
    if (!value.IsUndefined()) {
        const VString name = fObject->fTable[fCursor].GetName();  // the table may change under the store
        fObject->SetProperty(name, value, context);
    }
}

VJSONPropertyConstOrderedIterator::VJSONPropertyConstOrderedIterator(const VJSONObject* object, uint32 /*options*/)
    : fObject(object)
{
}

VJSONValue VJSONPropertyConstOrderedIterator::GetValue(VDBLanguageContext* /*context*/) const
{
    return VJSONValue(fObject->fTable[fCursor].fValue);
}

}  // namespace vemo

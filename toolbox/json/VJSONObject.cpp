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
    if (fGraph != nullptr) {
        StGraphLocker lock(_LockingCondition());
        for (const auto& [name, entry] : fTable)
            _Unlink(entry.first);
        fGraph->fObjects.erase(this);
        std::exchange(fGraph, nullptr)->Release();
    }
    if (fStamp != nullptr)
        fStamp->Release();
    if (fCounted && OnMonitoredTask(sTaskToMonitor.load(std::memory_order_relaxed)))
        --sTaskCounter;
}

bool VJSONObject::_LockingCondition() const noexcept
{
    return fGraph != nullptr && fGraph->IsShared();
}

int32 VJSONObject::Retain(const char* tag) const
{
    if (fGraph == nullptr)
        return IRefCountable::Retain(tag);
    StGraphLocker lock(_LockingCondition());
    if (fGraph != nullptr)
        fGraph->fTotalRefCount.fetch_add(1, std::memory_order_relaxed);
    return IRefCountable::Retain(tag);
}

int32 VJSONObject::Release(const char* tag) const
{
    if (fGraph == nullptr)
        return IRefCountable::Release(tag);
    StGraphLocker lock(_LockingCondition());
    if (fGraph != nullptr && fGraph->HasCycle())
        VJSONGraph::ReleaseGraphDependenciesIfNecessary(fGraph);
    if (fGraph != nullptr)
        fGraph->fTotalRefCount.fetch_sub(1, std::memory_order_relaxed);
    return IRefCountable::Release(tag);
}

void VJSONObject::_Unlink(const VJSONValue& value) noexcept
{
    if (fGraph == nullptr)
        return;
    if (VJSONObject* object = value.GetObject()) {
        --object->fGraphRefCount;
        --fGraph->fInternalRefCount;
    } else if (VJSONArray* array = value.GetArray()) {
        --array->fGraphRefCount;
        --fGraph->fInternalRefCount;
    }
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
    const auto found = fTable.find(name);
    if (found == fTable.end())
        return VJSONValue(JSON_undefined);
    return VJSONValue(found->second.first);
}

bool VJSONObject::HasOwnProperty(const VString& name) const
{
    return _HasOwnProperty(name);
}

bool VJSONObject::_HasOwnProperty(const VString& name) const
{
    return fTable.find(name) != fTable.end();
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
    auto found = fTable.find(name);
    if (found == fTable.end()) {
        try {
            found = fTable.emplace(name, Entry(value, fTable.size())).first;
        } catch (const std::bad_alloc&) {
            return false;
        }
    } else {
        // The old value leaves the table before its check runs, so that
        // freeing a loop never touches the table being edited.
        _Unlink(found->second.first);
        std::vector<VJSONValue> removed;
        if (fGraph != nullptr && IsContainer(found->second.first))
            removed.push_back(std::move(found->second.first));
        found->second.first = value;
        if (IsContainer(value))
            _Link(found->second.first);
        VJSONValue::CheckAndUpdateJsonStamp(value, fStamp);
        VJSONGraph::ReleaseRemovedValues(removed);
        return true;
    }
    if (IsContainer(value))
        _Link(found->second.first);
    VJSONValue::CheckAndUpdateJsonStamp(value, fStamp);
    return true;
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
    const auto found = fTable.find(name);
    if (found != fTable.end())
        _RemoveInternalProperty(found);
}

void VJSONObject::_RemoveInternalProperty(Table::iterator found)
{
    const uint64 index = found->second.second;
    for (auto& [name, entry] : fTable) {
        if (entry.second > index)
            --entry.second;
    }
    _Unlink(found->second.first);
    std::vector<VJSONValue> removed;
    removed.push_back(std::move(found->second.first));
    fTable.erase(found);
    VJSONGraph::ReleaseRemovedValues(removed);
}

void VJSONObject::ClearInternalProperties()
{
    StGraphLocker lock(_LockingCondition());
    std::vector<VJSONValue> removed;
    for (auto& [name, entry] : fTable) {
        _Unlink(entry.first);
        if (IsContainer(entry.first))
            removed.push_back(std::move(entry.first));
    }
    fTable.clear();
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
    const auto found = fTable.find(name);
    return found != fTable.end() ? static_cast<uint32>(found->second.first.GetStamp()) : 0;
}

void VJSONObject::TouchPropertyStamp(const VString& name)
{
    if (fStamp != nullptr)
        ++fStamp->fCounter;
    const auto found = fTable.find(name);
    if (found != fTable.end())
        found->second.first.TouchStamp();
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
    for (const auto& [name, entry] : fTable) {
        const auto found = other->fTable.find(name);
        if (found == other->fTable.end())
            return false;
        if (!VJSONValue::_DeepEqualTo(entry.first, found->second.first, options, visited))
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
    for (const auto& [name, entry] : fTable)
        _Unlink(entry.first);
    return fGraph;
}

void VJSONObject::ClearFromGraph()
{
    for (const auto& [name, entry] : fTable)
        _Unlink(entry.first);
    Table removed;
    removed.swap(fTable);
}

// ---------------------------------------------------------------------------
// Iterators

VJSONPropertyConstIterator::VJSONPropertyConstIterator(const VJSONObject* object)
    : fObject(object), fCurrent(object->fTable.begin()), fEnd(object->fTable.end())
{
}

VJSONValue VJSONPropertyConstIterator::GetValue(VDBLanguageContext* /*context*/) const
{
    return VJSONValue(fCurrent->second.first);
}

VJSONPropertyIterator::VJSONPropertyIterator(VJSONObject* object)
    : fObject(object), fCurrent(object->fTable.begin()), fEnd(object->fTable.end())
{
}

VJSONValue VJSONPropertyIterator::GetValue(VDBLanguageContext* /*context*/) const
{
    return VJSONValue(fCurrent->second.first);
}

void VJSONPropertyIterator::SetValue(const VJSONValue& value, VDBLanguageContext* context)
{
    if (!value.IsUndefined())
        fObject->SetProperty(fCurrent->first, value, context);
}

VJSONPropertyConstOrderedIterator::VJSONPropertyConstOrderedIterator(const VJSONObject* object, uint32 /*options*/)
    : fObject(object), fEntries(object->fTable.size())
{
    // Insertion indexes are exactly 0 to n-1.
    for (const auto& entry : object->fTable)
        fEntries[static_cast<size_t>(entry.second.second)] = &entry;
}

VJSONValue VJSONPropertyConstOrderedIterator::GetValue(VDBLanguageContext* /*context*/) const
{
    return VJSONValue(fEntries[fCursor]->second.first);
}

}  // namespace vemo

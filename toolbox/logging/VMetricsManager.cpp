/*
 * Records finished activities as kind, duration and payload, and turns them into JSON on request.
 * Push filters by the limits Start has set and appends under the lock; Collect copies the list
 * into an array without emptying it, so a second call answers the same metrics again plus newer
 * ones. Only Reset and the destructor drop them.
 */
#include "toolbox/logging/VMetricsManager.h"

#include "toolbox/foundation/VString.h"
#include "toolbox/json/VJSONArray.h"
#include "toolbox/json/VJSONCloner.h"
#include "toolbox/json/VJSONObject.h"

namespace vemo {

namespace {

const VString& KindKey()
{
    static const VString key("activityKind");
    return key;
}
const VString& DurationKey()
{
    static const VString key("activityDuration");
    return key;
}
const VString& DataKey()
{
    static const VString key("activityData");
    return key;
}

}  // namespace

VMetricsManager::~VMetricsManager()
{
    _ReleaseAll();
}

void VMetricsManager::_ReleaseAll()
{
    // Called under the lock or from the destructor; gives back the reference that Push took on
    // each payload.
    for (auto metric = fMetrics.rbegin(); metric != fMetrics.rend(); ++metric) {
        if (metric->fData != nullptr)
            metric->fData->Release();
    }
    fMetrics.clear();
}

void VMetricsManager::Start(uint64 minDuration, uint32 kindMask)
{
    fLock.Lock();
    fMinDuration.store(minDuration, std::memory_order_relaxed);
    fKindMask.store(kindMask, std::memory_order_relaxed);
    fLock.Unlock();
}

void VMetricsManager::Push(EMetricsKind kind, uint64 duration, VJSONObject* data)
{
    if (duration < fMinDuration.load(std::memory_order_relaxed) ||
        (fKindMask.load(std::memory_order_relaxed) & (1u << (static_cast<uint32>(kind) % 32))) == 0)
        return;
    if (data != nullptr)
        data->Retain();
    fLock.Lock();
    fMetrics.push_back(Metric{kind, duration, data});
    fLock.Unlock();
}

void VMetricsManager::Reset()
{
    fLock.Lock();
    fKindMask.store(0, std::memory_order_relaxed);
    _ReleaseAll();
    fLock.Unlock();
}

VRefPtr<VJSONArray> VMetricsManager::Collect()
{
    VRefPtr<VJSONArray> array(new VJSONArray());
    fLock.Lock();
    for (const Metric& metric : fMetrics) {
        auto* object = new VJSONObject();
        // The kind goes out as its mask bit, not its number: kMetricsKindProgress, 2, becomes 4. A
        // duration of 2500 ms becomes 2.5.
        object->SetProperty(KindKey(), VJSONValue(static_cast<double>(1u << (static_cast<uint32>(metric.fKind) % 32))));
        object->SetProperty(DurationKey(), VJSONValue(static_cast<double>(metric.fDuration) / 1000.0));
        if (metric.fData != nullptr) {
            VJSONCloner cloner;
            VJSONValue data(metric.fData);
            // A payload that cannot be cloned is left out; its metric still appears with kind and
            // duration.
            if (cloner.CloneValue(data) == VE_OK)
                object->SetProperty(DataKey(), data);
        }
        array->Push(VJSONValue(object));
        object->Release();
    }
    fLock.Unlock();
    return array;
}

}  // namespace vemo

#pragma once
// The activity metrics of the process: timed events of a kind with a JSON
// payload, kept in push order once Start has admitted their kind, and read
// back as one JSON array. The process object owns the one instance.

#include <atomic>
#include <vector>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {

class VJSONArray;
class VJSONObject;

enum EMetricsKind : int32 {
    kMetricsKindProgress = 2,  // an ended progress session
};

class VMetricsManager : public VObject {
public:
    struct Metric {
        EMetricsKind fKind;
        uint64 fDuration;    // milliseconds
        VJSONObject* fData;  // one reference, or null
    };

    VMetricsManager() = default;
    VMetricsManager(const VMetricsManager&) = delete;
    VMetricsManager& operator=(const VMetricsManager&) = delete;
    ~VMetricsManager() override;

    // Admits the kinds whose bits are set, lasting at least `minDuration` ms.
    void Start(uint64 minDuration, uint32 kindMask);
    // Records the metric when admitted; the data is retained.
    void Push(EMetricsKind kind, uint64 duration, VJSONObject* data);
    // Forgets every metric and admits nothing until the next Start.
    void Reset();
    // "activityKind", "activityDuration" (seconds) and "activityData" of
    // each metric, in push order.
    VRefPtr<VJSONArray> Collect();

    uint32 GetKindMask() const { return fKindMask.load(std::memory_order_relaxed); }

private:
    void _ReleaseAll();

    VCriticalSection fLock;
    std::vector<Metric> fMetrics;
    std::atomic<uint64> fMinDuration{0};
    std::atomic<uint32> fKindMask{0};
};

}  // namespace vemo

#pragma once
// Minor page faults of the process: the fresh pages it touched. A benchmark
// that counts them around each repetition shows whether freed memory was
// kept for reuse or handed back and faulted in anew.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <sys/resource.h>

namespace vemo::bench {

inline std::int64_t MinorPageFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::int64_t>(usage.ru_minflt);
}

// Counts the faults of the timed part of each repetition into the
// benchmark's "faults" counter (the mean per repetition).
class FaultCounter {
public:
    explicit FaultCounter(benchmark::State& state) : fState(state) {}
    ~FaultCounter()
    {
        fState.counters["faults"] =
            benchmark::Counter(static_cast<double>(fFaults), benchmark::Counter::kAvgIterations);
    }
    FaultCounter(const FaultCounter&) = delete;
    FaultCounter& operator=(const FaultCounter&) = delete;

    void Start() { fStart = MinorPageFaults(); }
    void Stop() { fFaults += MinorPageFaults() - fStart; }

private:
    benchmark::State& fState;
    std::int64_t fFaults = 0;
    std::int64_t fStart = 0;
};

}  // namespace vemo::bench

// The toolbox locks beside the standard mutexes, uncontended (1 thread) and
// contended (4 and 8 threads): each iteration takes the lock, bumps a shared
// counter and releases it. Read the results as ratios to the std:: peers.
// Every lock sits in a cache line of its own together with the counter it
// guards, so that no lock gains or loses by where its neighbours are.

#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>
#include <string>

#include "toolbox/foundation/SpinLock.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace {

using vemo::SpinLock;

template <typename Lock>
struct alignas(64) Guarded {
    Lock lock;
    vemo::int64 counter = 0;
};
static_assert(sizeof(Guarded<vemo::VCriticalSection>) == 64 && sizeof(Guarded<std::recursive_mutex>) == 64);

Guarded<std::atomic<vemo::int32>> gWord{};
Guarded<vemo::VCriticalSection> gSection;
Guarded<std::mutex> gMutex;
Guarded<std::recursive_mutex> gRecursiveMutex;

const char* const kModeSettings[] = {
    R"({"mode":"maxSpinsThenLoopYields"})",
    R"({"mode":"loopMaxSpinsAndYields","maxSpins":50})",
    R"({"mode":"alwaysSleep"})",
};

// Runs once before the threads of a run start: every thread needs a task ID of
// its own for the critical section to tell them apart.
void StartTasks(const benchmark::State&)
{
    vemo::VTaskMgr::Init(nullptr);
}

void SelectMode(const benchmark::State& state)
{
    StartTasks(state);
    SpinLock::RestoreDefaults();
    SpinLock::ConfigureFromText(kModeSettings[state.range(0)]);
}

void RestoreMode(const benchmark::State&)
{
    SpinLock::RestoreDefaults();
}

void BM_SpinLock(benchmark::State& state)
{
    for (auto _ : state) {
        SpinLock::Lock(&gWord.lock);
        ++gWord.counter;
        SpinLock::Unlock(&gWord.lock);
    }
    state.SetLabel(state.range(0) == 0   ? "maxSpinsThenLoopYields"
                   : state.range(0) == 1 ? "loopMaxSpinsAndYields"
                                         : "alwaysSleep");
}
BENCHMARK(BM_SpinLock)
    ->Setup(SelectMode)
    ->Teardown(RestoreMode)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Threads(1)
    ->Threads(4)
    ->Threads(8)
    ->UseRealTime();

void BM_VCriticalSection(benchmark::State& state)
{
    for (auto _ : state) {
        gSection.lock.Lock();
        ++gSection.counter;
        gSection.lock.Unlock();
    }
}
BENCHMARK(BM_VCriticalSection)->Setup(StartTasks)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

void BM_StdMutex(benchmark::State& state)
{
    for (auto _ : state) {
        gMutex.lock.lock();
        ++gMutex.counter;
        gMutex.lock.unlock();
    }
}
BENCHMARK(BM_StdMutex)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// The recursive peer of the critical section.
void BM_StdRecursiveMutex(benchmark::State& state)
{
    for (auto _ : state) {
        gRecursiveMutex.lock.lock();
        ++gRecursiveMutex.counter;
        gRecursiveMutex.lock.unlock();
    }
}
BENCHMARK(BM_StdRecursiveMutex)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace

// Small-block churn on the memory manager in heap mode and in system mode,
// against glibc's malloc, jemalloc and mimalloc, with 1, 4 and 8 threads.
// Each thread keeps 1024 live blocks of 8 to 512 bytes; every step frees one
// at random and puts a block of a random size in its place, writing its first
// byte. All threads of the heap-mode runs share one manager, as the process
// manager is shared. After the run the program prints heap mode's time over
// each peer's (ratios of medians; under 1 heap mode is faster). Run from an
// optimised build:
//   build/release/bench/foundation/bench_heaps --benchmark_repetitions=5
//
// jemalloc and mimalloc export malloc and free of their own, so linking them
// would replace the process allocator for every benchmark of the program.
// They are loaded privately instead (dlopen without global symbols), and only
// their own entry points (mallocx/dallocx, mi_malloc/mi_free) are called.
// Debian's jemalloc needs more static TLS than a library loaded late gets by
// default: the program starts itself again with
// GLIBC_TUNABLES=glibc.rtld.optional_static_tls=65536 when that is not set.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/RunRecorder.h"
#include "toolbox/foundation/VCppMemMgr.h"

namespace {

using namespace vemo;

constexpr size_t kLiveBlocks = 1024;
constexpr size_t kSteps = 4096;  // steps of one thread's script, replayed
constexpr size_t kSmallest = 8;
constexpr size_t kLargest = 512;

struct Step {
    uint32_t slot;
    uint32_t size;
};

// The same script for every allocator; each thread its own.
const std::vector<Step>& Script(int thread)
{
    static std::vector<std::vector<Step>> scripts = [] {
        std::vector<std::vector<Step>> all(8);
        for (size_t t = 0; t < all.size(); ++t) {
            std::mt19937 random(static_cast<unsigned>(t * 7919 + 1));
            std::uniform_int_distribution<uint32_t> slot(0, kLiveBlocks - 1);
            std::uniform_int_distribution<uint32_t> size(kSmallest, kLargest);
            for (size_t i = 0; i < kSteps; ++i)
                all[t].push_back({slot(random), size(random)});
        }
        return all;
    }();
    return scripts[static_cast<size_t>(thread) % scripts.size()];
}

// Batch churn: 256 blocks of the script's sizes allocated one after the
// other, their first byte written, then all freed in the same order, as a
// loop that builds and drops temporary strings does.
template <class Allocate, class Release>
void Batch(benchmark::State& state, Allocate allocate, Release release)
{
    constexpr size_t kBatch = 256;
    const std::vector<Step>& script = Script(state.thread_index());
    std::vector<void*> blocks(kBatch);
    size_t at = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kBatch; ++i) {
            auto* block = static_cast<char*>(allocate(script[at].size));
            *block = 1;
            blocks[i] = block;
            at = (at + 1) % kSteps;
        }
        for (void* block : blocks)
            release(block);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBatch));
}

template <class Allocate, class Release>
void Churn(benchmark::State& state, Allocate allocate, Release release)
{
    const std::vector<Step>& script = Script(state.thread_index());
    std::vector<void*> live(kLiveBlocks);
    for (size_t i = 0; i < kLiveBlocks; ++i)
        live[i] = allocate(script[i].size);
    size_t at = 0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            const Step& step = script[at];
            at = (at + 1) % kSteps;
            release(live[step.slot]);
            auto* block = static_cast<char*>(allocate(step.size));
            *block = 1;
            live[step.slot] = block;
        }
    }
    for (void* block : live)
        release(block);
    state.SetItemsProcessed(state.iterations() * 64);
}

constexpr int kRandom = 0;
constexpr int kBatched = 1;

template <int kPattern, class Allocate, class Release>
void Run(benchmark::State& state, Allocate allocate, Release release)
{
    if constexpr (kPattern == kRandom)
        Churn(state, allocate, release);
    else
        Batch(state, allocate, release);
}

VCppMemMgr& HeapModeManager()
{
    static VCppMemMgr* manager = new VCppMemMgr(VCppMemMgr::eAllocatorToolboxHeaps);
    return *manager;
}

VCppMemMgr& SystemModeManager()
{
    static VCppMemMgr* manager = new VCppMemMgr(VCppMemMgr::eAllocatorSystem);
    return *manager;
}

// A privately loaded allocator's pair of entry points.
struct Peer {
    void* (*allocate)(size_t, int) = nullptr;
    void (*release)(void*, int) = nullptr;
    void* (*mallocOnly)(size_t) = nullptr;
    void (*freeOnly)(void*) = nullptr;
    bool loaded = false;
};

Peer LoadPeer(const char* path, const char* allocateName, const char* releaseName, bool withFlags)
{
    Peer peer;
    void* library = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return peer;
    void* allocate = ::dlsym(library, allocateName);
    void* release = ::dlsym(library, releaseName);
    if (allocate == nullptr || release == nullptr)
        return peer;
    if (withFlags) {
        peer.allocate = reinterpret_cast<void* (*)(size_t, int)>(allocate);
        peer.release = reinterpret_cast<void (*)(void*, int)>(release);
    } else {
        peer.mallocOnly = reinterpret_cast<void* (*)(size_t)>(allocate);
        peer.freeOnly = reinterpret_cast<void (*)(void*)>(release);
    }
    peer.loaded = true;
    return peer;
}

const Peer& Jemalloc()
{
    static const Peer peer = LoadPeer(VEMO_JEMALLOC_LIBRARY, "mallocx", "dallocx", true);
    return peer;
}

const Peer& Mimalloc()
{
    static const Peer peer = LoadPeer(VEMO_MIMALLOC_LIBRARY, "mi_malloc", "mi_free", false);
    return peer;
}

template <int kPattern>
void BM_glibc(benchmark::State& state)
{
    Run<kPattern>(
        state, [](size_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}

template <int kPattern>
void BM_SystemMode(benchmark::State& state)
{
    VCppMemMgr& manager = SystemModeManager();
    Run<kPattern>(
        state, [&](size_t size) { return manager.Malloc(size, false, MakeOsType("test")); },
        [&](void* block) { manager.Free(block); });
}

template <int kPattern>
void BM_HeapMode(benchmark::State& state)
{
    VCppMemMgr& manager = HeapModeManager();
    Run<kPattern>(
        state, [&](size_t size) { return manager.Malloc(size, false, MakeOsType("test")); },
        [&](void* block) { manager.Free(block); });
}

template <int kPattern>
void BM_jemalloc(benchmark::State& state)
{
    const Peer& peer = Jemalloc();
    if (!peer.loaded) {
        state.SkipWithError("jemalloc could not be loaded (see GLIBC_TUNABLES above)");
        return;
    }
    Run<kPattern>(
        state, [&](size_t size) { return peer.allocate(size, 0); }, [&](void* block) { peer.release(block, 0); });
}

template <int kPattern>
void BM_mimalloc(benchmark::State& state)
{
    const Peer& peer = Mimalloc();
    if (!peer.loaded) {
        state.SkipWithError("mimalloc could not be loaded");
        return;
    }
    Run<kPattern>(
        state, [&](size_t size) { return peer.mallocOnly(size); }, [&](void* block) { peer.freeOnly(block); });
}

// The runs, by pattern, allocator and thread count.
const char* const kPatterns[] = {"Random", "Batch"};
const int kThreadCounts[] = {1, 4, 8};

std::string RunName(const char* pattern, const char* allocator, int threads)
{
    return std::string("Churn/") + pattern + "/" + allocator + "/t" + std::to_string(threads);
}

void RegisterAll()
{
    using Function = void (*)(benchmark::State&);
    const struct {
        const char* name;
        Function random;
        Function batch;
    } allocators[] = {
        {"glibc", BM_glibc<kRandom>, BM_glibc<kBatched>},
        {"SystemMode", BM_SystemMode<kRandom>, BM_SystemMode<kBatched>},
        {"HeapMode", BM_HeapMode<kRandom>, BM_HeapMode<kBatched>},
        {"jemalloc", BM_jemalloc<kRandom>, BM_jemalloc<kBatched>},
        {"mimalloc", BM_mimalloc<kRandom>, BM_mimalloc<kBatched>},
    };
    // Each thread count under a name of its own, so that the recorder keeps
    // their times apart.
    for (const char* pattern : kPatterns)
        for (const auto& allocator : allocators)
            for (const int threads : kThreadCounts)
                benchmark::RegisterBenchmark(RunName(pattern, allocator.name, threads).c_str(),
                                             std::strcmp(pattern, "Random") == 0 ? allocator.random : allocator.batch)
                    ->Threads(threads)
                    ->UseRealTime();
}

// Debian's jemalloc cannot be loaded late without more static TLS; the
// tunable must be set before the program starts.
void RestartWithStaticTLS(char** argv)
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "optional_static_tls") != nullptr)
        return;
    std::string value = "glibc.rtld.optional_static_tls=65536";
    if (tunables != nullptr && *tunables != '\0')
        value = std::string(tunables) + ":" + value;
    ::setenv("GLIBC_TUNABLES", value.c_str(), 1);
    ::execv("/proc/self/exe", argv);
    // Not restarted: jemalloc's runs are skipped.
}

}  // namespace

int main(int argc, char** argv)
{
    RestartWithStaticTLS(argv);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    vemo::bench::RunRecorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nheap mode's time over each peer's (medians; goal: at most 1.0 against glibc)\n");
    std::printf("%-8s %7s %8s %10s %10s %11s\n", "pattern", "threads", "glibc", "jemalloc", "mimalloc", "SystemMode");
    for (const char* pattern : kPatterns) {
        for (const int threads : kThreadCounts) {
            const double heap = reporter.MedianTime(RunName(pattern, "HeapMode", threads));
            if (heap <= 0)
                continue;
            std::printf("%-8s %7d", pattern, threads);
            const struct {
                const char* name;
                int width;
            } peers[] = {{"glibc", 8}, {"jemalloc", 10}, {"mimalloc", 10}, {"SystemMode", 11}};
            for (const auto& peer : peers) {
                const double ratio = reporter.Ratio(heap, reporter.MedianTime(RunName(pattern, peer.name, threads)));
                if (ratio > 0)
                    std::printf(" %*.2f", peer.width, ratio);
                else
                    std::printf(" %*s", peer.width, "-");
            }
            std::printf("\n");
        }
    }
    benchmark::Shutdown();
    return 0;
}

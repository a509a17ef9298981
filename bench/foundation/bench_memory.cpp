// The memory manager's system mode against plain malloc/free on small blocks.
// Run from an optimised build and read the ratios:
//   build/release/bench/foundation/bench_foundation --benchmark_filter=Small --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VMemory.h"

namespace {

using namespace vemo;

// Number of blocks alive at once. Each pass allocates all of them before it frees the first, so an
// allocator cannot get by with handing the same block back each time.
constexpr size_t kBlocks = 256;

void BM_Small_malloc(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        for (auto& block : blocks)
            block = std::malloc(size);
        // Makes the stored pointers count as used; otherwise the compiler could drop the malloc
        // and free pairs altogether.
        benchmark::DoNotOptimize(blocks.data());
        for (auto* block : blocks)
            std::free(block);
    }
    // One item is an allocation together with its release, 256 of them per pass.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBlocks));
}

void BM_Small_VMemory(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        for (auto& block : blocks)
            block = VMemory::NewPtr(size, MakeOsType("test"));
        benchmark::DoNotOptimize(blocks.data());
        for (auto* block : blocks)
            VMemory::DisposePtr(block);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBlocks));
}

void BM_Small_VCppMemMgr(benchmark::State& state)
{
    // Static, so the threads of a run share one manager and contend for it as callers in one
    // process would. It is built on first use, ahead of the timed loop, and kept for the later
    // runs.
    static VCppMemMgr manager(VCppMemMgr::eAllocatorSystem);
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        for (auto& block : blocks)
            block = manager.Malloc(size, false, MakeOsType("test"));
        benchmark::DoNotOptimize(blocks.data());
        for (auto* block : blocks)
            manager.Free(block);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBlocks));
}

// The three cases take the same sizes and thread counts, so each run has a peer with equal
// arguments to be divided by.
BENCHMARK(BM_Small_malloc)->Arg(16)->Arg(64)->Arg(256)->Threads(1)->Threads(4);
BENCHMARK(BM_Small_VMemory)->Arg(16)->Arg(64)->Arg(256)->Threads(1)->Threads(4);
BENCHMARK(BM_Small_VCppMemMgr)->Arg(16)->Arg(64)->Arg(256)->Threads(1)->Threads(4);

}  // namespace

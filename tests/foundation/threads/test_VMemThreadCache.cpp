// The threads' caches of free small blocks in front of the toolbox heaps:
// blocks freed on another thread than the one that took them, a thread's end,
// purges and statistics while other threads hold cached blocks.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <latch>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/foundation/HeapTestAccess.h"
#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VMemCppImpl.h"
#include "toolbox/foundation/VMemStats.h"

namespace vemo {

struct VCppMemMgrTestAccess {
    static VMemCppImpl& Heap(VCppMemMgr& manager, int32 index) { return *manager.fHeaps[static_cast<size_t>(index)]; }
    static size_t CacheCount(VCppMemMgr& manager)
    {
        std::lock_guard lock(manager.fAllocationLock);
        return manager.fThreadCaches.size();
    }
};

namespace {

using Manager = VCppMemMgrTestAccess;
using HeapAccess = VMemCppImplTestAccess;

constexpr uint64 kMB = 1048576;
const OsType kTag = MakeOsType("tcch");

// The heaps' own count of bytes in use, blocks in caches included.
uint64 RawUsedBytes(VCppMemMgr& manager)
{
    uint64 used = 0;
    for (int32 i = 0; i < manager.GetHeapCount(); ++i)
        used += HeapAccess::UsedBytes(Manager::Heap(manager, i));
    return used;
}

uint64 ReportedUsedBytes(VCppMemMgr& manager)
{
    uint64 total = 0, used = 0;
    manager.GetMemUsageInfo(total, used);
    return used;
}

// Nothing in use, no page left, every heap sound (the statistics first take
// back what the calling thread's cache holds).
void ExpectAllGiveBack(VCppMemMgr& manager, const char* when)
{
    VMemStats stats;
    manager.GetStatistics(stats);
    EXPECT_EQ(stats.fNbUsedSmallBlocks, 0) << when;
    EXPECT_EQ(stats.fNbPages, 0) << when;
    for (int32 i = 0; i < manager.GetHeapCount(); ++i) {
        VMemCppImpl& heap = Manager::Heap(manager, i);
        EXPECT_EQ(HeapAccess::Verify(heap), "") << when << ", heap " << i;
        EXPECT_EQ(HeapAccess::UsedBytes(heap), 0u) << when << ", heap " << i;
    }
}

// Small blocks of several classes, taken and freed again: they stay in the
// calling thread's cache.
void CacheSomeBlocks(VCppMemMgr& manager)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 200; ++i) {
        void* block = manager.Malloc(static_cast<size_t>(24 + i % 100), false, kTag);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x3C, 24);
        blocks.push_back(block);
    }
    for (void* block : blocks)
        manager.Free(block);
}

TEST(VMemThreadCache, AThreadsEndGivesItsCacheBack)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    std::latch cached(1), release(1);
    std::thread worker([&] {
        CacheSomeBlocks(manager);
        cached.count_down();
        release.wait();
    });
    cached.wait();
    EXPECT_EQ(Manager::CacheCount(manager), 1u);
    EXPECT_GT(RawUsedBytes(manager), 0u) << "the freed blocks wait in the worker's cache";

    release.count_down();
    worker.join();
    EXPECT_EQ(Manager::CacheCount(manager), 0u);
    EXPECT_EQ(RawUsedBytes(manager), 0u) << "the worker's end gave its blocks back";
    for (int32 i = 0; i < manager.GetHeapCount(); ++i)
        EXPECT_EQ(HeapAccess::Verify(Manager::Heap(manager, i)), "") << "heap " << i;
}

// A thread-local object that frees its block when its thread ends; made
// before the thread's first cache, it goes after the caches went back.
struct FreedAtThreadEnd {
    VCppMemMgr* manager = nullptr;
    void* blocks[3] = {};
    ~FreedAtThreadEnd()
    {
        for (void* block : blocks)
            if (manager != nullptr)
                manager->Free(block);
        if (manager != nullptr)
            manager->Free(manager->Malloc(40, false, kTag));
    }
};

thread_local FreedAtThreadEnd tFreedAtEnd;

TEST(VMemThreadCache, BlocksFreedAfterTheThreadsCachesWentGoToTheirHeap)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    std::thread worker([&] {
        tFreedAtEnd.manager = &manager;
        CacheSomeBlocks(manager);
        tFreedAtEnd.blocks[0] = manager.Malloc(24, false, kTag);
        tFreedAtEnd.blocks[1] = manager.Malloc(700, false, kTag);
        tFreedAtEnd.blocks[2] = manager.Malloc(20000, false, kTag);
    });
    worker.join();
    EXPECT_EQ(Manager::CacheCount(manager), 0u) << "no cache made after the thread's caches went";
    ExpectAllGiveBack(manager, "after the worker ended");
}

TEST(VMemThreadCache, UsageReportsCachedBlocksAsFree)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    std::latch cached(1), release(1);
    std::thread worker([&] {
        CacheSomeBlocks(manager);
        cached.count_down();
        release.wait();
        // The cache serves again after the report emptied it.
        CacheSomeBlocks(manager);
    });
    cached.wait();
    ASSERT_GT(RawUsedBytes(manager), 0u);
    uint64 total = 0, used = 1;
    manager.GetMemUsageInfo(total, used);
    EXPECT_EQ(used, 0u) << "as if every cached block were in its page: the emptied pages are gone too";
    EXPECT_EQ(total, 64 * kMB);
    release.count_down();
    worker.join();
    ExpectAllGiveBack(manager, "after the worker ended");
}

TEST(VMemThreadCache, BlocksFreedOnAnotherThreadGoBack)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    constexpr int kBlocks = 20000;
    std::mutex mutex;
    std::deque<void*> queue;
    std::atomic<bool> producing{true};
    std::atomic<int> damaged{0};

    // The producer numbers every block; the consumer checks the number, so
    // that a block handed to two owners at once shows.
    std::thread producer([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<size_t> size(8, 2000);
        for (int i = 0; i < kBlocks; ++i) {
            auto* block = static_cast<int*>(manager.Malloc(size(random), false, kTag));
            ASSERT_NE(block, nullptr);
            block[0] = i;
            block[1] = ~i;
            std::lock_guard lock(mutex);
            queue.push_back(block);
        }
        producing = false;
    });
    std::thread consumer([&] {
        int expected = 0;
        for (;;) {
            void* block = nullptr;
            {
                std::lock_guard lock(mutex);
                if (!queue.empty()) {
                    block = queue.front();
                    queue.pop_front();
                }
            }
            if (block == nullptr) {
                if (!producing && expected == kBlocks)
                    return;
                std::this_thread::yield();
                continue;
            }
            const auto* numbers = static_cast<const int*>(block);
            if (numbers[0] != expected || numbers[1] != ~expected)
                ++damaged;
            ++expected;
            manager.Free(block);
        }
    });
    producer.join();
    consumer.join();
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(Manager::CacheCount(manager), 0u);
    ExpectAllGiveBack(manager, "after both threads ended");
}

// The raw bytes in use that the purge handler saw, call by call.
VCppMemMgr* sPurgedManager = nullptr;
std::vector<uint64> sUsedAtPurge;

uint64 NoteUsedAtPurge(int32, uint64, bool)
{
    sUsedAtPurge.push_back(RawUsedBytes(*sPurgedManager));
    return 0;
}

TEST(VMemThreadCache, PurgesEmptyEveryThreadsCacheFirst)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    sPurgedManager = &manager;
    sUsedAtPurge.clear();
    manager.SetPurgeHandlerProc(NoteUsedAtPurge);

    std::latch cached(1), purged(1), cachedAgain(1), release(1);
    std::thread worker([&] {
        CacheSomeBlocks(manager);
        cached.count_down();
        purged.wait();
        // The emptied cache serves again.
        CacheSomeBlocks(manager);
        cachedAgain.count_down();
        release.wait();
    });

    cached.wait();
    ASSERT_GT(RawUsedBytes(manager), 0u);
    manager.PurgeMem(-1);
    ASSERT_EQ(sUsedAtPurge.size(), 1u);
    EXPECT_EQ(sUsedAtPurge[0], 0u) << "the worker's cache was emptied before the handler ran";
    purged.count_down();

    // A request that every heap refuses purges each heap; the worker's cache
    // is empty by then as well.
    cachedAgain.wait();
    ASSERT_GT(RawUsedBytes(manager), 0u);
    manager.SetHeapsOnly(true);
    sUsedAtPurge.clear();
    EXPECT_EQ(manager.Malloc(16 * kMB - 80, false, 0), nullptr);
    ASSERT_EQ(sUsedAtPurge.size(), 4u);
    for (const uint64 used : sUsedAtPurge)
        EXPECT_EQ(used, 0u);

    release.count_down();
    worker.join();
    manager.SetPurgeHandlerProc(nullptr);
    ExpectAllGiveBack(manager, "after the worker ended");
}

TEST(VMemThreadCache, AHeapGetsItsCachedBlocksBackBeforeItIsFoundFull)
{
    // The worker's cached blocks keep pages alive in heap 0's chunk; a block
    // that needs the whole chunk is still served by heap 0, the current heap,
    // once the worker's cache gave them back.
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    manager.SetHeapsOnly(true);
    std::latch cached(1), served(1);
    std::thread worker([&] {
        CacheSomeBlocks(manager);
        cached.count_down();
        served.wait();
        CacheSomeBlocks(manager);
    });
    cached.wait();
    ASSERT_GT(HeapAccess::UsedBytes(Manager::Heap(manager, 0)), 0u);
    void* whole = manager.Malloc(16 * kMB - 88, false, kTag);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(manager.GetAllocationBlockNumber(whole), 0);
    served.count_down();
    worker.join();
    manager.Free(whole);
    ExpectAllGiveBack(manager, "after the worker ended");
}

TEST(VMemThreadCache, StatisticsCountCachedBlocksAsFree)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    const OsType kept = MakeOsType("keep");
    const OsType dropped = MakeOsType("drop");
    constexpr int kKept = 10;
    constexpr uint64 kSlot = 112;  // 100 bytes and the 8-byte header, in steps of 16
    std::latch ready(1), counted(1);
    std::vector<void*> held;
    std::thread worker([&] {
        std::vector<void*> freed;
        for (int i = 0; i < 50; ++i)
            freed.push_back(manager.Malloc(100, false, dropped));
        for (int i = 0; i < kKept; ++i)
            held.push_back(manager.Malloc(100, false, kept));
        for (void* block : freed)
            manager.Free(block);
        ready.count_down();
        counted.wait();
        for (void* block : held)
            manager.Free(block);
    });

    ready.wait();
    // One page of 72 slots serves them all; what it holds besides its slots
    // counts as used while the page is there.
    constexpr uint64 kPageExtra = 8192 - (8168 - 56) / kSlot * kSlot;
    EXPECT_EQ(ReportedUsedBytes(manager), kKept * kSlot + kPageExtra);
    VMemStats stats;
    manager.GetStatistics(stats);
    EXPECT_EQ(stats.fNbUsedSmallBlocks, kKept);
    EXPECT_EQ(stats.fNbSmallBlocks - stats.fNbFreeSmallBlocks, kKept);
    ASSERT_EQ(stats.fSmallBlocksBySize.count(kSlot), 1u);
    EXPECT_EQ(stats.fSmallBlocksBySize[kSlot].fUsed, kKept);
    ASSERT_EQ(stats.fBlocksByTag.count(kept), 1u);
    EXPECT_EQ(stats.fBlocksByTag[kept].fCount, kKept);
    EXPECT_EQ(stats.fBlocksByTag[kept].fSize, kKept * kSlot);
    EXPECT_EQ(stats.fBlocksByTag.count(dropped), 0u) << "freed blocks are no used blocks, cached or not";
    EXPECT_EQ(stats.fNbPages, 1);
    EXPECT_EQ(stats.fUsedMem, kKept * kSlot + kPageExtra);

    counted.count_down();
    worker.join();
    ExpectAllGiveBack(manager, "after the worker freed the rest");
}

TEST(VMemThreadCache, ChurnOnManyThreadsWhileOthersPurgeAndCount)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    constexpr int kThreads = 6;
    constexpr int kSteps = 20000;
    std::mutex poolMutex;
    std::vector<void*> pool;  // blocks any thread may free
    std::atomic<int> running{kThreads};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t + 1));
            std::uniform_int_distribution<size_t> size(1, 3000);
            std::vector<void*> live(256, nullptr);
            for (int step = 0; step < kSteps; ++step) {
                void*& slot = live[random() % live.size()];
                if (slot != nullptr) {
                    if (random() % 4 == 0) {
                        std::lock_guard lock(poolMutex);
                        pool.push_back(slot);
                    } else {
                        manager.Free(slot);
                    }
                }
                const size_t bytes = size(random);
                slot = manager.Malloc(bytes, false, kTag);
                ASSERT_NE(slot, nullptr);
                std::memset(slot, t, bytes < 32 ? bytes : 32);
                if (random() % 8 == 0) {
                    void* other = nullptr;
                    {
                        std::lock_guard lock(poolMutex);
                        if (!pool.empty()) {
                            other = pool.back();
                            pool.pop_back();
                        }
                    }
                    manager.Free(other);
                }
            }
            for (void* block : live)
                manager.Free(block);
            --running;
        });
    }
    // Meanwhile this thread counts and purges.
    int rounds = 0;
    while (running > 0) {
        VMemStats stats;
        manager.GetStatistics(stats);
        uint64 total = 0, used = 0;
        manager.GetMemUsageInfo(total, used);
        EXPECT_LE(used, total);
        if (++rounds % 4 == 0)
            manager.PurgeMem(-1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& thread : threads)
        thread.join();
    for (void* block : pool)
        manager.Free(block);
    EXPECT_GT(rounds, 0);
    ExpectAllGiveBack(manager, "after the churn");
}

TEST(VMemThreadCache, AThreadWithManyManagersGivesBackTheOneItUsedLeast)
{
    // A thread keeps the caches of eight managers; a ninth takes the place
    // of the one it used least, which goes back to its manager.
    std::vector<std::unique_ptr<VCppMemMgr>> managers;
    for (int i = 0; i < 9; ++i)
        managers.push_back(std::make_unique<VCppMemMgr>(VCppMemMgr::eAllocatorToolboxHeaps));
    std::thread worker([&] {
        for (auto& manager : managers)
            CacheSomeBlocks(*manager);
        EXPECT_EQ(Manager::CacheCount(*managers[0]), 0u) << "the least recently used cache went back";
        EXPECT_EQ(RawUsedBytes(*managers[0]), 0u);
        for (size_t i = 1; i < managers.size(); ++i)
            EXPECT_EQ(Manager::CacheCount(*managers[i]), 1u) << i;
        // The first manager serves again through a new cache.
        CacheSomeBlocks(*managers[0]);
        EXPECT_EQ(Manager::CacheCount(*managers[1]), 0u);
    });
    worker.join();
    for (auto& manager : managers) {
        EXPECT_EQ(Manager::CacheCount(*manager), 0u);
        ExpectAllGiveBack(*manager, "after the worker ended");
    }
}

TEST(VMemThreadCache, AManagerMayGoWhileAThreadStillHoldsItsCache)
{
    auto first = std::make_unique<VCppMemMgr>(VCppMemMgr::eAllocatorToolboxHeaps);
    VCppMemMgr second(VCppMemMgr::eAllocatorToolboxHeaps);
    std::latch cached(1), gone(1);
    std::thread worker([&] {
        CacheSomeBlocks(*first);
        cached.count_down();
        gone.wait();
        // The cache of the manager that went is dropped; the other serves.
        CacheSomeBlocks(second);
    });
    cached.wait();
    first.reset();
    gone.count_down();
    worker.join();
    ExpectAllGiveBack(second, "after the worker ended");
}

}  // namespace
}  // namespace vemo

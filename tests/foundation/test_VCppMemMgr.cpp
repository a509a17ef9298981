/*
 * Checks how the memory manager serves, moves, refuses and frees blocks, through the system
 * allocator as well as through its own four heaps. The heap tests lean on sizes measured against a
 * heap's first chunk: one fills it, another fits no chunk, which drives a request through heaps,
 * purge, growth and system allocator in a known order. Purge handlers are plain functions, so what
 * they see goes into namespace-level variables that outlive a single test. The choice of allocator
 * is tested by running a probe program inside a temporary bundle; the last tests cover the
 * process-wide manager and the buffers that draw on a manager.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Bundle.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestBundle.h"
#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VMemStats.h"
#include "toolbox/foundation/VMemory.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {
namespace {

// Typed as uint64 so that the products below have the same width as the sizes the manager reports.
constexpr uint64 kMB = 1048576;

TEST(VCppMemMgr, SystemModeServesBlocks)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorSystem);
    ASSERT_TRUE(manager.IsSystemMode());

    void* block = manager.Malloc(100, false, MakeOsType("test"));
    ASSERT_NE(block, nullptr);
    EXPECT_GE(manager.GetPtrSize(block), 100u);
    std::memset(block, 0x5A, 100);
    manager.Free(block);
    // Null is a valid argument. The helpers heapOf and AllocateDuringPurge pass on whatever Malloc
    // gave them, so they rely on this too.
    manager.Free(nullptr);

    void* tried = manager.TryToMalloc(64, false, 0);
    ASSERT_NE(tried, nullptr);
    manager.Free(tried);

    // The figures of a manager without heaps.
    EXPECT_EQ(manager.GetAllocatedMem(), kMB);
    // The 7 makes the check for 0 meaningful: a call that left the argument alone would fail it.
    uint64 total = 0, used = 7;
    manager.GetMemUsageInfo(total, used);
    EXPECT_EQ(total, kMB);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(manager.CountVirtualAllocations(), 1);
    EXPECT_EQ(manager.GetMaxFree(), 0u);
    EXPECT_EQ(manager.GetUsedMem(), 0u);
    // Without heaps there is nothing to feed, so the request is refused, and the allocated figure
    // read further down is still 1 MB.
    EXPECT_FALSE(manager.AddVirtualAllocation(40 * kMB, nullptr, false));
    EXPECT_EQ(manager.GetAllocationBlockNumber(nullptr), 0);
    // The eight figures expected to be 0 start at 1, so one that the call forgot to write would
    // show up in the sum.
    uint64 o1 = 1, o2 = 1, allocated = 0, o4 = 1, o5 = 1, o6 = 1, o7 = 1, o8 = 1, o9 = 1;
    manager.GetMemStatistics(o1, o2, allocated, o4, o5, o6, o7, o8, o9);
    EXPECT_EQ(allocated, kMB);
    EXPECT_EQ(o1 + o2 + o4 + o5 + o6 + o7 + o8 + o9, 0u);
}

TEST(VCppMemMgr, CallocZeroFillsAndRefusesOverflow)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorSystem);
    auto* block = static_cast<unsigned char*>(manager.Calloc(10, 100, MakeOsType("test")));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(block[i], 0u);
    manager.Free(block);

    // With a 64-bit size_t, 2 * (SIZE_MAX / 2 + 1) is 2^64 and wraps to 0. An unchecked product
    // would ask for an empty block and could come back as a valid pointer.
    EXPECT_EQ(manager.Calloc(2, SIZE_MAX / 2 + 1, 0), nullptr);
    // Here the wrapped product would be 2147483643 bytes, a size an allocator may well serve, so
    // the caller would get a block far smaller than it asked for.
    EXPECT_EQ(manager.Calloc(0x7FFFFFFF, SIZE_MAX / 0x7FFFFFFF + 1, 0), nullptr);
    // The count is signed. Converted to size_t, -1 would become the largest value, so a negative
    // count has to be refused as such.
    EXPECT_EQ(manager.Calloc(-1, 16, 0), nullptr);
}

TEST(VCppMemMgr, ReallocMovesAndKeepsContent)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorSystem);
    // Without an old block, Realloc acts as a plain allocation.
    auto* block = static_cast<char*>(manager.Realloc(nullptr, 16));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "0123456789abcdef", 16);

    // From here on only the new pointer may be used; the old block was given up by the call, and
    // just its address is compared below.
    auto* grown = static_cast<char*>(manager.Realloc(block, 4096));
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, block) << "blocks always move";
    EXPECT_EQ(std::memcmp(grown, "0123456789abcdef", 16), 0);

    // Shrinking keeps only what fits, so four of the sixteen known bytes are compared.
    auto* shrunk = static_cast<char*>(manager.Realloc(grown, 4));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, "0123", 4), 0);

    // This call also ends the block's life, which is why no Free follows.
    EXPECT_EQ(manager.Realloc(shrunk, 0), nullptr) << "size 0 frees";
}

// Heap mode ------------------------------------------------------------------

struct PurgeCall {
    // Index of the heap to purge, or -1 as PurgeMem(-1) passes it on.
    int32 heap;
    // Size of the request that found no room; 0 when the purge came from PurgeMem.
    uint64 size;
    // True for the opening call of a round of purges, so a handler can tell a new round from its
    // continuation.
    bool first;
};

// Guards sPurgeCalls; writers and readers both take it, as a handler runs on whichever thread made
// the request.
std::mutex sPurgeMutex;
std::vector<PurgeCall> sPurgeCalls;

// Records the call and frees nothing, so a request that the heaps refused stays refused and the
// manager has to go on to its next step.
uint64 RecordPurge(int32 heap, uint64 size, bool first)
{
    std::lock_guard lock(sPurgeMutex);
    sPurgeCalls.push_back({heap, size, first});
    return 0;
}

class HeapModeTest : public ::testing::Test {
protected:
    // The list is shared by all tests of the fixture, so it is emptied before each one. One test
    // also calls this itself between two rounds.
    void SetUp() override
    {
        std::lock_guard lock(sPurgeMutex);
        sPurgeCalls.clear();
    }
    // Answers a copy made under the lock, so that a test can go through it while the manager keeps
    // calling the handler.
    static std::vector<PurgeCall> Calls()
    {
        std::lock_guard lock(sPurgeMutex);
        return sPurgeCalls;
    }
};

// The heaps of a new manager share 64 MB: 16 MB each.
constexpr uint64 kFirstShare = 16 * kMB;

// Blocks of this size fill one heap's first chunk exactly.
constexpr size_t kChunkFiller = kFirstShare - 88;
// Within the largest share, but beyond what any chunk of that share can hold.
constexpr size_t kBeyondAnyChunk = kFirstShare - 80;

// The constructor alone must give each heap its share: 4 allocations of 16 MB make 64 MB before
// the first request arrives.
TEST_F(HeapModeTest, NewHeapsAreFedAtOnce)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    ASSERT_FALSE(manager.IsSystemMode());
    EXPECT_EQ(manager.GetHeapCount(), 4);
    EXPECT_FALSE(manager.IsHeapsOnly());
    EXPECT_EQ(manager.CountVirtualAllocations(), 4);
    EXPECT_EQ(manager.GetLargestHeapShare(), kFirstShare);
    EXPECT_EQ(manager.GetAllocatedMem(), 4 * kFirstShare);
    EXPECT_EQ(manager.GetVirtualTotal(), 4 * kFirstShare);
    void* block = manager.Malloc(1, false, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(manager.GetAllocationBlockNumber(block), 0);
    manager.Free(block);
}

TEST_F(HeapModeTest, AboveTheLargestShareThereIsNoPassAndNoPurge)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    manager.SetPurgeHandlerProc(RecordPurge);
    manager.SetHeapsOnly(true);
    // One byte more than the largest share, 16777217, can fit no heap, so the manager must refuse
    // without troubling the purge handler.
    EXPECT_EQ(manager.Malloc(kFirstShare + 1, false, 0), nullptr);
    EXPECT_TRUE(Calls().empty()) << "no pass and no purge above the largest share";

    // Serving beyond the heaps, the system allocator takes it at once.
    manager.SetHeapsOnly(false);
    void* block = manager.Malloc(kFirstShare + 1, false, 0);
    ASSERT_NE(block, nullptr);
    // -1 marks a block that lies in none of the heaps; here it proves that the system allocator
    // served it.
    EXPECT_EQ(manager.GetAllocationBlockNumber(block), -1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(manager.GetAllocatedMem(), 4 * kFirstShare) << "the heaps did not grow";
    manager.Free(block);
}

TEST_F(HeapModeTest, VirtualMemoryIsSharedBetweenTheHeaps)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    const uint64 fed = 4 * kFirstShare;
    // 10485759 is one byte short of 10 MB. The call still answers true, so its result does not
    // tell whether memory was added.
    EXPECT_TRUE(manager.AddVirtualAllocation(10485759, nullptr, false));
    EXPECT_EQ(manager.CountVirtualAllocations(), 4) << "below 10 MB nothing is done";
    EXPECT_EQ(manager.GetAllocatedMem(), fed);

    // 40 MB are split into four shares of 10 MB: four more allocations, and a total of 104 MB.
    EXPECT_TRUE(manager.AddVirtualAllocation(40 * kMB, nullptr, false));
    EXPECT_EQ(manager.CountVirtualAllocations(), 8);
    EXPECT_EQ(manager.GetLargestHeapShare(), kFirstShare) << "a smaller share leaves the largest";
    EXPECT_EQ(manager.GetAllocatedMem(), fed + 40 * kMB);
    EXPECT_EQ(manager.GetVirtualTotal(), fed + 40 * kMB);
    uint64 total = 0, used = 0;
    manager.GetMemUsageInfo(total, used);
    EXPECT_EQ(total, fed + 40 * kMB);
    EXPECT_EQ(used, 0u);

    // A quarter of 128 MB is 32 MB, more than the 16 MB of the first shares, so the limit for
    // requests worth a heap pass rises with it.
    EXPECT_TRUE(manager.AddVirtualAllocation(128 * kMB, nullptr, false));
    EXPECT_EQ(manager.GetLargestHeapShare(), 32 * kMB) << "a larger share raises it";
    EXPECT_EQ(manager.CountVirtualAllocations(), 12);

    VMemStats stats;
    // A leftover value that must not be added to or kept.
    stats.fNbBigBlocks = 5;
    manager.GetStatistics(stats);
    EXPECT_EQ(stats.fNbBigBlocks, 0) << "counters are cleared first";
}

// Runs the same refused request with and without leave to use the system allocator; the round of
// purges has to be identical, and just the ending differs.
TEST_F(HeapModeTest, AFailingRequestPurgesEachHeapOnceInTurn)
{
    for (const bool heapsOnly : {true, false}) {
        // Called by hand because both rounds run within one test, and the second would otherwise
        // also count the four calls of the first.
        SetUp();
        VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
        // Gives each heap a second, smaller share, so there are 8 allocations before the request.
        // Finding 8 afterwards shows that the heaps did not grow.
        ASSERT_TRUE(manager.AddVirtualAllocation(40 * kMB, nullptr, false));
        manager.SetPurgeHandlerProc(RecordPurge);
        manager.SetHeapsOnly(heapsOnly);
        ASSERT_EQ(manager.GetCurrentHeap(), 0);

        // Within the largest share, but refused by every heap.
        void* block = manager.Malloc(kBeyondAnyChunk, false, MakeOsType("test"));
        // The request of 16777136 bytes is below the largest share of 16777216, so it does enter
        // the pass, yet it is 8 bytes larger than the filler that takes up a whole chunk.
        const auto calls = Calls();
        ASSERT_EQ(calls.size(), 4u);
        // One call for each heap, in index order from 0; only the call for heap 0 is marked as the
        // first.
        for (int32 i = 0; i < 4; ++i) {
            EXPECT_EQ(calls[static_cast<size_t>(i)].heap, i);
            EXPECT_EQ(calls[static_cast<size_t>(i)].size, kBeyondAnyChunk);
            EXPECT_EQ(calls[static_cast<size_t>(i)].first, i == 0);
        }
        // After the fourth purge the round is back at the heap where it started.
        EXPECT_EQ(manager.GetCurrentHeap(), 0);
        if (heapsOnly) {
            EXPECT_EQ(block, nullptr);
        } else {
            // After the purges the system allocator serves it; growth would
            // not help, since a fresh share cannot hold it either.
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(manager.GetAllocationBlockNumber(block), -1);
            EXPECT_EQ(manager.CountVirtualAllocations(), 8);
            manager.Free(block);
        }
    }
}

TEST_F(HeapModeTest, PurgeRunsBeforeTheHeapsGrow)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    manager.SetPurgeHandlerProc(RecordPurge);
    // The first filler takes heap 0, and each further one has to move on to a heap that is still
    // empty, so after four of them no heap has room.
    for (int32 i = 0; i < manager.GetHeapCount(); ++i)
        ASSERT_NE(manager.Malloc(kChunkFiller, false, 0), nullptr);
    EXPECT_TRUE(Calls().empty());
    void* block = manager.Malloc(100, false, 0);
    ASSERT_NE(block, nullptr);
    // The handler freed nothing, so all four heaps were purged in vain before new memory was
    // added. A purge that made room would have spared the growth.
    EXPECT_EQ(Calls().size(), 4u);
    EXPECT_EQ(manager.CountVirtualAllocations(), 8) << "then the heaps grew";
    EXPECT_GE(manager.GetAllocationBlockNumber(block), 0);
    manager.Free(block);
}

TEST_F(HeapModeTest, PurgeMemCallsTheHandlerWithoutMovingTheCurrentHeap)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    // The setter answers the handler it replaces, and a new manager has none.
    EXPECT_EQ(manager.SetPurgeHandlerProc(RecordPurge), nullptr);
    manager.PurgeMem(-1);
    manager.PurgeMem(2);
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    // The index reaches the handler unchanged, even when it names no heap.
    EXPECT_EQ(calls[0].heap, -1);
    EXPECT_EQ(calls[0].size, 0u);
    EXPECT_TRUE(calls[0].first);
    EXPECT_EQ(calls[1].heap, 2);
    EXPECT_EQ(manager.GetCurrentHeap(), 0);
    EXPECT_EQ(manager.SetPurgeHandlerProc(nullptr), &RecordPurge);
}

// A purge handler that asks the manager for a small block while the purge
// runs, and notes which heap served it.
VCppMemMgr* sManagerInPurge = nullptr;
// Three kinds of answer: an index from 0 on for a heap, -1 for a block outside the heaps, and -2
// when no block was served.
int32 sHeapServingDuringPurge = -2;

// Calls back into the manager from within its own purge, so the manager must not hold a lock here
// that Malloc or Free would wait for. The block is freed at once, which leaves the heaps as they
// were.
uint64 AllocateDuringPurge(int32, uint64, bool)
{
    void* block = sManagerInPurge->Malloc(16, false, 0);
    sHeapServingDuringPurge = block != nullptr ? sManagerInPurge->GetAllocationBlockNumber(block) : -2;
    sManagerInPurge->Free(block);
    return 0;
}

TEST_F(HeapModeTest, SmallRequestsGoToTheCurrentHeapUnlessPreferredOrPurged)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    // Answers the heap that serves a request and frees the block right away, so that one probe
    // does not take room from the next.
    const auto heapOf = [&](size_t size, int32 preferred) {
        void* block = manager.Malloc(size, false, 0, preferred);
        const int32 heap = block != nullptr ? manager.GetAllocationBlockNumber(block) : -2;
        manager.Free(block);
        return heap;
    };
    EXPECT_EQ(heapOf(16, -1), 0) << "the current heap";
    EXPECT_EQ(heapOf(16, 2), 2) << "a preferred heap comes first";
    EXPECT_EQ(heapOf(16, 7), 0) << "an index that names no heap is no preference";

    // While the current heap is under purge, the pass skips it.
    sManagerInPurge = &manager;
    // Set again so that the 1 expected below can only come from the handler.
    sHeapServingDuringPurge = -2;
    manager.SetPurgeHandlerProc(AllocateDuringPurge);
    manager.PurgeMem(-1);
    // Heap 0 is current and under purge, so the next one in turn serves the request.
    EXPECT_EQ(sHeapServingDuringPurge, 1);
    EXPECT_EQ(heapOf(16, -1), 0) << "after the purge the current heap serves again";
    manager.SetPurgeHandlerProc(nullptr);

    // A current heap that has no room passes the request on and stays current.
    manager.SetHeapsOnly(true);
    // The probes above were all freed, so heap 0 is empty again and the filler fits exactly.
    void* filler = manager.Malloc(kChunkFiller, false, 0);
    ASSERT_NE(filler, nullptr);
    ASSERT_EQ(manager.GetAllocationBlockNumber(filler), 0);
    // Heap 0 is full and heap 1 steps in, but only for this request: once the filler is gone, heap
    // 0 serves again.
    EXPECT_EQ(heapOf(16, -1), 1);
    EXPECT_EQ(manager.GetCurrentHeap(), 0);
    manager.Free(filler);
    EXPECT_EQ(heapOf(16, -1), 0);
}

// The number of handlers running now, the highest such number seen, and the number of calls in
// total. They are atomic because several threads may purge.
std::atomic<int> sPurgesRunning{0};
std::atomic<int> sMostPurgesAtOnce{0};
std::atomic<int> sPurgeCount{0};

uint64 SlowPurge(int32, uint64, bool)
{
    const int running = ++sPurgesRunning;
    int most = sMostPurgesAtOnce.load();
    // Raises the maximum without a lock. A failed exchange loads the present value into most, so
    // the loop ends as soon as another thread has stored a number at least as high.
    while (running > most && !sMostPurgesAtOnce.compare_exchange_weak(most, running)) {
    }
    ++sPurgeCount;
    // Keeps the purge open long enough for other threads to run into it; without the pause an
    // overlap might go unseen.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --sPurgesRunning;
    return 0;
}

TEST_F(HeapModeTest, ThreadsWaitForARunningPurgeInsteadOfStartingAnother)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    ASSERT_TRUE(manager.AddVirtualAllocation(40 * kMB, nullptr, false));
    manager.SetPurgeHandlerProc(SlowPurge);
    // With the system allocator out of reach, each request must end in null, which makes the total
    // predictable.
    manager.SetHeapsOnly(true);
    std::vector<std::thread> threads;
    std::atomic<int> nulls{0};
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i)
                if (manager.Malloc(kBeyondAnyChunk, false, 0) == nullptr)
                    ++nulls;
        });
    for (auto& thread : threads)
        thread.join();
    // Six threads with five requests each.
    EXPECT_EQ(nulls, 30);
    EXPECT_EQ(sMostPurgesAtOnce, 1);
    // One full round is 4 calls. The 30 requests could cause up to 120, but a thread that waited
    // for another's purge need not start its own, so only the lower bound is certain.
    EXPECT_GE(sPurgeCount, 4);
}

TEST(VCppMemMgr, MemoryHogsRegisterAndUnregister)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorSystem);
    VMemoryHog* hog = manager.RegisterMemHog();
    ASSERT_NE(hog, nullptr);
    VMemoryHog stranger(0);
    manager.UnRegisterMemHog(&stranger);  // not listed: left alone
    manager.UnRegisterMemHog(hog);
}

// Allocator choice from a real bundle ---------------------------------------

std::string RunProbe(const std::filesystem::path& executable)
{
    std::string output;
    // The quotes keep the shell from splitting a path that contains spaces.
    const std::string command = "'" + executable.string() + "'";
    // Only the program's standard output is read. If it can't be started, the result is empty and
    // the caller's comparison fails.
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[512];
    // A line longer than 511 characters arrives in several pieces, which are simply joined again.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    ::pclose(pipe);
    return output;
}

// The first line the program writes.
std::string FirstLineOf(const std::filesystem::path& executable)
{
    const std::string output = RunProbe(executable);
    // Without a line feed, find answers npos and the whole output is returned.
    return output.substr(0, output.find('\n'));
}

// Probe.app in the folder, around a copy of the probe, with an Info.plist
// holding the key/value lines; answers the copy's path.
std::filesystem::path ProbeBundle(const test::TempFolder& root, std::string_view infoBody)
{
    return test::MakeBundle(root.Path() / "Probe.app", infoBody, "probe", VEMO_MEMMGR_PROBE);
}

// Each case needs a process of its own: the process manager is made before main, so its allocator
// can't be chosen again here. Only the whole word counts, in any letter case, and only as a string
// under the right key.
TEST(VCppMemMgr, InfoPlistChoosesTheAllocator)
{
    const struct {
        const char* body;
        const char* expected;
    } cases[] = {
        {"<key>MemoryAllocator</key><string>vemo</string>", "heaps"},
        {"<key>MemoryAllocator</key><string>VEMO</string>", "heaps"},
        {"<key>MemoryAllocator</key><string>Vemo</string>", "heaps"},
        {"<key>MemoryAllocator</key><string>stdlib</string>", "system"},
        {"<key>MemoryAllocator</key><string>STDLIB</string>", "system"},
        {"<key>MemoryAllocator</key><string>vemo2</string>", "system"},
        {"<key>MemoryAllocator</key><string></string>", "system"},
        {"<key>MemoryAllocator</key><true/>", "system"},
        {"<key>OtherKey</key><string>vemo</string>", "system"},
        {"", "system"},
    };
    for (const auto& c : cases) {
        test::TempFolder root;
        EXPECT_EQ(FirstLineOf(ProbeBundle(root, c.body)), c.expected) << c.body;
    }
}

TEST(VCppMemMgr, BrokenOrMissingInfoPlistMeansSystemAllocator)
{
    {
        test::TempFolder root;
        const std::filesystem::path probe = ProbeBundle(root, "");
        // The text breaks off inside the value, so the word is there but the list can't be read.
        root.Write("Probe.app/Contents/Info.plist", "<plist><dict><key>MemoryAllocator</key><string>vemo");
        EXPECT_EQ(FirstLineOf(probe), "system");
    }
    {
        test::TempFolder root;
        const std::filesystem::path probe = ProbeBundle(root, "");
        std::filesystem::remove(root.Path() / "Probe.app/Contents/Info.plist");
        EXPECT_EQ(FirstLineOf(probe), "system");
    }
    // Run from where it was built, without a bundle around it. Six characters are compared because
    // more output follows the word.
    EXPECT_EQ(RunProbe(VEMO_MEMMGR_PROBE).substr(0, 6), "system");
}

TEST(VCppMemMgr, ValueDecision)
{
    EXPECT_TRUE(VCppMemMgr::ValueSelectsToolboxHeaps("vEmO"));
    // Null stands for a missing value and has to be accepted.
    EXPECT_FALSE(VCppMemMgr::ValueSelectsToolboxHeaps(nullptr));
    EXPECT_FALSE(VCppMemMgr::ValueSelectsToolboxHeaps("StdLib"));
    // Blanks are not trimmed, so a leading one makes it a different word.
    EXPECT_FALSE(VCppMemMgr::ValueSelectsToolboxHeaps(" vemo"));
}

// The process manager and its block API -------------------------------------

TEST(VMemory, ProcessManagerFollowsTheBundle)
{
    VCppMemMgr* manager = VObject::GetMainMemMgr();
    ASSERT_NE(manager, nullptr);
    const auto value = platform::MainBundleInfoValue("MemoryAllocator");
    // Holds in either mode: heaps are in use exactly when the key is present and its value selects
    // them.
    EXPECT_EQ(!manager->IsSystemMode(), value && VCppMemMgr::ValueSelectsToolboxHeaps(value->c_str()));
    // The heap-mode run of the suite says so, so that a bundle that failed to
    // select the heaps cannot pass unnoticed.
    const char* expected = std::getenv("VEMO_EXPECT_HEAP_MODE");
    if (expected != nullptr && std::strcmp(expected, "1") == 0) {
        EXPECT_FALSE(manager->IsSystemMode()) << "the suite was meant to run in heap mode";
    }
}

TEST(VMemory, ProcessManagerServesBlocks)
{
    ASSERT_NE(VObject::sCppMemMgr, nullptr) << "made before main";
    EXPECT_EQ(VObject::GetMainMemMgr(), VObject::sCppMemMgr);

    auto* block = static_cast<unsigned char*>(VMemory::NewPtrClear(300, MakeOsType("test")));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(block[i], 0u);
    // Marks the last byte of the old size, the first to be lost if the copy into the larger block
    // were too short.
    block[299] = 9;
    // The block may move, so the result has to replace the pointer.
    block = static_cast<unsigned char*>(VMemory::SetPtrSize(block, 5000));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[299], 9);
    EXPECT_GE(VMemory::GetPtrSize(block), 5000u);
    VMemory::DisposePtr(block);
    VMemory::DisposePtr(nullptr);
}

// Memory buffers --------------------------------------------------------------

TEST(VMemoryBuffer, GrowsByHalfRoundedToKilobytes)
{
    // Worked through: 3000 bytes plus half are 4500, rounded up to 5120. For the two large cases
    // half would be 2 MB and 5 MB, but only 1 MB is added.
    const struct {
        uint64 needed;
        uint64 capacity;
    } cases[] = {
        {1, 1024},
        {3000, 5120},
        {4 * kMB, 5 * kMB},
        {10 * kMB, 11 * kMB},
    };
    for (const auto& c : cases) {
        VMemoryBuffer<> buffer;
        ASSERT_TRUE(buffer._EnlargeAmortized(c.needed)) << c.needed;
        EXPECT_EQ(buffer.GetAllocatedSize(), c.capacity) << c.needed;
        // Enlarging reserves room only; the data size changes when data is added.
        EXPECT_EQ(buffer.GetDataSize(), 0u);
    }
}

TEST(VMemoryBuffer, AddDataAppends)
{
    VMemoryBuffer<> buffer;
    std::string expected;
    // The pieces come to 8890 bytes, well beyond the first kilobyte, so the content has to survive
    // several enlargements.
    for (int i = 0; i < 2000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        ASSERT_TRUE(buffer.AddData(piece.data(), piece.size()));
        expected += piece;
    }
    ASSERT_EQ(buffer.GetDataSize(), expected.size());
    EXPECT_EQ(std::string(static_cast<const char*>(buffer.GetDataPtr()), expected.size()), expected);
    EXPECT_GE(buffer.GetAllocatedSize(), buffer.GetDataSize());
}

TEST(VMemoryBuffer, AssignmentCopiesExactly)
{
    VMemoryBuffer<> source;
    ASSERT_TRUE(source.AddData("abcdef", 6));

    VMemoryBuffer<> target;
    target = source;
    EXPECT_EQ(target.GetDataSize(), 6u);
    // A copy takes just the bytes in use, without the rounding that growth applies.
    EXPECT_EQ(target.GetAllocatedSize(), 6u);
    EXPECT_EQ(std::memcmp(target.GetDataPtr(), "abcdef", 6), 0);

    // A capacity equal to the source's size keeps the block.
    const void* kept = target.GetDataPtr();
    VMemoryBuffer<> other;
    ASSERT_TRUE(other.AddData("ABCDEF", 6));
    target = other;
    EXPECT_EQ(target.GetDataPtr(), kept);
    EXPECT_EQ(std::memcmp(target.GetDataPtr(), "ABCDEF", 6), 0);

    // Assigning a buffer to itself must not release the block before it is copied from.
    VMemoryBuffer<>& alias = target;
    target = alias;
    EXPECT_EQ(target.GetDataSize(), 6u);

    VMemoryBuffer<> empty;
    // Copying an empty buffer gives up the target's block as well, rather than merely setting its
    // size to 0.
    target = empty;
    EXPECT_EQ(target.GetDataPtr(), nullptr);
    EXPECT_EQ(target.GetDataSize(), 0u);
    EXPECT_EQ(target.GetAllocatedSize(), 0u);

    VMemoryBuffer<> copy(source);
    EXPECT_EQ(std::memcmp(copy.GetDataPtr(), "abcdef", 6), 0);
}

TEST(VMemoryBuffer, FailedGrowthLeavesTheBufferAsItWas)
{
    // Full heaps that may not serve beyond themselves refuse every block.
    VCppMemMgr refusing(VCppMemMgr::eAllocatorToolboxHeaps);
    refusing.SetHeapsOnly(true);
    // One filler for each heap; the refused single byte afterwards confirms that nothing is left.
    for (int32 i = 0; i < refusing.GetHeapCount(); ++i)
        ASSERT_NE(refusing.Malloc(kChunkFiller, false, 0), nullptr);
    ASSERT_EQ(refusing.Malloc(1, false, 0), nullptr);
    VMemoryBuffer<> buffer(&refusing);
    EXPECT_FALSE(buffer.AddData("x", 1));
    EXPECT_EQ(buffer.GetDataPtr(), nullptr);
    EXPECT_EQ(buffer.GetDataSize(), 0u);

    VMemoryBuffer<> filled;
    ASSERT_TRUE(filled.AddData("abc", 3));
    VMemoryBuffer<> target(&refusing);
    // The target goes on using its own manager. Had it taken over the one of the source, this copy
    // would have succeeded.
    target = filled;
    EXPECT_EQ(target.GetDataPtr(), nullptr) << "a target without a block stays empty";
}

}  // namespace
}  // namespace vemo

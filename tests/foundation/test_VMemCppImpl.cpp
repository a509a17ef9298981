/*
 * Checks the heap allocator from its size arithmetic up to four threads on one memory manager.
 * Requests up to 8191 bytes get a slot in a page, and a page is itself a large block; larger
 * requests get a large block of their own. Large blocks come from a free list or are carved from
 * the unused end of a chunk, and freeing merges neighbours or gives space back to that end. The
 * tests read this state through VMemCppImplTestAccess, whose Verify answers an empty text for a
 * consistent heap. Later tests add automatic growth, a random run against a model, and the
 * hand-over to the system allocator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "tests/foundation/HeapTestAccess.h"
#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VMemCppImpl.h"
#include "toolbox/foundation/VMemImplAllocation.h"
#include "toolbox/foundation/VMemStats.h"
#include "toolbox/foundation/VPageAllocationImpl.h"

namespace vemo {
namespace {

using Access = VMemCppImplTestAccess;
using memheap::LargeBlock;

constexpr size_t kMB = 1048576;
const OsType kTag = MakeOsType("test");

bool IsAligned(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer) % 16 == 0;
}

// Heaps without a manager, each with one chunk; the chunks go back to the
// system at the end of the test.
class HeapTest : public ::testing::Test {
protected:
    // A heap's number is its index in fHeaps, which the ownership test relies on. The returned
    // reference stays good when the vector grows, because the heaps are held by pointer. A chunk
    // size of 0 leaves the heap without memory.
    VMemCppImpl& MakeHeap(size_t chunkSize = 16 * kMB)
    {
        fHeaps.push_back(std::make_unique<VMemCppImpl>(static_cast<int32>(fHeaps.size())));
        VMemCppImpl& heap = *fHeaps.back();
        heap.Init(nullptr);
        if (chunkSize != 0) {
            EXPECT_TRUE(heap.AddAllocation(chunkSize, nullptr, false));
        }
        return heap;
    }
    void TearDown() override
    {
        for (auto& heap : fHeaps)
            Access::ReleaseChunks(*heap);
    }
    // For slots only. The page it returns is the user pointer of a large block, so
    // BlockOf(PageOf(slot)) reaches the block that carries the page.
    static VPageAllocationImpl* PageOf(void* user) { return VPageAllocationImpl::FromUser(user); }
    // Takes the user pointer of a large block or a page. A slot has a different header in front of
    // it and must go through PageOf first.
    static LargeBlock* BlockOf(void* user) { return LargeBlock::FromUser(user); }

    std::vector<std::unique_ptr<VMemCppImpl>> fHeaps;
};

// Comparing with the empty text makes a failure print what Verify found.
#define EXPECT_SOUND(heap) EXPECT_EQ(Access::Verify(heap), "")

// Size classes ---------------------------------------------------------------

TEST(VMemThreadImpl, SizeClassesOfSmallRequests)
{
    // Requests include the 8-byte slot header.
    const struct {
        size_t request;
        int32 sizeClass;
        size_t slotSize;
    } cases[] = {
        {8, 1, 16},        {9, 1, 16},        {16, 1, 16},       {17, 2, 32},       {1024, 64, 1024},
        {1025, 66, 1088},  {1088, 66, 1088},  {1089, 67, 1152},  {4096, 113, 4096}, {4097, 115, 4352},
        {4352, 115, 4352}, {4353, 116, 4608}, {8192, 130, 8192}, {8193, 131, 8448}, {8199, 131, 8448},
    };
    for (const auto& c : cases) {
        size_t slotSize = 0;
        EXPECT_EQ(VMemThreadImpl::GetStepFromSize(c.request, slotSize), c.sizeClass) << c.request;
        EXPECT_EQ(slotSize, c.slotSize) << c.request;
    }
}

TEST(VMemThreadImpl, EveryRequestHasAnAlignedSlotThatHoldsIt)
{
    int32 previousClass = 0;
    for (size_t request = 8; request <= VMemThreadImpl::kLargestRequest; ++request) {
        size_t slotSize = 0;
        const int32 sizeClass = VMemThreadImpl::GetStepFromSize(request, slotSize);
        ASSERT_GE(slotSize, request);
        ASSERT_EQ(slotSize % 16, 0u) << request;
        ASSERT_TRUE(sizeClass > 0 && sizeClass < VMemThreadImpl::kClassCount) << request;
        // These two numbers are skipped where the step changes: 1024 is class 64 and the next size
        // is class 66; 4096 is class 113 and the next is 115.
        ASSERT_TRUE(sizeClass != 65 && sizeClass != 114) << request;
        ASSERT_GE(sizeClass, previousClass);
        // The slot size is the largest request of its class.
        size_t again = 0;
        ASSERT_EQ(VMemThreadImpl::GetStepFromSize(slotSize, again), sizeClass) << request;
        ASSERT_EQ(again, slotSize);
        previousClass = sizeClass;
    }
}

TEST(VMemCppImpl, LargeSizeClasses)
{
    // Requests round up to whole kilobytes, so 1025 needs class 2. Above 1 MB there is a single
    // class, 1025, and a step of 0.
    const struct {
        size_t size;
        int32 sizeClass;
        size_t step;
    } steps[] = {{0, 0, 1024},    {1, 1, 1024},          {1024, 1, 1024},
                 {1025, 2, 1024}, {1048576, 1024, 1024}, {1048577, 1025, 0}};
    for (const auto& c : steps) {
        // Starts at a value that no row expects, so a step left unset would be noticed.
        size_t step = 7;
        EXPECT_EQ(VMemCppImpl::GetStepFromSize(c.size, step), c.sizeClass) << c.size;
        EXPECT_EQ(step, c.step) << c.size;
    }
    // Free blocks are filed by rounding down, while requests round up: 2047 bytes go to list 1,
    // not 2. So up to list 1024 a block found in list n holds at least n kilobytes, enough for a
    // request of class n.
    const struct {
        size_t total;
        int32 list;
    } lists[] = {{1024, 1}, {2047, 1}, {9216, 9}, {1048575, 1023}, {1048576, 1024}, {1048592, 1025}, {5 * kMB, 1025}};
    for (const auto& c : lists)
        EXPECT_EQ(VMemCppImpl::GetExactStepFromSize(c.total), c.list) << c.total;
}

// Small blocks: one row per request size, with its class, slot, page and the
// number of slots of a page.
TEST_F(HeapTest, SmallBlocksComeFromPagesOfTheirClass)
{
    // The page size leaves out the 24 bytes of the large block around it: 8168 is 8192 - 24. In
    // the first row 507 slots of 16 bytes take 8112 of the 8168, and the other 56 hold the page
    // header and any slack.
    const struct {
        size_t size;
        int32 sizeClass;
        size_t slotSize;
        size_t pageSize;
        int32 capacity;
    } cases[] = {
        {0, 1, 16, 8168, 507},         {1, 1, 16, 8168, 507},         {8, 1, 16, 8168, 507},
        {9, 2, 32, 8168, 253},         {240, 16, 256, 16360, 63},     {1016, 64, 1024, 65512, 63},
        {1017, 66, 1088, 65512, 60},   {4088, 113, 4096, 131048, 31}, {4089, 115, 4352, 131048, 30},
        {8191, 131, 8448, 131048, 15},
    };
    for (const auto& c : cases) {
        // A new heap for each row makes the page the first of its class, so the counts and the
        // used bytes below are exact.
        VMemCppImpl& heap = MakeHeap();
        void* block = heap.Malloc(c.size, false, false, kTag);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_TRUE(IsAligned(block)) << c.size;
        // The slot header is not usable space: a request of 9 bytes gets a 32-byte slot and
        // reports 24.
        EXPECT_EQ(heap.GetPtrSize(block), c.slotSize - 8) << c.size;
        VPageAllocationImpl* page = PageOf(block);
        EXPECT_EQ(static_cast<size_t>(page->fSlotSize), c.slotSize) << c.size;
        EXPECT_EQ(page->fPageSize, c.pageSize) << c.size;
        EXPECT_EQ(page->fCapacity, c.capacity) << c.size;
        EXPECT_EQ(page->fUsedCount, 1) << c.size;
        EXPECT_EQ(Access::Small(heap).GetFirstPage(c.sizeClass), page) << c.size;
        // The page is a large block of 8, 16, 64 or 128 KB with the page flag.
        LargeBlock* pageBlock = BlockOf(page);
        EXPECT_EQ(pageBlock->Total(), c.pageSize + 24) << c.size;
        EXPECT_EQ(pageBlock->Flags(), memheap::kPageFlag) << c.size;
        // The page's own space counts only through its slots.
        EXPECT_EQ(Access::UsedBytes(heap), c.pageSize + 24 - static_cast<size_t>(c.capacity) * c.slotSize + c.slotSize)
            << c.size;
        EXPECT_SOUND(heap);
    }
}

// Large blocks: total size and the list the block goes to when freed.
TEST_F(HeapTest, LargeBlocksAreWholeKilobytesUpTo1MBThen16Bytes)
{
    // Above 1 MB blocks are rounded to 16 bytes (not 8), so that every user
    // pointer stays 16-byte aligned.
    const struct {
        // The total is the size plus 24 bytes, rounded up. 9192 + 24 is exactly 9216, so one byte
        // more needs 10240. 1048553 + 24 is one byte above 1 MB and rounds to 1048592, in steps of
        // 16.
        size_t size;
        size_t total;
        int32 list;
    } cases[] = {
        {8192, 9216, 9},          {8193, 9216, 9},          {9192, 9216, 9},
        {9193, 10240, 10},        {1048552, 1048576, 1024}, {1048553, 1048592, 1025},
        {1048568, 1048592, 1025}, {1048569, 1048608, 1025}, {3 * kMB + 7, 3 * kMB + 32, 1025},
    };
    for (const auto& c : cases) {
        VMemCppImpl& heap = MakeHeap();
        void* block = heap.Malloc(c.size, false, false, kTag);
        ASSERT_NE(block, nullptr) << c.size;
        // Keeps the first block away from the carve end. Without it, freeing the block would move
        // the carve offset back and leave nothing in the list checked below.
        void* guard = heap.Malloc(c.size, false, false, kTag);
        ASSERT_NE(guard, nullptr);
        EXPECT_TRUE(IsAligned(block)) << c.size;
        EXPECT_EQ(BlockOf(block)->Total(), c.total) << c.size;
        EXPECT_EQ(heap.GetPtrSize(block), c.total - 24) << c.size;
        EXPECT_EQ(BlockOf(block)->fTail.fTag, kTag);
        EXPECT_EQ(Access::UsedBytes(heap), 2 * c.total) << c.size;
        heap.Free(block);
        EXPECT_EQ(Access::ListHead(heap, c.list), BlockOf(block)) << c.size;
        EXPECT_EQ(Access::UsedBytes(heap), c.total) << c.size;
        // The same request takes the freed block back.
        EXPECT_EQ(heap.Malloc(c.size, false, false, kTag), block) << c.size;
        EXPECT_SOUND(heap);
    }
}

TEST_F(HeapTest, EveryBlockIsSixteenByteAligned)
{
    // The ten large sizes are asked for twice and alone come to more than 16 MB, so the usual
    // chunk would not hold them. In the loop below the second of three requests asks for 7 bytes
    // more, which reaches 8191 at the top, the largest size still served from a slot.
    VMemCppImpl& heap = MakeHeap(64 * kMB);
    std::vector<void*> blocks;
    // Three blocks of every slot size, then large sizes of every remainder.
    for (size_t size = 0; size < 8192; size += 8)
        for (int i = 0; i < 3; ++i)
            blocks.push_back(
                heap.Malloc(size + (i == 1 ? 7 : 0) > 8191 ? 8191 : size + (i == 1 ? 7 : 0), false, false, 0));
    for (size_t size : {size_t{8192}, size_t{8200}, size_t{12345}, size_t{65537}, size_t{1048552}, size_t{1048553},
                        size_t{1048555}, size_t{1048561}, size_t{2 * kMB + 1}, size_t{2 * kMB + 9}})
        for (int i = 0; i < 2; ++i)
            blocks.push_back(heap.Malloc(size, false, false, 0));
    for (void* block : blocks) {
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block)) << block;
    }
    // Reused and split blocks keep the alignment too.
    for (size_t i = 0; i < blocks.size(); i += 2)
        heap.Free(blocks[i]);
    for (size_t size : {size_t{1}, size_t{100}, size_t{5000}, size_t{8192}, size_t{40000}, size_t{1048560}})
        EXPECT_TRUE(IsAligned(heap.Malloc(size, false, false, 0))) << size;
    EXPECT_SOUND(heap);
}

TEST_F(HeapTest, RequestsBeyondTheLargestSizeAnswerNull)
{
    VMemCppImpl& heap = MakeHeap();
    EXPECT_EQ(heap.Malloc(VMemCppImpl::kLargestRequest + 1, false, false, 0), nullptr);
    // Adding the header to SIZE_MAX would wrap around to a small number, so the limit has to apply
    // to the request before anything is added.
    EXPECT_EQ(heap.Malloc(SIZE_MAX, false, false, 0), nullptr);
    // The chunk's own header and the block header both come out of the 16 MB, so a request for the
    // full size cannot fit.
    EXPECT_EQ(heap.Malloc(16 * kMB, false, false, 0), nullptr) << "larger than the chunk";
    EXPECT_EQ(Access::UsedBytes(heap), 0u);
}

TEST_F(HeapTest, AHeapWithoutChunksServesNothing)
{
    VMemCppImpl& heap = MakeHeap(0);
    EXPECT_EQ(heap.Malloc(1, false, false, 0), nullptr);
    EXPECT_EQ(heap.Malloc(100000, false, false, 0), nullptr);
    EXPECT_EQ(heap.CountAllocations(), 0);
    EXPECT_FALSE(heap.AddAllocation(65535, nullptr, false)) << "below 64 KB";
    EXPECT_TRUE(heap.AddAllocation(65536, nullptr, false));
    EXPECT_EQ(heap.CountAllocations(), 1);
    EXPECT_EQ(heap.GetTotalAllocation(), 65536u);
    // The chunk header takes 64 bytes. The total above counts the full 65536, the capacity only
    // what blocks can use.
    EXPECT_EQ(Access::Chunks(heap)->fCapacity, 65536u - 64);
    EXPECT_NE(heap.Malloc(1, false, false, 0), nullptr);
}

// Carving, splitting and merging ----------------------------------------------

TEST_F(HeapTest, FreeingTheOnlyBlockOfAChunkGivesEverythingBack)
{
    // Size 1 takes the longer way: freeing its slot empties the page, which is then freed as a
    // large block like the others.
    for (size_t size : {size_t{1}, size_t{5000}, size_t{8192}, size_t{300000}, size_t{2 * kMB}}) {
        VMemCppImpl& heap = MakeHeap();
        VMemImplAllocation* chunk = Access::Chunks(heap);
        void* block = heap.Malloc(size, false, false, kTag);
        ASSERT_NE(block, nullptr);
        EXPECT_GT(chunk->fCarveOffset, 0u);
        heap.Free(block);
        // The last carved block is not put in a free list. The offset moves back over it, and at 0
        // the whole chunk can be carved again.
        EXPECT_EQ(chunk->fCarveOffset, 0u) << size;
        EXPECT_EQ(chunk->fLastCarvedSize, 0u) << size;
        EXPECT_EQ(chunk->GetRoom(), chunk->fCapacity) << size;
        EXPECT_EQ(Access::CountFreeBlocks(heap), 0u) << size;
        EXPECT_EQ(Access::UsedBytes(heap), 0u) << size;
        EXPECT_EQ(heap.CountAllocations(), 1) << "the chunk stays";
    }
}

TEST_F(HeapTest, FreeingThreeNeighboursInAnyOrderNeverLeavesTwoFreeBlocksSideBySide)
{
    // The totals are 20480, 50176 and 9216 bytes, 79872 together.
    const std::array<size_t, 3> sizes = {20000, 50000, 9000};
    for (const bool guarded : {true, false}) {
        // next_permutation visits all six orders only when it starts from the sorted one.
        std::array<int, 3> order = {0, 1, 2};
        do {
            VMemCppImpl& heap = MakeHeap();
            VMemImplAllocation* chunk = Access::Chunks(heap);
            void* before = heap.Malloc(10000, false, false, 0);
            std::array<void*, 3> blocks{};
            size_t together = 0;
            for (int i = 0; i < 3; ++i) {
                blocks[static_cast<size_t>(i)] = heap.Malloc(sizes[static_cast<size_t>(i)], false, false, 0);
                together += BlockOf(blocks[static_cast<size_t>(i)])->Total();
            }
            // With a guard behind them the three must end up as one free block. Without it they
            // border the carve area and must vanish into it.
            void* guard = guarded ? heap.Malloc(10000, false, false, 0) : nullptr;
            const uint64 carveBefore = chunk->fCarveOffset;
            for (int index : order) {
                heap.Free(blocks[static_cast<size_t>(index)]);
                // Checked after each free, so that a wrong merge halfway is caught before a later
                // merge can hide it.
                ASSERT_EQ(Access::Verify(heap), "") << guarded << " " << order[0] << order[1] << order[2];
            }
            const std::string trace = std::string(guarded ? "guarded " : "at the end ") + char('0' + order[0]) +
                                      char('0' + order[1]) + char('0' + order[2]);
            if (guarded) {
                // One free block spans the three.
                EXPECT_EQ(Access::CountFreeBlocks(heap), 1u) << trace;
                LargeBlock* merged = BlockOf(blocks[0]);
                EXPECT_TRUE(merged->IsFree()) << trace;
                EXPECT_EQ(merged->Total(), together) << trace;
                // Each block knows the size of the one before it, which is how a free finds its
                // left neighbour. After merging, the guard must hold the new sum of 79872.
                EXPECT_EQ(BlockOf(guard)->PreviousTotal(), together) << trace;
                EXPECT_EQ(chunk->fCarveOffset, carveBefore) << trace;
            } else {
                // The carve area grew back over the three.
                EXPECT_EQ(Access::CountFreeBlocks(heap), 0u) << trace;
                EXPECT_EQ(chunk->fCarveOffset, carveBefore - together) << trace;
                // The last carved size has to step back too, here to the 10240 bytes of the first
                // block, or the next free at the end would move the offset by a wrong amount.
                EXPECT_EQ(chunk->fLastCarvedSize, BlockOf(before)->Total()) << trace;
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

TEST_F(HeapTest, AFreeBlockFoundInALargerListIsSplitWhenTheRestIsWorthKeeping)
{
    VMemCppImpl& heap = MakeHeap(kMB);
    void* big = heap.Malloc(200000, false, false, 0);  // 200704 bytes
    void* guard = heap.Malloc(8192, false, false, 0);
    ASSERT_NE(guard, nullptr);
    // Fill the chunk so that carving fails.
    while (heap.Malloc(8192, false, false, 0) != nullptr) {
    }
    heap.Free(big);
    // 200704 bytes are 196 whole kilobytes, hence list 196.
    ASSERT_EQ(Access::CountList(heap, 196), 1u);

    // 20000 bytes need 20480: the 180224-byte rest is split off.
    void* first = heap.Malloc(20000, false, false, 0);
    EXPECT_EQ(first, big);
    EXPECT_EQ(BlockOf(first)->Total(), 20480u);
    EXPECT_EQ(Access::CountList(heap, 176), 1u);
    // Splitting changes what lies in front of the guard: it is now the 180224-byte rest and no
    // longer the 200704-byte block.
    EXPECT_EQ(BlockOf(guard)->PreviousTotal(), 180224u);
    EXPECT_SOUND(heap);

    // 173000 bytes need 173056 of the 180224: a rest below 8192 stays with
    // the block.
    void* second = heap.Malloc(173000, false, false, 0);
    ASSERT_NE(second, nullptr);
    // The rest would be 180224 - 173056 = 7168 bytes, so the block is handed out whole and the
    // caller gets the extra space.
    EXPECT_EQ(BlockOf(second)->Total(), 180224u);
    EXPECT_EQ(heap.GetPtrSize(second), 180224u - 24);
    EXPECT_EQ(Access::CountFreeBlocks(heap), 0u);
    EXPECT_SOUND(heap);
}

TEST_F(HeapTest, BlocksAboveOneMegabyteAreTakenByBestFit)
{
    // The four blocks are freed in order and each goes to the front, so the list reads 2 MB, 2.5
    // MB, 2 MB, 3 MB. Each total is the size plus 32 bytes.
    VMemCppImpl& heap = MakeHeap(32 * kMB);
    const size_t sizes[] = {3 * kMB, 2 * kMB, 5 * kMB / 2, 2 * kMB};
    std::vector<void*> blocks;
    std::vector<size_t> totals;
    for (size_t size : sizes) {
        blocks.push_back(heap.Malloc(size, false, false, 0));
        totals.push_back(BlockOf(blocks.back())->Total());
        heap.Malloc(9000, false, false, 0);  // keeps the neighbours apart
    }
    for (void* block : blocks)
        heap.Free(block);
    ASSERT_EQ(Access::CountList(heap, 1025), 4u);

    // 1048553 bytes: the smallest block that holds it is one of the two 2 MB
    // ones, the first met in the list (the last freed); split since the rest
    // is large.
    void* taken = heap.Malloc(1048553, false, false, 0);
    EXPECT_EQ(taken, blocks[3]);
    EXPECT_EQ(BlockOf(taken)->Total(), 1048592u);
    // The 2097184-byte block splits into two halves of 1048592. The rest is still above 1 MB and
    // returns to list 1025, so the count stays at 4.
    EXPECT_EQ(Access::CountList(heap, 1025), 4u) << "the rest of 1048592 bytes";
    EXPECT_SOUND(heap);
    // An exact size is taken at once.
    void* exact = heap.Malloc(totals[2] - 24, false, false, 0);
    EXPECT_EQ(exact, blocks[2]);
    EXPECT_EQ(BlockOf(exact)->Total(), totals[2]);
    // Then the next smallest fit.
    EXPECT_EQ(heap.Malloc(totals[1] - 100, false, false, 0), blocks[1]);
    EXPECT_SOUND(heap);
}

TEST_F(HeapTest, FreeListsTakeTheFirstBlockWhole)
{
    VMemCppImpl& heap = MakeHeap();
    void* a = heap.Malloc(9000, false, false, 0);
    // This block and the last one stay in use, so a and b cannot merge with each other or with the
    // carve area.
    heap.Malloc(9000, false, false, 0);
    void* b = heap.Malloc(9000, false, false, 0);
    heap.Malloc(9000, false, false, 0);
    heap.Free(a);
    heap.Free(b);
    EXPECT_EQ(Access::CountList(heap, 9), 2u);
    // 8500 + 24 rounds up to 9216, the total of the freed blocks, so both come from list 9 without
    // a split.
    EXPECT_EQ(heap.Malloc(8500, false, false, 0), b) << "the last freed goes first";
    EXPECT_EQ(heap.Malloc(8500, false, false, 0), a);
    EXPECT_SOUND(heap);
}

// Pages ----------------------------------------------------------------------

TEST_F(HeapTest, FreeingTheLastSlotOfAPageFreesThePage)
{
    VMemCppImpl& heap = MakeHeap();
    VMemImplAllocation* chunk = Access::Chunks(heap);
    void* keep = heap.Malloc(20000, false, false, 0);  // the page will not be at the carve end
    (void)keep;
    std::vector<void*> slots;
    // 507 is the capacity of a page of 16-byte slots, so this loop fills exactly one page.
    for (int i = 0; i < 507; ++i)
        slots.push_back(heap.Malloc(1, false, false, 0));
    VPageAllocationImpl* page = PageOf(slots[0]);
    for (void* slot : slots)
        ASSERT_EQ(PageOf(slot), page);
    // A full page is in no list; the next request opens a second page.
    EXPECT_EQ(Access::Small(heap).GetFirstPage(1), nullptr);
    void* other = heap.Malloc(1, false, false, 0);
    EXPECT_NE(PageOf(other), page);
    // This empties the second page, which is freed at once and leaves the full first page as the
    // only one.
    heap.Free(other);
    EXPECT_SOUND(heap);

    // A freed slot puts the page back in its list.
    heap.Free(slots[10]);
    EXPECT_EQ(Access::Small(heap).GetFirstPage(1), page);
    EXPECT_EQ(heap.Malloc(1, false, false, 0), slots[10]) << "the freed slot is taken again";
    EXPECT_SOUND(heap);

    const uint64 carve = chunk->fCarveOffset;
    // The slot at index 10 was handed out again above, so all 507 are in use here and each is
    // freed once.
    for (void* slot : slots)
        heap.Free(slot);
    EXPECT_EQ(Access::Small(heap).GetFirstPage(1), nullptr);
    EXPECT_EQ(chunk->fCarveOffset, BlockOf(keep)->Total()) << "the page went back to the carve area";
    EXPECT_LT(chunk->fCarveOffset, carve);
    EXPECT_EQ(Access::UsedBytes(heap), BlockOf(keep)->Total());
    EXPECT_SOUND(heap);

    // The next small request makes a new page.
    void* again = heap.Malloc(1, false, false, 0);
    EXPECT_EQ(PageOf(again)->fUsedCount, 1);
    // The new page has carved one slot. Slots, like blocks, are carved on demand, so a page starts
    // with its offset just behind the header.
    EXPECT_EQ(PageOf(again)->fCarveOffset, VPageAllocationImpl::kHeaderSize + 16);
    EXPECT_SOUND(heap);
}

TEST_F(HeapTest, AFreedPageInTheMiddleBecomesAFreeLargeBlock)
{
    VMemCppImpl& heap = MakeHeap();
    void* slot = heap.Malloc(100, false, false, 0);
    // Lies behind the page and stays in use, so the freed page cannot return to the carve area and
    // has to go to a free list.
    void* after = heap.Malloc(20000, false, false, 0);
    ASSERT_NE(after, nullptr);
    LargeBlock* pageBlock = BlockOf(PageOf(slot));
    heap.Free(slot);
    EXPECT_TRUE(pageBlock->IsFree());
    // The request of 100 bytes uses an 8 KB page, so the freed block is filed in list 8.
    EXPECT_EQ(Access::ListHead(heap, 8), pageBlock);
    EXPECT_SOUND(heap);
}

// Across heaps -----------------------------------------------------------------

TEST_F(HeapTest, AHeapPassesBlocksOfOtherHeapsToTheirOwner)
{
    VMemCppImpl& first = MakeHeap();
    VMemCppImpl& second = MakeHeap();
    void* small = second.Malloc(40, false, false, 0);
    void* large = second.Malloc(50000, false, false, 0);
    void* keep = second.Malloc(50000, false, false, 0);
    // The answer names the owner and not the heap that was asked: the second heap made has number
    // 1.
    EXPECT_EQ(first.GetAllocationBlockNumber(small), 1);
    EXPECT_EQ(first.GetAllocationBlockNumber(large), 1);
    EXPECT_EQ(first.GetPtrSize(small), 40u);
    EXPECT_EQ(first.GetPtrSize(large), 50176u - 24);

    const uint64 used = Access::UsedBytes(second);
    // The space must be booked in the second heap. Counting it in the first would make that heap's
    // used bytes go below zero.
    first.Free(large);
    EXPECT_EQ(Access::UsedBytes(second), used - 50176);
    first.Free(small);
    EXPECT_EQ(Access::UsedBytes(first), 0u);
    // Freeing the only slot also freed its page, so just the last large block is still counted.
    EXPECT_EQ(Access::UsedBytes(second), BlockOf(keep)->Total());
    EXPECT_SOUND(first);
    EXPECT_SOUND(second);
}

// Reallocation, sizes and checks ------------------------------------------------

TEST_F(HeapTest, ReallocKeepsContentAndTag)
{
    VMemCppImpl& heap = MakeHeap();
    const struct {
        size_t from;
        // The pairs cover a move within slots, slot to large, large to slot, and both ways across
        // the 1 MB limit where rounding changes.
        size_t to;
    } cases[] = {{10, 100}, {100, 10}, {100, 20000}, {20000, 30}, {20000, 2 * kMB}, {2 * kMB, 4000}};
    for (const auto& c : cases) {
        auto* block = static_cast<unsigned char*>(heap.Malloc(c.from, false, false, MakeOsType("abcd")));
        for (size_t i = 0; i < c.from; ++i)
            block[i] = static_cast<unsigned char>(i * 7 + 3);
        auto* moved = static_cast<unsigned char*>(heap.Realloc(block, c.to));
        ASSERT_NE(moved, nullptr);
        EXPECT_GE(heap.GetPtrSize(moved), c.to);
        // Only the smaller of the two sizes is defined: when growing, the bytes behind the old
        // content are not set.
        for (size_t i = 0; i < std::min(c.from, c.to); ++i)
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7 + 3)) << c.from << " -> " << c.to;
        // The word in front of a user pointer is negative for a slot. The tag is then read from
        // the 8-byte slot header, otherwise from the tail of the large block's header.
        const OsType tag = memheap::WordInFrontOf(moved) < 0 ? reinterpret_cast<memheap::BlockTail*>(moved - 8)->fTag
                                                             : BlockOf(moved)->fTail.fTag;
        EXPECT_EQ(tag, MakeOsType("abcd"));
        heap.Free(moved);
    }
    EXPECT_EQ(Access::UsedBytes(heap), 0u);
    EXPECT_EQ(heap.Realloc(nullptr, 10) != nullptr, true);
    // A request the heap cannot serve leaves the block alone.
    void* kept = heap.Malloc(64, false, false, 0);
    std::memset(kept, 0x42, 64);
    // 64 MB cannot fit in the 16 MB chunk. The null answer means that the old block still belongs
    // to the caller, with its content unchanged.
    EXPECT_EQ(heap.Realloc(kept, 64 * kMB), nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(kept)[63], 0x42);
    EXPECT_TRUE(heap.CheckPtr(kept));
    EXPECT_SOUND(heap);
}

TEST_F(HeapTest, CheckPtrTellsBlocksInUse)
{
    VMemCppImpl& heap = MakeHeap();
    void* small = heap.Malloc(30, false, false, 0);
    void* other = heap.Malloc(30, false, false, 0);
    void* large = heap.Malloc(30000, false, false, 0);
    // Keeps the large block before it off the carve end, so that after being freed it remains a
    // block marked free. The second slot likewise keeps the page alive for the freed one.
    heap.Malloc(30000, false, false, 0);
    EXPECT_TRUE(heap.CheckPtr(small));
    EXPECT_TRUE(heap.CheckPtr(large));
    heap.Free(small);
    heap.Free(large);
    EXPECT_FALSE(heap.CheckPtr(small)) << "a freed slot";
    EXPECT_FALSE(heap.CheckPtr(large)) << "a freed large block";
    EXPECT_TRUE(heap.CheckPtr(other));
    EXPECT_FALSE(heap.CheckPtr(nullptr));
    // An address outside the chunks must be answered with false.
    int onTheStack = 0;
    EXPECT_FALSE(heap.CheckPtr(&onTheStack));
    EXPECT_TRUE(heap.Check());
}

TEST_F(HeapTest, StatisticsCountTheBlocks)
{
    VMemCppImpl& heap = MakeHeap();
    VMemImplAllocation* chunk = Access::Chunks(heap);
    VMemStats empty;
    heap.GetStats(empty, 0);
    EXPECT_EQ(empty.fFreeMem, chunk->fCapacity);
    EXPECT_EQ(empty.fBiggestFreeBlock, chunk->fCapacity);
    EXPECT_EQ(empty.fNbBigBlocks, 0);

    // The third argument marks the block as an object. It is set only here, so fNbObjects is 1
    // below.
    void* a = heap.Malloc(10, false, true, 0);
    heap.Malloc(10, false, false, 0);
    void* big = heap.Malloc(20000, false, false, 0);
    heap.Malloc(20000, false, false, 0);
    heap.Free(big);
    (void)a;
    VMemStats stats;
    heap.GetStats(stats, 0);
    EXPECT_EQ(stats.fNbPages, 1);
    EXPECT_EQ(stats.fNbSmallBlocks, 2);
    EXPECT_EQ(stats.fNbUsedSmallBlocks, 2);
    EXPECT_EQ(stats.fNbObjects, 1);
    // The page counts as a big block: with the freed and the kept 20000-byte blocks that makes
    // three, two of them in use.
    EXPECT_EQ(stats.fNbBigBlocks, 3);
    EXPECT_EQ(stats.fNbFreeBigBlocks, 1);
    EXPECT_EQ(stats.fNbUsedBigBlocks, 2);
    // Headers and unused slots are booked on one side or the other, so used and free memory add up
    // to the full capacity.
    EXPECT_EQ(stats.fUsedMem + stats.fFreeMem, chunk->fCapacity);
    EXPECT_EQ(stats.fUsedMem, Access::UsedBytes(heap));
}

// Automatic growth ---------------------------------------------------------------

TEST_F(HeapTest, AutomaticGrowthAddsChunksAndGivesEmptyOnesBack)
{
    VMemCppImpl& heap = MakeHeap(0);
    heap.SetAutoAllocationState(true);
    void* small = heap.Malloc(100, false, false, 0);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(heap.CountAllocations(), 1);
    // The first request finds no chunk and adds one of the usual 20 MB.
    EXPECT_EQ(heap.GetTotalAllocation(), 20971520u);
    void* huge = heap.Malloc(25 * kMB, false, false, 0);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(heap.CountAllocations(), 2);
    // 25 MB does not fit in a usual chunk, so the new one is sized for the request: 25 MB + 24
    // rounds to 25 MB + 32, plus 1024 spare bytes. The newest chunk comes first.
    EXPECT_EQ(Access::Chunks(heap)->fCapacity, memheap::RoundUp(25 * kMB + 24, 16) + 1024);
    heap.Free(huge);
    EXPECT_EQ(heap.CountAllocations(), 1) << "the empty chunk went back to the system";
    heap.Free(small);
    EXPECT_EQ(heap.CountAllocations(), 0);
    // 1088 is the 1024 spare bytes plus the 64-byte chunk header. The total does not drop when
    // chunks go back.
    EXPECT_EQ(heap.GetTotalAllocation(), 20971520u + memheap::RoundUp(25 * kMB + 24, 16) + 1088)
        << "the total counts every chunk received";
}

// Churn against a shadow model ---------------------------------------------------

struct Live {
    // The size asked for, not the usable size, which may be larger.
    size_t size;
    unsigned char fill;
};

// Needs a size of at least 1, which RandomSize keeps. A failing ASSERT leaves only this function,
// so the caller has to look at HasFatalFailure.
void CheckContent(void* block, const Live& live)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    // The first, last and a middle byte, then every byte of small blocks.
    ASSERT_EQ(bytes[0], live.fill);
    ASSERT_EQ(bytes[live.size - 1], live.fill);
    ASSERT_EQ(bytes[live.size / 2], live.fill);
    if (live.size <= 4096) {
        for (size_t i = 0; i < live.size; ++i)
            ASSERT_EQ(bytes[i], live.fill);
    }
}

size_t RandomSize(std::mt19937& random)
{
    // Weighted toward small requests: 75 of 100 are at most 512 bytes, 15 reach up to 8191, 9 are
    // large blocks below 1 MB, and one is between 1 and 4 MB.
    const unsigned kind = random() % 100;
    if (kind < 75)
        return 1 + random() % 512;
    if (kind < 90)
        return 1 + random() % 8191;
    if (kind < 99)
        return 8192 + random() % 200000;
    return kMB + random() % (3 * kMB);
}

TEST_F(HeapTest, RandomChurnAgainstAShadowModel)
{
    VMemCppImpl& heap = MakeHeap(0);
    heap.SetAutoAllocationState(true);
    // The fixed seed repeats the same steps in every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(20240611);
    std::map<uintptr_t, Live> live;  // by address, to find overlaps

    const auto insert = [&](void* block, size_t size) {
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(IsAligned(block));
        ASSERT_GE(heap.GetPtrSize(block), size);
        const auto at = reinterpret_cast<uintptr_t>(block);
        // The first live block at or after the new address. Live blocks do not overlap each other,
        // so comparing with this one and the one before it is enough.
        auto next = live.lower_bound(at);
        if (next != live.end()) {
            ASSERT_LE(at + size, next->first) << "overlaps the next block";
        }
        if (next != live.begin()) {
            auto previous = std::prev(next);
            ASSERT_LE(previous->first + previous->second.size, at) << "overlaps the previous block";
        }
        // A fill byte for each block shows later whether another block or the heap's own
        // bookkeeping wrote into it.
        const auto fill = static_cast<unsigned char>(random());
        std::memset(block, fill, size);
        live[at] = {size, fill};
    };

    for (int step = 0; step < 30000; ++step) {
        // Below 400 live blocks 6 of 10 actions allocate, 2 free and 2 reallocate. From 400 on 3
        // allocate, 5 free and 2 reallocate, which pulls the number back down.
        const unsigned action = random() % 10;
        // The population settles around 400 blocks.
        if (live.empty() || action < (live.size() < 400 ? 6u : 3u)) {
            const size_t size = RandomSize(random);
            insert(heap.Malloc(size, false, false, kTag), size);
        } else {
            auto victim = live.begin();
            std::advance(victim, static_cast<long>(random() % live.size()));
            void* block = reinterpret_cast<void*>(victim->first);
            const Live old = victim->second;
            CheckContent(block, old);
            // Removed before the heap is called, because a reallocated block may come back at the
            // same or an overlapping address and insert would report a clash with the old entry.
            live.erase(victim);
            if (action < 8) {
                heap.Free(block);
            } else {
                const size_t size = RandomSize(random);
                auto* moved = static_cast<unsigned char*>(heap.Realloc(block, size));
                ASSERT_NE(moved, nullptr);
                const size_t kept = std::min(size, old.size);
                ASSERT_EQ(moved[0], old.fill);
                ASSERT_EQ(moved[kept - 1], old.fill);
                insert(moved, size);
            }
        }
        if (step % 2500 == 0) {
            ASSERT_EQ(Access::Verify(heap), "") << "step " << step;
        }
        // An ASSERT in insert or CheckContent returns only from that function, so the loop has to
        // stop itself.
        if (HasFatalFailure())
            return;
    }
    ASSERT_EQ(Access::Verify(heap), "");
    for (const auto& [address, entry] : live) {
        CheckContent(reinterpret_cast<void*>(address), entry);
        heap.Free(reinterpret_cast<void*>(address));
    }
    EXPECT_EQ(Access::UsedBytes(heap), 0u);
    // With the blocks gone their space has merged back completely. A leftover free block would
    // point to a missed merge.
    EXPECT_EQ(Access::CountFreeBlocks(heap), 0u);
    EXPECT_EQ(heap.CountAllocations(), 0) << "every chunk emptied and went back";
    EXPECT_SOUND(heap);
}

// Through the memory manager ------------------------------------------------------

TEST(VMemCppImplInManager, HeapModeServesEveryKindOfBlock)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    ASSERT_FALSE(manager.IsSystemMode());
    std::vector<void*> blocks;
    for (size_t size :
         {size_t{0}, size_t{1}, size_t{500}, size_t{8191}, size_t{8192}, size_t{100000}, size_t{3 * kMB}}) {
        void* block = manager.Malloc(size, false, kTag);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_TRUE(IsAligned(block));
        EXPECT_GE(manager.GetPtrSize(block), size);
        // A single thread without contention stays with heap 0.
        EXPECT_EQ(manager.GetAllocationBlockNumber(block), 0) << "the current heap serves";
        blocks.push_back(block);
    }
    uint64 total = 0, used = 0;
    manager.GetMemUsageInfo(total, used);
    EXPECT_GT(used, 3 * kMB);
    for (void* block : blocks)
        manager.Free(block);
    manager.GetMemUsageInfo(total, used);
    EXPECT_EQ(used, 0u);
}

TEST(VMemCppImplInManager, ExhaustedHeapsGrowThenHandOverToTheSystem)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    const uint64 share = manager.GetLargestHeapShare();
    ASSERT_GT(share, 0u);
    const int32 chunks = manager.CountVirtualAllocations();

    // Blocks that fill each heap's chunk exactly.
    std::vector<void*> fillers;
    // 88 is the 64-byte chunk header plus the 24-byte block header, so each filler takes up a
    // whole chunk. Heap 0 is then full and the next request moves on, which puts filler i in heap
    // i.
    for (int32 i = 0; i < manager.GetHeapCount(); ++i)
        fillers.push_back(manager.Malloc(share - 88, false, 0));
    for (size_t i = 0; i < fillers.size(); ++i) {
        ASSERT_NE(fillers[i], nullptr);
        EXPECT_EQ(manager.GetAllocationBlockNumber(fillers[i]), static_cast<int32>(i));
    }
    EXPECT_EQ(manager.CountVirtualAllocations(), chunks);

    // The heaps grow: the next block is a heap block in a new chunk.
    void* grown = manager.Malloc(100, false, 0);
    ASSERT_NE(grown, nullptr);
    EXPECT_GE(manager.GetAllocationBlockNumber(grown), 0);
    // Growth gives every heap one more chunk, so the count doubles.
    EXPECT_EQ(manager.CountVirtualAllocations(), 2 * chunks);

    // Larger than a share: the system allocator, at once.
    auto* system = static_cast<unsigned char*>(manager.Malloc(share + 1, false, 0));
    ASSERT_NE(system, nullptr);
    // -1 marks a block of the system allocator, which belongs to no heap.
    EXPECT_EQ(manager.GetAllocationBlockNumber(system), -1);
    EXPECT_GE(manager.GetPtrSize(system), share + 1);
    EXPECT_EQ(manager.CountVirtualAllocations(), 2 * chunks);
    system[0] = 1;
    // The last byte asked for: share + 1 bytes end at index share.
    system[share] = 2;

    // Realloc moves content between the two kinds of blocks.
    std::memset(grown, 0x33, 100);
    // Twice a share is more than a heap may serve, so the 100 bytes have to be copied out to a
    // system block.
    auto* toSystem = static_cast<unsigned char*>(manager.Realloc(grown, 2 * share));
    ASSERT_NE(toSystem, nullptr);
    EXPECT_EQ(manager.GetAllocationBlockNumber(toSystem), -1);
    EXPECT_EQ(toSystem[99], 0x33);
    auto* back = static_cast<unsigned char*>(manager.Realloc(toSystem, 50));
    ASSERT_NE(back, nullptr);
    EXPECT_GE(manager.GetAllocationBlockNumber(back), 0);
    EXPECT_EQ(back[49], 0x33);

    manager.Free(back);
    manager.Free(system);
    for (void* filler : fillers)
        manager.Free(filler);
    uint64 total = 0, used = 0;
    manager.GetMemUsageInfo(total, used);
    EXPECT_EQ(used, 0u);
    // Two chunks of one share in each of the four heaps. The total still holds the grown chunks
    // although nothing is in use.
    EXPECT_EQ(total, 2 * manager.GetLargestHeapShare() * 4);
}

TEST(VMemCppImplInManager, HeapsOnlyAnswersNullWhenExhausted)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    manager.SetHeapsOnly(true);
    EXPECT_TRUE(manager.IsHeapsOnly());
    const uint64 share = manager.GetLargestHeapShare();
    // The same request that went to the system in the test above must fail here.
    EXPECT_EQ(manager.Malloc(share + 1, false, 0), nullptr);
    for (int32 i = 0; i < manager.GetHeapCount(); ++i)
        ASSERT_NE(manager.Malloc(share - 88, false, 0), nullptr);
    // The four fillers leave no room, so even one byte is refused: neither growth nor the system
    // allocator may step in.
    EXPECT_EQ(manager.Malloc(1, false, 0), nullptr);
    EXPECT_EQ(manager.TryToMalloc(1, false, 0), nullptr);
    EXPECT_EQ(manager.CountVirtualAllocations(), 4) << "no growth";

    // Back to serving beyond the heaps.
    manager.SetHeapsOnly(false);
    void* block = manager.TryToMalloc(1, false, 0);
    ASSERT_NE(block, nullptr);
    manager.Free(block);
}

TEST(VMemCppImplInManager, ThreadsChurnOnOneManager)
{
    VCppMemMgr manager(VCppMemMgr::eAllocatorToolboxHeaps);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // A seed of its own gives each thread a different but repeatable sequence.
            std::mt19937 random(static_cast<unsigned>(t + 1));
            std::vector<std::pair<unsigned char*, size_t>> mine;
            for (int step = 0; step < 20000; ++step) {
                if (mine.size() < 200 && (mine.empty() || random() % 2 == 0)) {
                    const size_t size = RandomSize(random) % 70000 + 1;
                    auto* block = static_cast<unsigned char*>(manager.Malloc(size, false, 0));
                    // Failures are added to an atomic counter and compared once, after the threads
                    // are done.
                    if (block == nullptr) {
                        ++failures;
                        continue;
                    }
                    // The fill is the thread's number, so a block handed to two threads at once
                    // shows a foreign byte at its first or last position.
                    std::memset(block, t + 1, size);
                    mine.emplace_back(block, size);
                } else {
                    const size_t index = random() % mine.size();
                    auto [block, size] = mine[index];
                    if (block[0] != t + 1 || block[size - 1] != t + 1)
                        ++failures;
                    manager.Free(block);
                    // The last entry fills the hole, which avoids shifting the vector; the order
                    // does not matter.
                    mine[index] = mine.back();
                    mine.pop_back();
                }
            }
            for (auto [block, size] : mine)
                manager.Free(block);
        });
    // The counter and the usage are read only after the joins, when the threads have freed what
    // they still held. The used bytes must then be 0.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    uint64 total = 0, used = 0;
    manager.GetMemUsageInfo(total, used);
    EXPECT_EQ(used, 0u);
}

}  // namespace
}  // namespace vemo

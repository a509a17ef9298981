/*
 * Checks the statistics a memory heap gathers about its own blocks, and the text dump made from
 * them. The fixture tests allocate from a private heap, call GetStats to fill a VMemStats, then
 * compare its layout records, tables and counters with sizes read from the blocks' own headers.
 * Blocks must be allocated, freed or filled with objects before GetStats runs, because the record
 * is a snapshot. The remaining tests work on a VMemStats directly and need no heap.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/foundation/HeapTestAccess.h"
#include "toolbox/files/VPtrStream.h"
#include "toolbox/foundation/VMemCppImpl.h"
#include "toolbox/foundation/VMemImplAllocation.h"
#include "toolbox/foundation/VMemStats.h"
#include "toolbox/foundation/VPageAllocationImpl.h"

namespace vemo {
namespace {

using Access = VMemCppImplTestAccess;

constexpr size_t kMB = 1048576;

// A heap without a manager and with one 16 MB chunk, given back at the end.
class MemStatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fHeap = std::make_unique<VMemCppImpl>(3);
        fHeap->Init(nullptr);
        // A fatal failure here makes gtest skip the test body, so the tests can use Chunk()
        // without checking it for null.
        ASSERT_TRUE(fHeap->AddAllocation(16 * kMB, nullptr, false));
    }
    // Runs before the fixture's members are destroyed, so the heap still exists when its chunks
    // are released. Blocks the tests never free go with their chunk.
    void TearDown() override { Access::ReleaseChunks(*fHeap); }
    VMemImplAllocation* Chunk() { return Access::Chunks(*fHeap); }

    std::unique_ptr<VMemCppImpl> fHeap;
};

// A class whose objects the statistics find through their virtual table.
class Counted {
public:
    // Being virtual, the destructor gives the class a virtual table, and with it the type
    // information that typeid reads from a live object.
    virtual ~Counted() = default;
    int fValue = 0;
};

// Returns the dump as a string that outlives the local stream. The checks are EXPECT because
// gtest's ASSERT macros only work in functions returning void. The length comes from the stream,
// so the data needs no terminating zero.
std::string Dump(VMemStats& stats)
{
    VPtrStream stream;
    EXPECT_EQ(stream.OpenWriting(), VE_OK);
    EXPECT_EQ(stats.DumpToStream(&stream), VE_OK);
    return std::string(static_cast<const char*>(stream.GetDataPtr()), static_cast<size_t>(stream.GetDataSize()));
}

TEST_F(MemStatsTest, AChunkThatCarvedNothingIsOneChunkRecordAndOneRest)
{
    VMemStats stats;
    fHeap->GetStats(stats, 3);
    const uint64 capacity = Chunk()->fCapacity;
    ASSERT_EQ(stats.fLayout.size(), 2u);
    // In a chunk record, marked by -2 in fFirst, fValue holds an address; in the records after it,
    // fValue holds a size in bytes.
    EXPECT_EQ(stats.fLayout[0].fValue, reinterpret_cast<uint64>(Chunk()->FirstBlock()));
    EXPECT_EQ(stats.fLayout[0].fFirst, -2);
    EXPECT_EQ(stats.fLayout[0].fSecond, 3);
    EXPECT_EQ(stats.fLayout[1].fValue, capacity);
    EXPECT_EQ(stats.fLayout[1].fFirst, 0);
    EXPECT_EQ(stats.fFreeMem, capacity);
    EXPECT_EQ(stats.fBiggestFreeBlock, capacity);
    EXPECT_EQ(stats.fBiggestBlock, capacity);
    EXPECT_EQ(stats.fUsedMem, 0u);
}

TEST_F(MemStatsTest, TablesAndLayoutFollowTheBlocks)
{
    const OsType memb = MakeOsType("memb");
    const OsType pict = MakeOsType("pict");
    void* small1 = fHeap->Malloc(24, false, false, memb);  // 32-byte slots
    void* small2 = fHeap->Malloc(24, false, false, memb);
    void* small3 = fHeap->Malloc(24, false, false, pict);
    void* big = fHeap->Malloc(20000, false, false, pict);
    void* freed = fHeap->Malloc(30000, false, false, pict);
    // Keeps a live block behind the freed one. With big in front and last behind, the freed block
    // borders neither another free block nor the chunk's unused rest, so it stays a record of its
    // own.
    void* last = fHeap->Malloc(20000, false, false, memb);
    ASSERT_NE(small1, nullptr);
    ASSERT_NE(small2, nullptr);
    ASSERT_NE(small3, nullptr);
    ASSERT_NE(last, nullptr);
    fHeap->Free(small2);
    fHeap->Free(freed);
    const size_t bigTotal = memheap::LargeBlock::FromUser(big)->Total();
    const size_t freedTotal = memheap::LargeBlock::FromUser(freed)->Total();
    // A page of slots itself sits in a large block, so it takes two steps to get from a slot to
    // the page and from there to the block header.
    const size_t pageTotal = memheap::LargeBlock::FromUser(VPageAllocationImpl::FromUser(small1))->Total();

    VMemStats stats;
    fHeap->GetStats(stats, 0);
    // Chunk, page, big, freed, last, rest.
    ASSERT_EQ(stats.fLayout.size(), 6u);
    EXPECT_EQ(stats.fLayout[1].fValue, pageTotal);
    // For a page, fFirst is the slot size and fSecond the number of slots in use: small1 and
    // small3, as small2 was freed. For other blocks fFirst is -1 when used and 0 when free.
    EXPECT_EQ(stats.fLayout[1].fFirst, 32);
    EXPECT_EQ(stats.fLayout[1].fSecond, 2);
    EXPECT_EQ(stats.fLayout[2].fValue, bigTotal);
    EXPECT_EQ(stats.fLayout[2].fFirst, -1);
    EXPECT_EQ(stats.fLayout[3].fValue, freedTotal);
    EXPECT_EQ(stats.fLayout[3].fFirst, 0);
    EXPECT_EQ(stats.fLayout[5].fValue, Chunk()->GetRoom());

    EXPECT_EQ(stats.fUsedMem + stats.fFreeMem, Chunk()->fCapacity);
    // Counts only slots that were handed out at some time: small1 and small3 are used, small2 is
    // free. The table by size below differs, as its fFree also includes the slots of the page
    // never handed out.
    EXPECT_EQ(stats.fNbSmallBlocks, 3);
    EXPECT_EQ(stats.fNbUsedSmallBlocks, 2);
    EXPECT_EQ(stats.fNbFreeSmallBlocks, 1);

    const VBlockCountInfo slots = stats.fSmallBlocksBySize.at(32);
    const int32 capacity = VPageAllocationImpl::FromUser(small1)->fCapacity;
    EXPECT_EQ(slots.fUsed, 2);
    EXPECT_EQ(slots.fFree, capacity - 2);
    EXPECT_EQ(stats.fPagesBySize.at(pageTotal).fPartial, 1);
    EXPECT_EQ(stats.fPagesBySize.at(pageTotal).fFull, 0);
    EXPECT_EQ(stats.fOtherBlocksBySize.at(freedTotal).fFree, 1);
    EXPECT_EQ(stats.fOtherBlocksBySize.at(bigTotal).fUsed, 2);  // big and last

    EXPECT_EQ(stats.fBlocksByTag.at(memb).fCount, 2);  // small1 and last
    // Sizes are those of the whole slot or block, not of the request: small1 asked for 24 bytes
    // and counts as 32. Since last asked for as much as big, bigTotal stands for both.
    EXPECT_EQ(stats.fBlocksByTag.at(memb).fSize, 32 + bigTotal);
    EXPECT_EQ(stats.fBlocksByTag.at(pict).fCount, 2);  // small3 and big
    EXPECT_EQ(stats.fBlocksByTag.at(pict).fSize, 32 + bigTotal);
}

TEST_F(MemStatsTest, AFullPageCountsAsFull)
{
    void* first = fHeap->Malloc(24, false, false, 0);
    ASSERT_NE(first, nullptr);
    const int32 capacity = VPageAllocationImpl::FromUser(first)->fCapacity;
    // Starts at 1 because first already took a slot. One allocation more would not fit in this
    // page.
    for (int32 i = 1; i < capacity; ++i)
        ASSERT_NE(fHeap->Malloc(24, false, false, 0), nullptr);
    VMemStats stats;
    fHeap->GetStats(stats, 0);
    ASSERT_EQ(stats.fPagesBySize.size(), 1u);
    EXPECT_EQ(stats.fPagesBySize.begin()->second.fFull, 1);
    EXPECT_EQ(stats.fPagesBySize.begin()->second.fPartial, 0);
}

TEST_F(MemStatsTest, ObjectsAreCountedUnderTheirClass)
{
    const OsType tag = MakeOsType("objt");
    void* smallBlock = fHeap->Malloc(sizeof(Counted), false, true, tag);
    void* bigBlock = fHeap->Malloc(9000, false, true, tag);
    ASSERT_NE(smallBlock, nullptr);
    ASSERT_NE(bigBlock, nullptr);
    auto* smallObject = new (smallBlock) Counted;
    auto* bigObject = new (bigBlock) Counted;
    // A block flagged as an object that holds none yet falls back to its tag.
    void* raw = fHeap->Malloc(64, false, true, tag);
    ASSERT_NE(raw, nullptr);
    // Clears whatever the memory held, so that its first word is null and can't be taken for a
    // virtual table pointer.
    std::memset(raw, 0, 64);

    VMemStats stats;
    fHeap->GetStats(stats, 0);
    // Includes the raw block, since the flag given to Malloc decides. The class table counts just
    // the two constructed objects, and the tag table just the raw block, so no block appears in
    // both.
    EXPECT_EQ(stats.fNbObjects, 3);
    ASSERT_EQ(stats.fObjectsByClass.count(&typeid(Counted)), 1u);
    const VObjectInfo info = stats.fObjectsByClass.at(&typeid(Counted));
    EXPECT_EQ(info.fCount, 2);
    EXPECT_EQ(info.fSize, 32 + memheap::LargeBlock::FromUser(bigBlock)->Total());
    EXPECT_EQ(stats.fBlocksByTag.at(tag).fCount, 1);
    // The objects must stay alive until GetStats has read them. They were built with placement
    // new, so their destructors are called by hand.
    smallObject->~Counted();
    bigObject->~Counted();
}

TEST_F(MemStatsTest, TwoFillsAddTheirTablesButResetTheCounters)
{
    ASSERT_NE(fHeap->Malloc(24, false, false, MakeOsType("memb")), nullptr);
    VMemStats stats;
    fHeap->GetStats(stats, 0);
    stats.Clear();
    EXPECT_EQ(stats.fUsedMem, 0u);
    EXPECT_EQ(stats.fNbSmallBlocks, 0);
    fHeap->GetStats(stats, 0);
    EXPECT_EQ(stats.fNbSmallBlocks, 1);
    // The one live block was entered by both fills, giving 1 + 1 = 2, while the counter above
    // restarted from zero. The layout grows likewise: chunk, page and rest make 3 records per
    // fill, so 6.
    EXPECT_EQ(stats.fBlocksByTag.at(MakeOsType("memb")).fCount, 2);
    EXPECT_EQ(stats.fSmallBlocksBySize.at(32).fUsed, 2);
    EXPECT_EQ(stats.fLayout.size(), 6u);
}

TEST(VMemStats, ClearKeepsTablesAndLayout)
{
    VMemStats stats;
    stats.fUsedMem = 5;
    stats.fNbObjects = 2;
    stats.fBiggestFreeBlock = 7;
    stats.fBlocksByTag[1].fCount = 1;
    stats.fLayout.push_back({1, 2, 3});
    stats.Clear();
    EXPECT_EQ(stats.fUsedMem, 0u);
    EXPECT_EQ(stats.fNbObjects, 0);
    EXPECT_EQ(stats.fBiggestFreeBlock, 0u);
    EXPECT_EQ(stats.fBlocksByTag.size(), 1u);
    EXPECT_EQ(stats.fLayout.size(), 1u);
}

TEST(VMemStats, DumpWritesTheFiguresClassesAndTags)
{
    VMemStats stats;
    stats.fUsedMem = 1234;
    stats.fFreeMem = 5678;
    stats.fBiggestFreeBlock = 4096;
    stats.fNbObjects = 3;
    stats.fNbPages = 9;  // not written
    // The class name in a dump depends on the compiler, so the expected text takes it from the
    // same typeid.
    stats.fObjectsByClass[&typeid(Counted)] = {3, 96};
    stats.fBlocksByTag[MakeOsType("memb")] = {2, 64};
    // Inserted after memb yet expected before it, which shows that the dump follows the order of
    // the tags and not that of insertion.
    stats.fBlocksByTag[MakeOsType("abcd")] = {1, 8192};
    const std::string expected = std::string("Used Mem = 1234\nFree Mem = 5678\nBiggest Free Block = 4096\n\n\n") +
                                 "Nb Objects = 3\n\n\n" + typeid(Counted).name() + " : 3   ,  mem = 96\n" +
                                 "\n\nBlocks by Tags\n\n" + "abcd : 1   ,  mem = 8192\n" + "memb : 2   ,  mem = 64\n";
    EXPECT_EQ(Dump(stats), expected);
}

TEST(VMemStats, DumpOfAnEmptyRecord)
{
    VMemStats stats;
    // Headings and blank lines are written even when both tables are empty.
    EXPECT_EQ(Dump(stats),
              "Used Mem = 0\nFree Mem = 0\nBiggest Free Block = 0\n\n\nNb Objects = 0\n\n\n\n\nBlocks by Tags\n\n");
}

}  // namespace
}  // namespace vemo

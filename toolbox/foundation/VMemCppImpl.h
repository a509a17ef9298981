#pragma once
// One of the toolbox's own heaps behind the memory manager. It carves its
// blocks out of chunks of virtual memory that the manager hands it:
// - large blocks (8192 bytes and more, and the pages of small blocks) are
//   carved from the chunks and recycled through 1026 free lists indexed by
//   size in kilobytes, with splitting and merging of neighbours;
// - small blocks (up to 8191 bytes) come from pages of one size class each.
// The heap keeps no lock: every call reaches it under the manager's lock.

#include "toolbox/foundation/VMemBlockHeader.h"
#include "toolbox/foundation/VMemThreadImpl.h"
#include "toolbox/foundation/XMemCppImpl.h"

namespace vemo {

class VMemImplAllocation;

class VMemCppImpl final : public XMemCppImpl {
public:
    // Large free lists 1 to 1024 hold blocks of 1024 x index to 1024 x index
    // + 1023 bytes; list 1025 every free block above 1 MB.
    static constexpr int32 kListCount = 1026;
    static constexpr int32 kLargestList = 1025;
    // Requests above this answer null at once.
    static constexpr size_t kLargestRequest = 2147481598;
    // Requests below this are small blocks unless a large block is forced.
    static constexpr size_t kSmallestLargeRequest = 8192;

    explicit VMemCppImpl(int32 heapIndex);
    // Chunks are not returned to the system.
    ~VMemCppImpl() override = default;

    VMemCppImpl(const VMemCppImpl&) = delete;
    VMemCppImpl& operator=(const VMemCppImpl&) = delete;

    void Init(VCppMemMgr* manager) override;
    void* Malloc(size_t size, bool forceLarge, bool isObject, OsType tag) override
    {
        if (size < kSmallestLargeRequest && !forceLarge)
            return fSmall.Malloc(size + memheap::kSmallHeaderSize, isObject, tag);
        return _MallocLarge(size, forceLarge, isObject, tag);
    }
    // Releases a block of any heap: one owned by another heap is passed to it
    // (a small block to the small-block allocator of the heap that owns its
    // page).
    void Free(void* user) override
    {
        if (user == nullptr)
            return;
        if (memheap::WordInFrontOf(user) < 0) {
            VPageAllocationImpl* page = VPageAllocationImpl::FromUser(user);
            page->fOwner->Free(page, user);
            return;
        }
        _FreeLarge(memheap::LargeBlock::FromUser(user));
    }
    // A new block with the old one's tag and content (as much as fits), then
    // the old one freed; null, the old block kept, on failure.
    void* Realloc(void* block, size_t size) override;
    // The usable size: slot size minus 8, or large total size minus 24.
    size_t GetPtrSize(const void* block) const override;
    // Whether a pointer is a block in use of this heap, from cheap header
    // checks.
    bool CheckPtr(const void* block) override;
    // Checks every page carved in this heap's chunks.
    bool Check() override;
    // Obtains a new chunk of that many bytes from the system and adds it;
    // false below 65536 bytes or when the system refuses.
    bool AddAllocation(size_t size, const void* addressHint, bool physical) override;
    int32 CountAllocations() const override;
    void SetAutoAllocationState(bool automatic) override;
    // Adds this heap's counters to the record.
    void GetStats(VMemStats& stats, int16 heapIndex) override;
    uint64 GetTotalAllocation() const override;
    void GetMemUsageInfo(uint64& total, uint64& used) const override;

    // Adds memory the caller obtained (16-byte aligned, page aligned in
    // practice) as a new chunk; raises this heap's total and the manager's
    // total of virtual memory by its size. False, nothing added, for memory
    // too small for a chunk or when the manager cannot index the chunk.
    bool AddAlreadyAllocatedMem(void* memory, size_t size, bool physical);
    // The index of the heap that owns a block.
    int32 GetAllocationBlockNumber(const void* block) const;
    int32 GetHeapIndex() const { return fHeapIndex; }

    // The large size class of a user size: (size + 1023) / 1024 with a step of
    // 1024, or 1025 with a step of 0 above 1 MB.
    static int32 GetStepFromSize(size_t size, size_t& step);
    // The free list of a free block of that total size.
    static int32 GetExactStepFromSize(size_t totalSize)
    {
        return totalSize <= 1048576 ? static_cast<int32>(totalSize / 1024) : kLargestList;
    }
    // Whether a fresh chunk of `chunkSize` bytes can serve a request of `size`.
    static bool FitsInFreshChunk(size_t size, uint64 chunkSize);

    // Unlinks a free block from the list with that head.
    void RemoveBlockFromChainList(memheap::LargeBlock* block, memheap::LargeBlock*& head);
    // Merges two neighbouring free blocks when their sizes together fit a size
    // word: the neighbour leaves its list, `block` becomes the lower of the
    // two, and the block after them learns the merged size. Answers the merged
    // size, or 0 when they are not merged.
    size_t MergeContiguousFreeBlock(memheap::LargeBlock*& block, size_t blockSize, memheap::LargeBlock* neighbour);

private:
    friend class VMemThreadImpl;
    friend struct VMemCppImplTestAccess;

    void* _MallocLarge(size_t size, bool forceLarge, bool isObject, OsType tag);
    void _FreeLarge(memheap::LargeBlock* block);
    // Takes a listed free block for a block of `total` bytes, splitting off
    // the rest when it is 8192 bytes or more.
    void* _TakeFreeBlock(memheap::LargeBlock* block, int32 list, size_t total, int32 flags, OsType tag);
    void* _Carve(VMemImplAllocation* chunk, size_t total, int32 flags, OsType tag);
    void _PushFree(memheap::LargeBlock* block, size_t total);
    void _Unlink(memheap::LargeBlock* block, int32 list);
    // The highest non-empty list from `highest` down to `lowest`, or -1.
    int32 _HighestNonEmptyList(int32 lowest, int32 highest) const;
    void _RemoveChunk(VMemImplAllocation* chunk);

    VMemThreadImpl fSmall;
    VCppMemMgr* fManager = nullptr;
    VMemImplAllocation* fChunks = nullptr;  // newest first
    memheap::LargeBlock* fFreeLists[kListCount] = {};
    uint64 fTotalChunkBytes = 0;
    uint64 fUsedBytes = 0;
    int32 fHeapIndex;
    bool fAutoAllocation = false;
    int32 fChunkCount = 0;
    // One bit per non-empty free list, so that the search for the highest
    // non-empty list costs a few word tests.
    uint64 fNonEmptyLists[(kListCount + 63) / 64] = {};
};

// The small-block allocator's hot paths, here because they keep the heap's
// bytes in use.

inline void* VMemThreadImpl::Malloc(size_t request, bool isObject, OsType tag)
{
    size_t slotSize = 0;
    const int32 sizeClass = GetStepFromSize(request, slotSize);
    VPageAllocationImpl* page = fPages[sizeClass];
    if (page == nullptr)
        return _MallocInNewPage(sizeClass, slotSize, isObject, tag);
    return _TakeSlot(page, sizeClass, slotSize, isObject, tag);
}

inline void* VMemThreadImpl::_TakeSlot(VPageAllocationImpl* page, int32 sizeClass, size_t slotSize, bool isObject,
                                       OsType tag)
{
    void* user = page->Malloc(slotSize, isObject, tag);
    if (user == nullptr)
        return nullptr;
    fHeap->fUsedBytes += slotSize;
    if (page->IsFull())
        _UnlinkFirstPage(page, sizeClass);
    return user;
}

inline void VMemThreadImpl::_UnlinkFirstPage(VPageAllocationImpl* page, int32 sizeClass)
{
    // A page that serves a request heads its class list.
    VPageAllocationImpl* next = page->fNext;
    fPages[sizeClass] = next;
    if (next != nullptr)
        next->fPrevious = nullptr;
    page->fNext = nullptr;
}

inline void VMemThreadImpl::Free(VPageAllocationImpl* page, void* user)
{
    // A page is in its class list exactly when it has room.
    const bool wasFull = page->IsFull();
    page->Free(user);
    fHeap->fUsedBytes -= static_cast<uint64>(page->fSlotSize);
    if (page->fUsedCount == 0) {
        _FreeEmptyPage(page);
    } else if (wasFull) {
        // A full page is in no list: it goes first in its class list.
        size_t slotSize = 0;
        VPageAllocationImpl*& head = fPages[GetStepFromSize(static_cast<size_t>(page->fSlotSize), slotSize)];
        page->fNext = head;
        page->fPrevious = nullptr;
        if (head != nullptr)
            head->fPrevious = page;
        head = page;
    }
}

}  // namespace vemo

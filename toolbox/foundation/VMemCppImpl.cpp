/*
 * Serves memory requests out of chunks of virtual memory and recycles what is released. A large
 * request tries its own free list, then uncarved room in a chunk, then a bigger free block, and
 * last a new chunk if automatic growth is on. A release joins the block with free neighbours and
 * lists it, or returns it to the carve area when it ends there. These paths share the free lists,
 * their bitmap, the chunk chain and the byte counters, and take no lock themselves. Block headers
 * must stay consistent, since walks and merges step from block to block by the sizes in them.
 */
#include "toolbox/foundation/VMemCppImpl.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VMemImplAllocation.h"
#include "toolbox/foundation/VMemStats.h"
#include "toolbox/foundation/VSystem.h"

namespace vemo {

using memheap::LargeBlock;

namespace {

constexpr size_t kSmallestChunk = 65536;
// From this user size on, a large block is sized to 16 bytes and found by
// best fit in the last list.
constexpr size_t kFirstBestFitRequest = 1048553;
// A split leaves a free rest only when the rest is at least this large.
constexpr size_t kSmallestSplitRest = 8192;
// The chunk that automatic growth adds, and the size from which a block
// needs a chunk of its own.
constexpr size_t kGrowthChunk = 20971520;
// A total of 20970432 is the largest that still uses a growth chunk: it leaves 20971520 - 20970432
// = 1088 bytes, the same margin that kOwnChunkExtra adds to a chunk made for one block.
constexpr size_t kOwnChunkBlock = 20970433;
constexpr size_t kOwnChunkExtra = 1088;

}  // namespace

VMemCppImpl::VMemCppImpl(int32 heapIndex) : fSmall(this), fHeapIndex(heapIndex) {}

void VMemCppImpl::Init(VCppMemMgr* manager)
{
    fManager = manager;
}

// Works on the size as given, without adding a header: 9216 gives class 9, while _MallocLarge
// rounds 9216 + 24 up to 10240 and looks in list 10.
int32 VMemCppImpl::GetStepFromSize(size_t size, size_t& step)
{
    if (size > 1048576) {
        step = 0;
        return kLargestList;
    }
    step = 1024;
    return static_cast<int32>((size + 1023) / 1024);
}

bool VMemCppImpl::FitsInFreshChunk(size_t size, uint64 chunkSize)
{
    // Testing against the overhead first keeps the unsigned subtraction below from wrapping.
    if (chunkSize < VMemImplAllocation::kOverhead || size > kLargestRequest)
        return false;
    const uint64 capacity = chunkSize - VMemImplAllocation::kOverhead;
    // A fresh chunk has no page yet, so even a tiny request needs room for a whole page with its
    // large header.
    if (size < kSmallestLargeRequest) {
        size_t slotSize = 0;
        VMemThreadImpl::GetStepFromSize(size + memheap::kSmallHeaderSize, slotSize);
        return memheap::RoundUp(VMemThreadImpl::GetPageSize(slotSize) + memheap::kLargeHeaderSize, 1024) <= capacity;
    }
    // This rounding must stay the same as in _MallocLarge, or the answer would not match what the
    // allocation needs. A size of 8192 needs 8216 bytes, rounded to 9216.
    const size_t total = size < kFirstBestFitRequest
                             ? memheap::RoundUp(size + memheap::kLargeHeaderSize, 1024)
                             : memheap::RoundUp(size + memheap::kLargeHeaderSize, memheap::kAlignment);
    return total <= capacity;
}

void* VMemCppImpl::_MallocLarge(size_t size, bool forceLarge, bool isObject, OsType tag)
{
    if (size > kLargestRequest)
        return nullptr;
    // Below 1 MB blocks are whole kilobytes, so that a block of list L always
    // serves a request of list L. Above, the size is kept to 16 bytes so that
    // every block, and so every user pointer, stays 16-byte aligned.
    size_t total;
    // The limit between the two cases falls where the total passes 1 MB: 1048552 + 24 is exactly
    // 1048576, list 1024, and one byte more goes to the last list.
    int32 list;
    if (size < kFirstBestFitRequest) {
        total = memheap::RoundUp(size + memheap::kLargeHeaderSize, 1024);
        list = static_cast<int32>(total / 1024);
    } else {
        total = memheap::RoundUp(size + memheap::kLargeHeaderSize, memheap::kAlignment);
        list = kLargestList;
    }
    // forceLarge sets the page flag, after which Check and GetStats read the user data as a
    // VPageAllocationImpl.
    const int32 flags = (isObject ? memheap::kObjectFlag : 0) | (forceLarge ? memheap::kPageFlag : 0);

    if (list < kLargestList) {
        if (LargeBlock* block = fFreeLists[list])
            return _TakeFreeBlock(block, list, total, flags, tag);
    } else {
        // Best fit: an exact size at once, else the smallest larger block
        // (the first met of several of one size).
        LargeBlock* best = nullptr;
        size_t bestSize = 0;
        for (LargeBlock* block = fFreeLists[kLargestList]; block != nullptr; block = block->GetLinks()->fNext) {
            const size_t blockSize = block->Total();
            if (blockSize == total) {
                best = block;
                break;
            }
            if (blockSize > total && (best == nullptr || blockSize < bestSize)) {
                best = block;
                bestSize = blockSize;
            }
        }
        if (best != nullptr)
            return _TakeFreeBlock(best, kLargestList, total, flags, tag);
    }

    // Chunks are tried newest first, and the first with enough room is taken.
    for (VMemImplAllocation* chunk = fChunks; chunk != nullptr; chunk = chunk->fNext)
        if (chunk->GetRoom() >= total)
            return _Carve(chunk, total, flags, tag);

    if (list < kLargestList) {
        // Any block of a higher list is large enough, so its head is taken without comparing
        // sizes. The search starts at the highest list and runs only once no chunk has room.
        const int32 larger = _HighestNonEmptyList(list + 1, kLargestList);
        if (larger >= 0)
            return _TakeFreeBlock(fFreeLists[larger], larger, total, flags, tag);
    }

    if (fAutoAllocation) {
        // The largest request, 2147481598, gives a total of 2147481632 and a chunk of 2147482720
        // bytes, so the block's total still fits the 32-bit size word.
        const size_t chunkSize = total >= kOwnChunkBlock ? total + kOwnChunkExtra : kGrowthChunk;
        if (AddAllocation(chunkSize, nullptr, false) && fChunks->GetRoom() >= total)
            return _Carve(fChunks, total, flags, tag);
    }
    return nullptr;
}

void* VMemCppImpl::_Carve(VMemImplAllocation* chunk, size_t total, int32 flags, OsType tag)
{
    LargeBlock* block = chunk->AllocateAtTheEnd(total, fUsedBytes, (flags & memheap::kObjectFlag) != 0,
                                                (flags & memheap::kPageFlag) != 0, tag);
    return block->User();
}

void* VMemCppImpl::_TakeFreeBlock(LargeBlock* block, int32 list, size_t total, int32 flags, OsType tag)
{
    // The block must leave its list before its size changes or its user data is handed out,
    // because the links lie in that data. The caller guarantees a block of at least `total` bytes,
    // so the subtraction below cannot wrap.
    _Unlink(block, list);
    size_t blockSize = block->Total();
    // With a total of 10240, a free block of 20480 is split into two of 10240. With a total of
    // 13312 the rest would be 7168, so the whole 20480 bytes are handed out and counted as used.
    if (blockSize - total >= kSmallestSplitRest) {
        const size_t restSize = blockSize - total;
        auto* rest = new (block->Address() + total) LargeBlock;
        rest->fChunk = block->fChunk;
        rest->fReserved = 0;
        rest->fTail.fWord = static_cast<int32>(total);
        rest->fTail.fTag = 0;
        // A free block never ends at the carve end, so a block follows.
        LargeBlock* after = reinterpret_cast<LargeBlock*>(rest->Address() + restSize);
        if (reinterpret_cast<const char*>(after) != block->fChunk->CarveEnd())
            memheap::StoreRelaxed(after->fTail.fWord, static_cast<int32>(restSize));
        _PushFree(rest, restSize);
        blockSize = total;
    }
    // Sizes are multiples of 16, which leaves the low bits free for the flags. The positive value
    // also marks the block as in use.
    block->fSize = static_cast<int32>(blockSize) | flags;
    block->fTail.fTag = tag;
    fUsedBytes += blockSize;
    return block->User();
}

void VMemCppImpl::_PushFree(LargeBlock* block, size_t total)
{
    // The negative size is what IsFree tests. The total kept in it also selects the list, so a
    // later unlink can compute the same list from the header.
    block->fSize = -static_cast<int32>(total);
    const int32 list = GetExactStepFromSize(total);
    LargeBlock*& head = fFreeLists[list];
    auto* links = new (block->User()) LargeBlock::Links;
    links->fNext = head;
    links->fPrevious = nullptr;
    if (head != nullptr)
        head->GetLinks()->fPrevious = block;
    head = block;
    // The bit must be set whenever the list has a block, or _HighestNonEmptyList would pass over
    // it.
    fNonEmptyLists[list / 64] |= uint64{1} << (list % 64);
}

void VMemCppImpl::RemoveBlockFromChainList(LargeBlock* block, LargeBlock*& head)
{
    LargeBlock::Links* links = block->GetLinks();
    // Without a previous link the block is expected to be the head; if it is not, the head is left
    // alone.
    if (links->fPrevious != nullptr)
        links->fPrevious->GetLinks()->fNext = links->fNext;
    else if (head == block)
        head = links->fNext;
    if (links->fNext != nullptr)
        links->fNext->GetLinks()->fPrevious = links->fPrevious;
    links->fNext = nullptr;
    links->fPrevious = nullptr;
}

// `list` must be the one the block was pushed on, since both the head and the bitmap bit are
// updated through it.
void VMemCppImpl::_Unlink(LargeBlock* block, int32 list)
{
    RemoveBlockFromChainList(block, fFreeLists[list]);
    if (fFreeLists[list] == nullptr)
        fNonEmptyLists[list / 64] &= ~(uint64{1} << (list % 64));
}

int32 VMemCppImpl::_HighestNonEmptyList(int32 lowest, int32 highest) const
{
    if (lowest > highest)
        return -1;
    // Walks the bitmap from the top word down, masking off lists outside the range in the first
    // and last words. For highest 1025 the top word is 16 and the mask is 3, keeping lists 1024
    // and 1025.
    for (int32 word = highest / 64; word >= lowest / 64; --word) {
        uint64 bits = fNonEmptyLists[word];
        // Bit 63 needs no mask, and computing one would shift a 64-bit value by 64, which is
        // undefined.
        if (word == highest / 64 && highest % 64 != 63)
            bits &= (uint64{1} << (highest % 64 + 1)) - 1;
        if (word == lowest / 64)
            bits &= ~((uint64{1} << (lowest % 64)) - 1);
        // The highest set bit is the answer: bit 1 of word 16 has 62 zeros above it, giving 1024 +
        // 63 - 62 = 1025.
        if (bits != 0)
            return word * 64 + 63 - std::countl_zero(bits);
    }
    return -1;
}

// `block` must not be in a free list yet, as only the neighbour is unlinked here. The caller lists
// the result or returns it to the carve area.
size_t VMemCppImpl::MergeContiguousFreeBlock(LargeBlock*& block, size_t blockSize, LargeBlock* neighbour)
{
    const size_t neighbourSize = neighbour->Total();
    const size_t merged = blockSize + neighbourSize;
    if (merged > static_cast<size_t>(memheap::kLargestBlock))
        return 0;
    // The neighbour's list follows from its own size, so this has to happen before the merged size
    // overwrites a header.
    _Unlink(neighbour, GetExactStepFromSize(neighbourSize));
    if (neighbour < block)
        block = neighbour;
    block->fSize = -static_cast<int32>(merged);
    auto* after = reinterpret_cast<LargeBlock*>(block->Address() + merged);
    if (reinterpret_cast<const char*>(after) != block->fChunk->CarveEnd())
        memheap::StoreRelaxed(after->fTail.fWord, static_cast<int32>(merged));
    return merged;
}

void VMemCppImpl::_FreeLarge(LargeBlock* block)
{
    VMemImplAllocation* chunk = block->fChunk;
    if (chunk == nullptr)
        return;
    // The owning heap must do the release, because the lists and counters to update are its own.
    if (chunk->fHeap != this) {
        chunk->fHeap->Free(block->User());
        return;
    }
    size_t size = block->Total();
    fUsedBytes -= size;

    // A previous size of 0 marks the first block of the chunk, which has nothing before it to
    // merge with.
    if (block->PreviousTotal() != 0) {
        LargeBlock* previous = block->Preceding();
        if (previous->IsFree())
            if (const size_t merged = MergeContiguousFreeBlock(block, size, previous))
                size = merged;
    }

    if (block->Address() + size == chunk->CarveEnd()) {
        // The block and every free block right before it go back to the
        // carve area, so that no free block ends at the carve end.
        while (block->PreviousTotal() != 0) {
            // Free neighbours can still lie side by side when their joint size was too large for a
            // size word, so this may step back over several blocks.
            LargeBlock* previous = block->Preceding();
            if (!previous->IsFree())
                break;
            _Unlink(previous, GetExactStepFromSize(previous->Total()));
            block = previous;
        }
        chunk->ReduceFrom(block);
        // A carve offset of 0 means the chunk holds no block at all. It is given up only under
        // automatic growth; otherwise it stays as room for later requests.
        if (chunk->fCarveOffset == 0 && fAutoAllocation)
            _RemoveChunk(chunk);
        return;
    }

    // A header is certain to follow here, because the block does not reach the carve end. Merging
    // with it cannot reach the carve end either, as no free block ends there.
    LargeBlock* next = reinterpret_cast<LargeBlock*>(block->Address() + size);
    if (next->IsFree())
        if (const size_t merged = MergeContiguousFreeBlock(block, size, next))
            size = merged;
    _PushFree(block, size);
}

void VMemCppImpl::_RemoveChunk(VMemImplAllocation* chunk)
{
    if (chunk->fPrevious != nullptr)
        chunk->fPrevious->fNext = chunk->fNext;
    else
        fChunks = chunk->fNext;
    if (chunk->fNext != nullptr)
        chunk->fNext->fPrevious = chunk->fPrevious;
    --fChunkCount;
    if (fManager != nullptr)
        fManager->RemoveHeapChunk(chunk);
    // The chunk's header lies inside the memory being released, so unlinking and telling the
    // manager must come first.
    VSystem::VirtualFree(chunk, static_cast<size_t>(chunk->GetChunkSize()), chunk->fPhysical);
}

// Always moves the content to a new block, even when the old one would have been large enough.
void* VMemCppImpl::Realloc(void* user, size_t size)
{
    if (user == nullptr)
        return Malloc(size, false, false, 0);
    OsType tag;
    bool isObject;
    if (memheap::WordInFrontOf(user) < 0) {
        const auto* tail =
            reinterpret_cast<const memheap::BlockTail*>(static_cast<char*>(user) - memheap::kSmallHeaderSize);
        tag = tail->fTag;
        // The word of a small block is negated as a whole, so it has to be negated back before the
        // object bit can be read.
        isObject = (-static_cast<int64>(tail->fWord) & memheap::kObjectFlag) != 0;
    } else {
        const LargeBlock* block = LargeBlock::FromUser(user);
        tag = block->fTail.fTag;
        isObject = (block->Flags() & memheap::kObjectFlag) != 0;
    }
    void* moved = Malloc(size, false, isObject, tag);
    if (moved == nullptr)
        return nullptr;
    // The copy is bounded by both sizes: from a slot with 104 usable bytes, growing to 200 copies
    // 104 and shrinking to 50 copies 50.
    std::memcpy(moved, user, std::min(GetPtrSize(user), size));
    Free(user);
    return moved;
}

// Answers the room in the block, not the size once asked for: a large request of 10000 occupies
// 10240 bytes and reports 10216.
size_t VMemCppImpl::GetPtrSize(const void* user) const
{
    if (user == nullptr)
        return 0;
    if (memheap::WordInFrontOf(user) < 0)
        return static_cast<size_t>(VPageAllocationImpl::FromUser(user)->fSlotSize) - memheap::kSmallHeaderSize;
    return LargeBlock::FromUser(user)->Total() - memheap::kLargeHeaderSize;
}

int32 VMemCppImpl::GetAllocationBlockNumber(const void* user) const
{
    if (user == nullptr)
        return -1;
    if (memheap::WordInFrontOf(user) < 0)
        return VPageAllocationImpl::FromUser(user)->fOwner->GetHeap()->fHeapIndex;
    const VMemImplAllocation* chunk = LargeBlock::FromUser(user)->fChunk;
    return chunk == nullptr ? -1 : chunk->fHeap->fHeapIndex;
}

bool VMemCppImpl::CheckPtr(const void* user)
{
    if (user == nullptr || reinterpret_cast<uintptr_t>(user) % memheap::kAlignment != 0)
        return false;
    const VMemImplAllocation* chunk = fChunks;
    while (chunk != nullptr && !chunk->Contains(user))
        chunk = chunk->fNext;
    if (chunk == nullptr) {
        // A block of another heap is that heap's to check.
        VMemCppImpl* owner = fManager != nullptr ? fManager->FindHeapOf(user) : nullptr;
        // Excluding this heap keeps the call from recursing without end if the manager names it as
        // the owner.
        return owner != nullptr && owner != this && owner->CheckPtr(user);
    }
    // Memory past the carve end belongs to no block, so no header there may be read.
    if (static_cast<const char*>(user) >= chunk->CarveEnd())
        return false;
    const int32 word = memheap::WordInFrontOf(user);
    if (word >= 0) {
        const LargeBlock* block = LargeBlock::FromUser(user);
        return block->fChunk == chunk && !block->IsFree();
    }
    const size_t offset = memheap::SmallOffset(word);
    // Offset 0 is where the page's own header lies, so no slot can start there.
    if (offset == 0)
        return false;
    const VPageAllocationImpl* page = VPageAllocationImpl::FromUser(user);
    // The page address is derived from the word in front of the pointer, so it must prove to be in
    // the chunk before the page's fields are read.
    if (!chunk->Contains(page))
        return false;
    if (offset + static_cast<size_t>(page->fSlotSize) > page->fPageSize)
        return false;
    return !page->IsBlockFree(user);
}

// Steps through the blocks by their own sizes and has each page check itself. A chunk with nothing
// carved passes at once.
bool VMemCppImpl::Check()
{
    for (VMemImplAllocation* chunk = fChunks; chunk != nullptr; chunk = chunk->fNext) {
        LargeBlock* block = chunk->FirstBlock();
        while (block->Address() < chunk->CarveEnd()) {
            const size_t size = block->Total();
            // A size that would not move the walk forward or past the carve
            // end means a broken chain.
            if (size == 0 || block->Address() + size > chunk->CarveEnd())
                return false;
            if (!block->IsFree() && (block->Flags() & memheap::kPageFlag) != 0 &&
                !static_cast<const VPageAllocationImpl*>(block->User())->Check())
                return false;
            block = block->Following();
        }
    }
    return true;
}

bool VMemCppImpl::AddAllocation(size_t size, const void* addressHint, bool physical)
{
    if (size < kSmallestChunk)
        return false;
    void* memory = physical ? VSystem::VirtualAllocPhysicalMemory(size, addressHint, nullptr)
                            : VSystem::VirtualAlloc(size, addressHint);
    if (memory == nullptr)
        return false;
    // On refusal the memory still belongs to this method, which hands it back to the system.
    if (!AddAlreadyAllocatedMem(memory, size, physical)) {
        VSystem::VirtualFree(memory, size, physical);
        return false;
    }
    return true;
}

bool VMemCppImpl::AddAlreadyAllocatedMem(void* memory, size_t size, bool physical)
{
    // Memory that cannot even hold the chunk's header is not a chunk.
    if (memory == nullptr || size <= VMemImplAllocation::kOverhead)
        return false;
    // Indexing comes before the header is written and the chunk linked, so a refusal leaves
    // nothing to undo.
    if (fManager != nullptr && !fManager->AddHeapChunk(memory, size, this))
        return false;
    auto* chunk = new (memory) VMemImplAllocation;
    chunk->Init(this, size, physical);
    // The new chunk goes to the front, and _MallocLarge relies on this when it carves from fChunks
    // right after growing.
    chunk->fNext = fChunks;
    if (fChunks != nullptr)
        fChunks->fPrevious = chunk;
    fChunks = chunk;
    ++fChunkCount;
    fTotalChunkBytes += size;
    if (fManager != nullptr)
        fManager->AddToVirtualTotal(size);
    return true;
}

int32 VMemCppImpl::CountAllocations() const
{
    return fChunkCount;
}

void VMemCppImpl::SetAutoAllocationState(bool automatic)
{
    // Governs both directions: whether a failed search adds a chunk, and whether a chunk is
    // released when its last block goes. Switching it on does not release chunks that are already
    // empty.
    fAutoAllocation = automatic;
}

void VMemCppImpl::GetStats(VMemStats& stats, int16 heapIndex)
{
    for (VMemImplAllocation* chunk = fChunks; chunk != nullptr; chunk = chunk->fNext) {
        LargeBlock* block = chunk->FirstBlock();
        // In the layout, -2 opens a chunk with its first block's address and the heap index. After
        // it, 0 marks free space, -1 a used block, and a page gives its slot size and used count.
        stats.fLayout.push_back({reinterpret_cast<uint64>(block), -2, heapIndex});
        while (block->Address() < chunk->CarveEnd()) {
            const size_t size = block->Total();
            // A size of 0 would keep the walk on the same block forever.
            if (size == 0)
                break;
            stats.fBiggestBlock = std::max<uint64>(stats.fBiggestBlock, size);
            ++stats.fNbBigBlocks;
            if (block->IsFree()) {
                stats.fBiggestFreeBlock = std::max<uint64>(stats.fBiggestFreeBlock, size);
                ++stats.fNbFreeBigBlocks;
                stats.fFreeMem += size;
                ++stats.fOtherBlocksBySize[size].fFree;
                stats.fLayout.push_back({size, 0, 0});
            } else if ((block->Flags() & memheap::kPageFlag) != 0) {
                ++stats.fNbUsedBigBlocks;
                ++stats.fNbPages;
                stats.fUsedMem += size;
                const auto* page = static_cast<const VPageAllocationImpl*>(block->User());
                bool full = false;
                page->GetStats(stats, full);
                VPageCountInfo& pages = stats.fPagesBySize[size];
                ++(full ? pages.fFull : pages.fPartial);
                stats.fLayout.push_back({size, page->fSlotSize, page->fUsedCount});
            } else {
                ++stats.fNbUsedBigBlocks;
                stats.fUsedMem += size;
                ++stats.fOtherBlocksBySize[size].fUsed;
                stats.AddUsedBlock(block->User(), size, (block->Flags() & memheap::kObjectFlag) != 0,
                                   block->fTail.fTag);
                stats.fLayout.push_back({size, -1, 0});
            }
            block = block->Following();
        }
        // The uncarved room counts as free memory and may be the biggest free block, but it does
        // not raise the block counts.
        const uint64 rest = chunk->GetRoom();
        stats.fFreeMem += rest;
        stats.fBiggestBlock = std::max(stats.fBiggestBlock, rest);
        stats.fBiggestFreeBlock = std::max(stats.fBiggestFreeBlock, rest);
        stats.fLayout.push_back({rest, 0, 0});
    }
}

uint64 VMemCppImpl::GetTotalAllocation() const
{
    return fTotalChunkBytes;
}

void VMemCppImpl::GetMemUsageInfo(uint64& total, uint64& used) const
{
    total = fTotalChunkBytes;
    used = fUsedBytes;
}

}  // namespace vemo

/*
 * Gives the tests direct reads of a heap's internal state and a check of its whole layout. Verify
 * works in passes that build on one another: the chunk walk gathers the free blocks and adds up
 * the bytes in use, the list walk matches the free lists against that set, the page walk checks
 * the lists of small-slot pages, and the sum is compared with the heap's counter at the end. It
 * stops at the first mismatch. The code here takes no lock, so no other thread may change the heap
 * meanwhile.
 */
#pragma once
// White-box access to a toolbox heap for the tests: its chunks, free lists and
// counters, and a full walk that checks every invariant of its layout.

#include <set>
#include <sstream>
#include <string>

#include "toolbox/foundation/VMemCppImpl.h"
#include "toolbox/foundation/VMemImplAllocation.h"
#include "toolbox/foundation/VSystem.h"

namespace vemo {

struct VMemCppImplTestAccess {
    using LargeBlock = memheap::LargeBlock;

    static VMemImplAllocation* Chunks(VMemCppImpl& heap) { return heap.fChunks; }
    // The index is not checked; it must lie in 0 to kListCount - 1.
    static LargeBlock* ListHead(VMemCppImpl& heap, int32 list) { return heap.fFreeLists[list]; }
    static uint64 UsedBytes(const VMemCppImpl& heap) { return heap.fUsedBytes; }
    static VMemThreadImpl& Small(VMemCppImpl& heap) { return heap.fSmall; }

    static size_t CountList(VMemCppImpl& heap, int32 list)
    {
        size_t count = 0;
        for (LargeBlock* block = heap.fFreeLists[list]; block != nullptr; block = block->GetLinks()->fNext)
            ++count;
        return count;
    }
    static size_t CountFreeBlocks(VMemCppImpl& heap)
    {
        size_t count = 0;
        for (int32 list = 0; list < VMemCppImpl::kListCount; ++list)
            count += CountList(heap, list);
        return count;
    }

    // Gives the chunks back to the system (heaps keep them otherwise).
    static void ReleaseChunks(VMemCppImpl& heap)
    {
        for (VMemImplAllocation* chunk = heap.fChunks; chunk != nullptr;) {
            // The header that holds fNext lies in the memory about to be given back, so the link
            // is read first.
            VMemImplAllocation* next = chunk->fNext;
            VSystem::VirtualFree(chunk, static_cast<size_t>(chunk->GetChunkSize()), chunk->fPhysical);
            chunk = next;
        }
        // Just the chunk list is reset. Free lists and small pages may still point into the
        // released memory, so the heap must not serve blocks afterwards.
        heap.fChunks = nullptr;
    }

    // Walks every chunk, list and page; answers an empty text when the heap
    // is sound, else what is wrong.
    static std::string Verify(VMemCppImpl& heap)
    {
        std::ostringstream why;
        std::set<const LargeBlock*> freeInChunks;
        uint64 used = 0;
        for (VMemImplAllocation* chunk = heap.fChunks; chunk != nullptr; chunk = chunk->fNext) {
            if (chunk->fHeap != &heap)
                return "chunk of another heap";
            if (chunk->fCarveOffset > chunk->fCapacity)
                return "carve offset beyond the capacity";
            LargeBlock* block = chunk->FirstBlock();
            size_t previousSize = 0;
            bool previousFree = false;
            while (block->Address() < chunk->CarveEnd()) {
                const size_t size = block->Total();
                // The walk relies on this size to reach the next block, so a zero, unaligned or
                // overlong one ends it before anything else is read through it.
                if (size == 0 || size % memheap::kAlignment != 0 || block->Address() + size > chunk->CarveEnd()) {
                    why << "bad block size " << size;
                    return why.str();
                }
                if (block->fChunk != chunk)
                    return "block names another chunk";
                // Each block repeats the size of the one before it, and the first holds 0. After a
                // block of 64 bytes the next must say 64.
                if (block->PreviousTotal() != previousSize) {
                    why << "previous size " << block->PreviousTotal() << " instead of " << previousSize;
                    return why.str();
                }
                if (block->IsFree()) {
                    if (previousFree)
                        return "two adjacent free blocks";
                    freeInChunks.insert(block);
                } else if ((block->Flags() & memheap::kPageFlag) != 0) {
                    const auto* page = static_cast<const VPageAllocationImpl*>(block->User());
                    if (page->fOwner != &heap.fSmall)
                        return "page of another allocator";
                    if (!page->Check())
                        return "page check failed";
                    if (page->fUsedCount == 0)
                        return "empty page kept";
                    size_t slot = 0;
                    const int32 sizeClass = VMemThreadImpl::GetStepFromSize(static_cast<size_t>(page->fSlotSize), slot);
                    // The first page of a class list has no previous page, so it is recognised as
                    // the list's head instead.
                    const bool linked = page->fPrevious != nullptr || heap.fSmall.GetFirstPage(sizeClass) == page;
                    // A page must be either full or listed, not both and not neither, so equal
                    // values are the error.
                    if (linked == page->IsFull())
                        return page->IsFull() ? "full page listed" : "page with room not listed";
                    const auto slotSize = static_cast<uint64>(page->fSlotSize);
                    // A page counts its overhead and its used slots but not its free ones: a
                    // 4096-byte block with 60 slots of 64, 10 of them used, adds 4096 - 3840 + 640
                    // = 896.
                    used += size - static_cast<uint64>(page->fCapacity) * slotSize +
                            static_cast<uint64>(page->fUsedCount) * slotSize;
                } else {
                    used += size;
                }
                previousFree = block->IsFree();
                previousSize = size;
                block = block->Following();
            }
            if (previousFree)
                return "free block at the carve end";
            // For a chunk with nothing carved yet both sides must be 0.
            if (chunk->fLastCarvedSize != previousSize)
                return "last carved size wrong";
        }
        size_t listed = 0;
        for (int32 list = 0; list < VMemCppImpl::kListCount; ++list) {
            const LargeBlock* previous = nullptr;
            // One bit per list, 64 to a word: list 70 is bit 6 of word 1.
            const bool marked = (heap.fNonEmptyLists[list / 64] >> (list % 64)) & 1;
            if (marked != (heap.fFreeLists[list] != nullptr))
                return "list bitmap out of date";
            for (LargeBlock* block = heap.fFreeLists[list]; block != nullptr; block = block->GetLinks()->fNext) {
                if (!block->IsFree() || VMemCppImpl::GetExactStepFromSize(block->Total()) != list)
                    return "block in the wrong list";
                if (block->GetLinks()->fPrevious != previous)
                    return "broken backward link";
                if (freeInChunks.count(block) == 0)
                    return "listed block not in a chunk";
                previous = block;
                ++listed;
            }
        }
        // Every listed block was found in a chunk, and the backward links and the one list per
        // size keep a block from being counted twice. Equal counts therefore mean that no free
        // block is missing.
        if (listed != freeInChunks.size())
            return "free block missing from the lists";
        for (int32 sizeClass = 0; sizeClass < VMemThreadImpl::kClassCount; ++sizeClass) {
            for (VPageAllocationImpl* page = heap.fSmall.GetFirstPage(sizeClass); page != nullptr; page = page->fNext) {
                size_t slotSize = 0;
                if (VMemThreadImpl::GetStepFromSize(static_cast<size_t>(page->fSlotSize), slotSize) != sizeClass)
                    return "page in the wrong class list";
                if (page->IsFull())
                    return "full page listed";
            }
        }
        if (used != heap.fUsedBytes) {
            why << "bytes in use " << heap.fUsedBytes << " but blocks hold " << used;
            return why.str();
        }
        return {};
    }
};

}  // namespace vemo

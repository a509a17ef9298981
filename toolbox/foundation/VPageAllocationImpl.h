#pragma once
// A page of small blocks of one size class: the user data of a large block,
// a 56-byte header, then equal slots carved one after the other. Each slot has
// an 8-byte header (minus its offset in the page plus the object flag and the
// size class, see memheap::SmallWord, then the tag) in front of the user data. Freed slots are linked through the
// first 8 bytes of their user data.
//
// The page only manages its slots; the small-block allocator that owns it
// keeps the class lists and the heap's bookkeeping.

#include <cstring>
#include <new>

#include "toolbox/foundation/VMemBlockHeader.h"

namespace vemo {

class VMemStats;
class VMemThreadImpl;

class VPageAllocationImpl {
public:
    static constexpr size_t kHeaderSize = 56;

    VPageAllocationImpl(VMemThreadImpl* owner, size_t pageSize, size_t slotSize)
        : fOwner(owner), fPageSize(pageSize), fCapacity(static_cast<int16>((pageSize - kHeaderSize) / slotSize)),
          fSlotSize(static_cast<int16>(slotSize))
    {
    }

    // A slot of this page's size, its header written; null when the page has
    // no room.
    void* Malloc(size_t slotSize, bool isObject, OsType tag)
    {
        char* slot = fFirstFree;
        if (slot != nullptr) {
            std::memcpy(&fFirstFree, slot + memheap::kSmallHeaderSize, sizeof fFirstFree);
            --fFreeCount;
        } else {
            if (fCarveOffset + slotSize > fPageSize)
                return nullptr;
            slot = Address() + fCarveOffset;
            fCarveOffset += slotSize;
        }
        ++fUsedCount;
        const auto offset = static_cast<size_t>(slot - Address());
        size_t classSlot = 0;
        auto* tail = new (slot) memheap::BlockTail;
        tail->fWord = memheap::SmallWord(offset, memheap::SmallSizeClass(slotSize, classSlot), isObject);
        tail->fTag = tag;
        return slot + memheap::kSmallHeaderSize;
    }

    // Puts the slot of a user pointer first in the free list.
    void Free(void* user)
    {
        char* slot = static_cast<char*>(user) - memheap::kSmallHeaderSize;
        std::memcpy(slot + memheap::kSmallHeaderSize, &fFirstFree, sizeof fFirstFree);
        fFirstFree = slot;
        ++fFreeCount;
        --fUsedCount;
    }

    // True for a block outside the page or found in its free list.
    bool IsBlockFree(const void* user) const;
    // The consistency of the counts, the free list and the slot headers.
    bool Check() const;
    // Adds the page's slot figures to the record (the heap counted the page
    // block itself as used memory); `full` tells whether every slot is in use.
    void GetStats(VMemStats& stats, bool& full) const;

    bool IsFull() const { return fUsedCount == fCapacity; }
    char* Address() { return reinterpret_cast<char*>(this); }
    const char* Address() const { return reinterpret_cast<const char*>(this); }

    // The page of a small block's user pointer.
    static VPageAllocationImpl* FromUser(const void* user)
    {
        const size_t offset = memheap::SmallOffset(memheap::WordInFrontOf(user));
        return reinterpret_cast<VPageAllocationImpl*>(const_cast<char*>(static_cast<const char*>(user)) -
                                                      memheap::kSmallHeaderSize - offset);
    }

    VMemThreadImpl* fOwner;
    char* fFirstFree = nullptr;
    VPageAllocationImpl* fNext = nullptr;
    VPageAllocationImpl* fPrevious = nullptr;
    uint64 fPageSize;
    uint64 fCarveOffset = kHeaderSize;
    int16 fFreeCount = 0;
    int16 fUsedCount = 0;
    int16 fCapacity;
    int16 fSlotSize;
};

static_assert(sizeof(VPageAllocationImpl) == VPageAllocationImpl::kHeaderSize);

}  // namespace vemo

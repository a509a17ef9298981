#pragma once
// One chunk of virtual memory of a toolbox heap: a 56-byte header at the start
// of the chunk, then the large blocks carved from it one after the other. The
// carve offset counts the bytes of the capacity that blocks occupy; the rest
// of the capacity is the carve area.

#include <new>

#include "toolbox/foundation/VMemBlockHeader.h"

namespace vemo {

class VMemCppImpl;

class VMemImplAllocation {
public:
    static constexpr size_t kHeaderSize = 56;
    // The capacity is the chunk's size minus this.
    static constexpr size_t kOverhead = 64;

    // Writes the header of a chunk of `size` bytes at the start of the chunk.
    void Init(VMemCppImpl* heap, size_t size, bool physical);

    // Carves a block of `size` bytes (a multiple of 16) at the end of the used
    // part and adds its size to `counter`. The caller checked the room.
    memheap::LargeBlock* AllocateAtTheEnd(size_t size, uint64& counter, bool isObject, bool isPage, OsType tag)
    {
        auto* block = new (reinterpret_cast<char*>(this) + kHeaderSize + fCarveOffset) memheap::LargeBlock;
        block->fChunk = this;
        block->fSize =
            static_cast<int32>(size) | (isObject ? memheap::kObjectFlag : 0) | (isPage ? memheap::kPageFlag : 0);
        block->fReserved = 0;
        block->fTail.fWord = static_cast<int32>(fLastCarvedSize);
        block->fTail.fTag = tag;
        fCarveOffset += size;
        fLastCarvedSize = size;
        counter += size;
        return block;
    }
    // Whether the block ends where the carve area begins.
    bool IsLastBlock(const memheap::LargeBlock* block) const;
    // Whether the address lies between the first block and the end of the
    // capacity.
    bool Contains(const void* address) const;
    // Gives the space from the block to the carve end back to the carve area.
    void ReduceFrom(const memheap::LargeBlock* block);

    size_t GetRoom() const { return static_cast<size_t>(fCapacity - fCarveOffset); }
    memheap::LargeBlock* FirstBlock()
    {
        return reinterpret_cast<memheap::LargeBlock*>(reinterpret_cast<char*>(this) + kHeaderSize);
    }
    const char* CarveEnd() const { return reinterpret_cast<const char*>(this) + kHeaderSize + fCarveOffset; }
    uint64 GetChunkSize() const { return fCapacity + kOverhead; }

    VMemCppImpl* fHeap;
    VMemImplAllocation* fNext;      // older
    VMemImplAllocation* fPrevious;  // newer
    uint64 fCapacity;
    uint64 fCarveOffset;
    uint64 fLastCarvedSize;
    bool fPhysical;
};

static_assert(sizeof(VMemImplAllocation) == VMemImplAllocation::kHeaderSize);

}  // namespace vemo

#pragma once
// The headers in front of the blocks of the toolbox heaps.
//
// Every block handed out is preceded by eight bytes whose first 32 bits tell
// the two kinds apart: negative for a small block (a slot of a page), zero or
// positive for a large block (there they hold the size of the block before it
// in its chunk). Every user pointer is 16-byte aligned: chunks are page
// aligned, the first block's data lies 80 bytes into its chunk, and every
// block and slot size is a multiple of 16.

#include <atomic>
#include <cstring>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VMemImplAllocation;

namespace memheap {

inline constexpr size_t kAlignment = 16;
inline constexpr size_t kLargeHeaderSize = 24;
inline constexpr size_t kSmallHeaderSize = 8;
// Size word flags of a large block in use.
inline constexpr int32 kObjectFlag = 1;
inline constexpr int32 kPageFlag = 2;
inline constexpr int32 kFlagMask = kObjectFlag | kPageFlag;
// Largest total size a size word can hold, and the largest merged free block.
inline constexpr int64 kLargestBlock = 2147483647;

constexpr size_t RoundUp(size_t size, size_t step)
{
    return (size + step - 1) / step * step;
}

// The size class of a small request (user size plus the slot header) and its
// slot size: steps of 16 bytes up to 1024, of 64 up to 4096, of 256 above.
constexpr int32 SmallSizeClass(size_t request, size_t& slotSize)
{
    if (request <= 1024) {
        slotSize = RoundUp(request, 16);
        return static_cast<int32>((request + 15) / 16);
    }
    if (request <= 4096) {
        slotSize = RoundUp(request, 64);
        return static_cast<int32>((request - 961) / 64 + 65);
    }
    slotSize = RoundUp(request, 256);
    return static_cast<int32>((request - 3841) / 256 + 114);
}

// The word of a small block is minus the sum of the slot's offset in its page
// (below 2^17, even), the object flag (bit 0) and the slot's size class
// shifted above the offset, so that a release learns the class from the word
// alone, without reading the page.
inline constexpr int32 kSmallClassShift = 17;
inline constexpr int64 kSmallOffsetMask = (int64{1} << kSmallClassShift) - 2;

constexpr int32 SmallWord(size_t offset, int32 sizeClass, bool isObject)
{
    return static_cast<int32>(
        -(static_cast<int64>(offset) + (int64{sizeClass} << kSmallClassShift) + (isObject ? kObjectFlag : 0)));
}
constexpr size_t SmallOffset(int32 word)
{
    return static_cast<size_t>(-static_cast<int64>(word) & kSmallOffsetMask);
}
constexpr int32 SmallClass(int32 word)
{
    return static_cast<int32>(-static_cast<int64>(word) >> kSmallClassShift);
}

// The eight bytes in front of every user pointer.
struct BlockTail {
    // Large block: the total size of the block before it (0 for the first).
    // Small block: minus (the slot's offset in its page + the object flag).
    int32 fWord;
    OsType fTag;
};

// The eight bytes in front of a block may be read or written without the
// manager's lock: a thread reads the word of a block it frees into its thread
// cache (while a neighbour's release may rewrite a large block's
// previous-size word under the lock), and rewrites the header of a small
// block it takes from its cache (while the statistics may read it under the
// lock). Those accesses are relaxed atomic ones, plain moves on common
// processors.
inline int32 LoadRelaxed(const int32& field)
{
    return std::atomic_ref<int32>(const_cast<int32&>(field)).load(std::memory_order_relaxed);
}

inline void StoreRelaxed(int32& field, int32 value)
{
    std::atomic_ref<int32>(field).store(value, std::memory_order_relaxed);
}

inline BlockTail& TailInFrontOf(const void* user)
{
    return *reinterpret_cast<BlockTail*>(const_cast<char*>(static_cast<const char*>(user)) - kSmallHeaderSize);
}

// Reads the discriminating word in front of a user pointer.
inline int32 WordInFrontOf(const void* user)
{
    return LoadRelaxed(TailInFrontOf(user).fWord);
}

// The tag in front of a user pointer.
inline OsType TagInFrontOf(const void* user)
{
    return LoadRelaxed(TailInFrontOf(user).fTag);
}

// A large block: its header, then the user data. A free block keeps the links
// of its free list in the first 16 bytes of its user data.
struct LargeBlock {
    VMemImplAllocation* fChunk;
    // In use: total size (header included) with the flags; free: minus the
    // total size.
    int32 fSize;
    int32 fReserved;
    BlockTail fTail;

    struct Links {
        LargeBlock* fNext;
        LargeBlock* fPrevious;
    };

    bool IsFree() const { return fSize < 0; }
    // The total size, whether the block is free or in use.
    size_t Total() const
    {
        return fSize < 0 ? static_cast<size_t>(-static_cast<int64>(fSize)) : static_cast<size_t>(fSize & ~kFlagMask);
    }
    int32 Flags() const { return fSize < 0 ? 0 : fSize & kFlagMask; }
    size_t PreviousTotal() const { return static_cast<size_t>(fTail.fWord); }

    char* Address() { return reinterpret_cast<char*>(this); }
    void* User() { return Address() + kLargeHeaderSize; }
    Links* GetLinks() { return reinterpret_cast<Links*>(User()); }
    LargeBlock* Following() { return reinterpret_cast<LargeBlock*>(Address() + Total()); }
    LargeBlock* Preceding() { return reinterpret_cast<LargeBlock*>(Address() - PreviousTotal()); }

    static LargeBlock* FromUser(const void* user)
    {
        return reinterpret_cast<LargeBlock*>(const_cast<char*>(static_cast<const char*>(user)) - kLargeHeaderSize);
    }
};

static_assert(sizeof(LargeBlock) == kLargeHeaderSize);
static_assert(sizeof(BlockTail) == kSmallHeaderSize);

}  // namespace memheap
}  // namespace vemo

/*
 * Inspects a page of small slots without changing it: whether a slot is free, whether the
 * bookkeeping is consistent, and what the page adds to the memory statistics. All three walk the
 * free list, whose links sit in the user data of free slots, or the carved slots, which lie back
 * to back from the page header up to fCarveOffset.
 */
#include "toolbox/foundation/VPageAllocationImpl.h"

#include "toolbox/foundation/VMemStats.h"

namespace vemo {

namespace {

// The link stored in a free slot.
const char* NextFree(const char* slot)
{
    // Links point to the start of a slot, not to its user data, while the link itself is stored
    // behind the 8-byte slot header, which thus stays intact in a free slot.
    const char* next;
    std::memcpy(&next, slot + memheap::kSmallHeaderSize, sizeof next);
    return next;
}

}  // namespace

bool VPageAllocationImpl::IsBlockFree(const void* user) const
{
    const char* slot = static_cast<const char*>(user) - memheap::kSmallHeaderSize;
    const char* begin = Address() + kHeaderSize;
    const char* end = Address() + fPageSize;
    if (slot < begin || slot >= end)
        return true;
    for (const char* link = fFirstFree; link != nullptr; link = NextFree(link)) {
        // The range is tested before the loop reads the next link through this one; a broken list
        // counts the block as free.
        if (link < begin || link >= end)
            return true;
        if (link == slot)
            return true;
    }
    return false;
}

bool VPageAllocationImpl::Check() const
{
    if (fUsedCount < 0 || fUsedCount > fCapacity)
        return false;
    // With a free count of 0 the list must be empty; a nonzero count is compared with the real
    // number of links after the walk.
    if (fFreeCount == 0 ? fFirstFree != nullptr : (fFreeCount < 1 || fFreeCount > fCapacity))
        return false;
    if (fSlotSize <= 0)
        return false;
    const char* begin = Address() + kHeaderSize;
    const char* end = Address() + fPageSize;
    size_t classSlot = 0;
    const int32 sizeClass = memheap::SmallSizeClass(static_cast<size_t>(fSlotSize), classSlot);
    int32 links = 0;
    for (const char* link = fFirstFree; link != nullptr; link = NextFree(link)) {
        // A link outside the page, or met twice (more links than slots),
        // ends the walk.
        if (link < begin || link >= end || links > fCapacity)
            return false;
        ++links;
    }
    if (links != fFreeCount)
        return false;
    // Only carved slots have a header to compare. With 32-byte slots they start at offsets 56, 88,
    // 120 and so on, and free ones are checked too.
    for (uint64 offset = kHeaderSize; offset + static_cast<uint64>(fSlotSize) <= fCarveOffset;
         offset += static_cast<uint64>(fSlotSize)) {
        const int32 word = memheap::WordInFrontOf(Address() + offset + memheap::kSmallHeaderSize);
        if (memheap::SmallOffset(word) != offset || memheap::SmallClass(word) != sizeClass)
            return false;
    }
    return true;
}

void VPageAllocationImpl::GetStats(VMemStats& stats, bool& full) const
{
    full = fUsedCount == fCapacity;
    const auto slotSize = static_cast<uint64>(fSlotSize);
    const uint64 slotSpace = static_cast<uint64>(fCapacity) * slotSize;
    // All slot space moves from used to free first, and each used slot is moved back in the loop.
    // With 507 slots of 16 bytes, 8112 bytes move over and three used slots bring 48 back.
    stats.fUsedMem -= slotSpace;
    stats.fFreeMem += slotSpace;
    VBlockCountInfo& sizeInfo = stats.fSmallBlocksBySize[slotSize];
    sizeInfo.fUsed += fUsedCount;
    // Slots not yet carved count as free here, whereas fNbFreeSmallBlocks below counts carved ones
    // only.
    sizeInfo.fFree += fCapacity - fUsedCount;
    // A slot size of 0 would keep the loop below from advancing.
    if (slotSize == 0)
        return;
    for (uint64 offset = kHeaderSize; offset + slotSize <= fCarveOffset; offset += slotSize) {
        const char* user = Address() + offset + memheap::kSmallHeaderSize;
        ++stats.fNbSmallBlocks;
        if (IsBlockFree(user)) {
            ++stats.fNbFreeSmallBlocks;
            continue;
        }
        ++stats.fNbUsedSmallBlocks;
        stats.fFreeMem -= slotSize;
        stats.fUsedMem += slotSize;
        // The header word is stored negated, so it is negated back before the flag is tested.
        const bool isObject = (-static_cast<int64>(memheap::WordInFrontOf(user)) & memheap::kObjectFlag) != 0;
        stats.AddUsedBlock(user, slotSize, isObject, memheap::TagInFrontOf(user));
    }
}

}  // namespace vemo

/*
 * Writes a chunk's header and does the address arithmetic on its blocks; the carve offset and the
 * last carved size must change together.
 */
#include "toolbox/foundation/VMemImplAllocation.h"

#include <new>

namespace vemo {

using memheap::LargeBlock;

void VMemImplAllocation::Init(VMemCppImpl* heap, size_t size, bool physical)
{
    fHeap = heap;
    fNext = nullptr;
    fPrevious = nullptr;
    // A size below kOverhead would wrap this unsigned subtraction; 1024 bytes give a capacity of
    // 960.
    fCapacity = size - kOverhead;
    fCarveOffset = 0;
    fLastCarvedSize = 0;
    fPhysical = physical;
}

bool VMemImplAllocation::IsLastBlock(const LargeBlock* block) const
{
    return reinterpret_cast<const char*>(block) + block->Total() == CarveEnd();
}

bool VMemImplAllocation::Contains(const void* address) const
{
    const char* first = reinterpret_cast<const char*>(this) + kHeaderSize;
    const auto* at = static_cast<const char*>(address);
    return at >= first && at < first + fCapacity;
}

void VMemImplAllocation::ReduceFrom(const LargeBlock* block)
{
    const char* first = reinterpret_cast<const char*>(this) + kHeaderSize;
    fCarveOffset = static_cast<uint64>(reinterpret_cast<const char*>(block) - first);
    // The block before this one is last again, and the next carve stores its size as the previous
    // total.
    fLastCarvedSize = block->PreviousTotal();
}

}  // namespace vemo

#include "toolbox/foundation/VMemImplAllocation.h"

#include <new>

namespace vemo {

using memheap::LargeBlock;

void VMemImplAllocation::Init(VMemCppImpl* heap, size_t size, bool physical)
{
    fHeap = heap;
    fNext = nullptr;
    fPrevious = nullptr;
    fCapacity = size - kOverhead;
    fCarveOffset = 0;
    fLastCarvedSize = 0;
    fPhysical = physical;
}

LargeBlock* VMemImplAllocation::AllocateAtTheEnd(size_t size, uint64& counter, bool isObject, bool isPage, OsType tag)
{
    char* at = reinterpret_cast<char*>(this) + kHeaderSize + fCarveOffset;
    auto* block = new (at) LargeBlock;
    block->fChunk = this;
    block->fSize = static_cast<int32>(size) | (isObject ? memheap::kObjectFlag : 0) | (isPage ? memheap::kPageFlag : 0);
    block->fReserved = 0;
    block->fTail.fWord = static_cast<int32>(fLastCarvedSize);
    block->fTail.fTag = tag;
    fCarveOffset += size;
    fLastCarvedSize = size;
    counter += size;
    return block;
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
    fLastCarvedSize = block->PreviousTotal();
}

}  // namespace vemo

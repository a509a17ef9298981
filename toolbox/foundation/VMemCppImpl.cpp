#include "toolbox/foundation/VMemCppImpl.h"

#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VSystem.h"

namespace vemo {

namespace {

constexpr size_t kSmallestChunk = 65536;

}  // namespace

VMemCppImpl::VMemCppImpl(int32 heapIndex) : fHeapIndex(heapIndex) {}

void VMemCppImpl::Init(VCppMemMgr* manager)
{
    fManager = manager;
}

void* VMemCppImpl::Malloc(size_t /*size*/, bool /*forceLarge*/, bool /*isObject*/, OsType /*tag*/)
{
    return nullptr;
}

void VMemCppImpl::Free(void* /*block*/) {}

void* VMemCppImpl::Realloc(void* /*block*/, size_t /*size*/)
{
    return nullptr;
}

size_t VMemCppImpl::GetPtrSize(const void* /*block*/) const
{
    return 0;
}

bool VMemCppImpl::CheckPtr(const void* /*block*/)
{
    return true;
}

bool VMemCppImpl::Check()
{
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
    AddAlreadyAllocatedMem(memory, size, physical);
    return true;
}

void VMemCppImpl::AddAlreadyAllocatedMem(void* memory, size_t size, bool physical)
{
    fChunks.insert(fChunks.begin(), Chunk{memory, size, physical});
    fTotalChunkBytes += size;
    if (fManager != nullptr)
        fManager->AddToVirtualTotal(size);
}

int32 VMemCppImpl::CountAllocations() const
{
    return static_cast<int32>(fChunks.size());
}

void VMemCppImpl::SetAutoAllocationState(bool automatic)
{
    fAutoAllocation = automatic;
}

void VMemCppImpl::GetStats(VMemStats& /*stats*/, int16 /*heapIndex*/) {}

uint64 VMemCppImpl::GetTotalAllocation() const
{
    return fTotalChunkBytes;
}

void VMemCppImpl::GetMemUsageInfo(uint64& total, uint64& used) const
{
    total = fTotalChunkBytes;
    used = fUsedBytes;
}

int32 VMemCppImpl::GetAllocationBlockNumber(const void* /*block*/) const
{
    return fHeapIndex;
}

}  // namespace vemo

#include "toolbox/foundation/VMemCppImpl_stdlib.h"

#include <cstdlib>

#include "platform/SystemHeap.h"

namespace vemo {

namespace {

// What the system allocator reports as its size, for callers that ask.
constexpr uint64 kReportedSystemSize = 1048576;

}  // namespace

void VMemCppImpl_stdlib::Init(VCppMemMgr* /*manager*/) {}

void* VMemCppImpl_stdlib::Malloc(size_t size, bool /*forceLarge*/, bool /*isObject*/, OsType /*tag*/)
{
    return std::malloc(size);
}

void VMemCppImpl_stdlib::Free(void* block)
{
    std::free(block);
}

void* VMemCppImpl_stdlib::Realloc(void* block, size_t size)
{
    return std::realloc(block, size);
}

size_t VMemCppImpl_stdlib::GetPtrSize(const void* block) const
{
    return platform::SystemBlockSize(block);
}

bool VMemCppImpl_stdlib::CheckPtr(const void* /*block*/)
{
    return true;
}

bool VMemCppImpl_stdlib::Check()
{
    return true;
}

bool VMemCppImpl_stdlib::AddAllocation(size_t /*size*/, const void* /*addressHint*/, bool /*physical*/)
{
    return false;
}

int32 VMemCppImpl_stdlib::CountAllocations() const
{
    return 1;
}

void VMemCppImpl_stdlib::SetAutoAllocationState(bool /*automatic*/) {}

void VMemCppImpl_stdlib::GetStats(VMemStats& /*stats*/, int16 /*heapIndex*/) {}

uint64 VMemCppImpl_stdlib::GetTotalAllocation() const
{
    return kReportedSystemSize;
}

void VMemCppImpl_stdlib::GetMemUsageInfo(uint64& total, uint64& used) const
{
    total = kReportedSystemSize;
    used = 0;
}

}  // namespace vemo

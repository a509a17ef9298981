#include "toolbox/foundation/mac/XMacSystem.h"

#include "platform/SystemInfo.h"
#include "platform/VirtualMemory.h"

namespace vemo {

namespace {

// A failed query or a value below 2 gives 1.
uint32 AtLeastOne(unsigned count)
{
    return count < 2 ? 1u : static_cast<uint32>(count);
}

}  // namespace

uint32 XMacSystem::GetNumberOfLogicalProcessors()
{
    static const uint32 count = AtLeastOne(platform::LogicalProcessorCount());
    return count;
}

uint32 XMacSystem::GetNumberOfPhysicalProcessors()
{
    static const uint32 count = AtLeastOne(platform::PhysicalProcessorCount());
    return count;
}

size_t XMacSystem::GetVMPageSize()
{
    return platform::PageSize();
}

void* XMacSystem::VirtualAlloc(size_t size, const void* address)
{
    return platform::MapPages(size, address);
}

void XMacSystem::VirtualFree(void* pointer, size_t size)
{
    platform::UnmapPages(pointer, size);
}

bool XMacSystem::VirtualQuery(const void* pointer, size_t* size, uint32* isFree, const void** base)
{
    const void* regionStart = nullptr;
    size_t regionSize = 0;
    size_t answerSize = 0;
    uint32 answerFree = 0;
    const void* answerBase = nullptr;
    if (platform::FindMappedRegion(pointer, regionStart, regionSize)) {
        if (pointer < regionStart) {
            answerSize = static_cast<size_t>(static_cast<const char*>(regionStart) - static_cast<const char*>(pointer));
            answerFree = 1;
            answerBase = pointer;
        } else {
            answerSize = regionSize;
            answerBase = regionStart;
        }
    }
    if (size != nullptr)
        *size = answerSize;
    if (isFree != nullptr)
        *isFree = answerFree;
    if (base != nullptr)
        *base = answerBase;
    return answerSize != 0;
}

}  // namespace vemo

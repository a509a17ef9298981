#include "toolbox/foundation/VSystem.h"

#include <cstdint>

#include "platform/SystemInfo.h"
#include "toolbox/foundation/mac/XMacSystem.h"

namespace vemo {

uint32 VSystem::GetCurrentTicks()
{
    // Truncation to 32 bits makes the count wrap around, as documented.
    return static_cast<uint32>(platform::MonotonicNanoseconds() / (1000000000u / 60u));
}

uint32 VSystem::GetCurrentDeltaTicks(uint32 start)
{
    const uint32 now = GetCurrentTicks();
    return now >= start ? now - start : start - now;
}

uint32 VSystem::GetCurrentTime()
{
    return static_cast<uint32>(platform::MonotonicNanoseconds() / 1000000u);
}

int32 VSystem::GetUptime()
{
    const int64 seconds = platform::UptimeSeconds();
    return static_cast<int32>(seconds);
}

void VSystem::GetProfilingCounter(int64& counter)
{
    counter = static_cast<int64>(platform::MonotonicNanoseconds());
}

int64 VSystem::GetProfilingFrequency()
{
    // The profiling counter counts nanoseconds.
    return 1000000000;
}

uint64 VSystem::GetMicrosecFromProfilingCounter()
{
    return platform::MonotonicNanoseconds() / 1000u;
}

void VSystem::Delay(int32 milliseconds)
{
    if (milliseconds <= 0)
        return;
    platform::SleepNanoseconds(static_cast<uint64>(milliseconds) * 1000000u);
}

uint32 VSystem::GetNumberOfLogicalProcessors()
{
    return XMacSystem::GetNumberOfLogicalProcessors();
}

uint32 VSystem::GetNumberOfPhysicalProcessors()
{
    return XMacSystem::GetNumberOfPhysicalProcessors();
}

size_t VSystem::GetVMPageSize()
{
    return XMacSystem::GetVMPageSize();
}

size_t VSystem::RoundUpVMPageSize(size_t size)
{
    const size_t page = GetVMPageSize();
    return (size + page - 1) / page * page;
}

void* VSystem::VirtualAlloc(size_t size, const void* address)
{
    // A size so large that rounding it up to pages would wrap is refused.
    if (size == 0 || size > SIZE_MAX - GetVMPageSize())
        return nullptr;
    return XMacSystem::VirtualAlloc(RoundUpVMPageSize(size), address);
}

void* VSystem::VirtualAllocPhysicalMemory(size_t size, const void* address, bool* first)
{
    void* memory = VirtualAlloc(size, address);
    if (first != nullptr)
        *first = memory != nullptr;
    if (memory == nullptr)
        memory = VirtualAlloc(size, address);
    return memory;
}

void VSystem::VirtualFree(void* pointer, size_t size, bool /*physical*/)
{
    if (pointer != nullptr)
        XMacSystem::VirtualFree(pointer, RoundUpVMPageSize(size));
}

bool VSystem::VirtualQuery(const void* pointer, size_t* size, uint32* isFree, const void** base)
{
    return XMacSystem::VirtualQuery(pointer, size, isFree, base);
}

}  // namespace vemo

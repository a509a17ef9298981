#pragma once
// The platform half of VSystem: processor figures and virtual memory.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class XMacSystem {
public:
    XMacSystem() = delete;

    static uint32 GetNumberOfLogicalProcessors();
    static uint32 GetNumberOfPhysicalProcessors();

    static size_t GetVMPageSize();
    static void* VirtualAlloc(size_t size, const void* address);
    static void VirtualFree(void* pointer, size_t size);
    static bool VirtualQuery(const void* pointer, size_t* size, uint32* isFree, const void** base);
};

}  // namespace vemo

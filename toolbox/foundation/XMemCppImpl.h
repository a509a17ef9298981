/*
 * Declares nothing but pure virtual functions and a virtual destructor, so an allocator has to
 * supply the full set before it can be instantiated, and may be deleted through a pointer to this
 * class. Blocks are obtained, resized, measured and released through it, next to consistency
 * checks and usage figures.
 */
#pragma once
// The interface of the memory manager's two allocators: the system allocator
// and the toolbox heaps.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VCppMemMgr;
class VMemStats;

class XMemCppImpl {
public:
    virtual ~XMemCppImpl() = default;

    virtual void Init(VCppMemMgr* manager) = 0;
    virtual void* Malloc(size_t size, bool forceLarge, bool isObject, OsType tag) = 0;
    virtual void Free(void* block) = 0;
    virtual void* Realloc(void* block, size_t size) = 0;
    virtual size_t GetPtrSize(const void* block) const = 0;
    virtual bool CheckPtr(const void* block) = 0;
    virtual bool Check() = 0;
    virtual bool AddAllocation(size_t size, const void* addressHint, bool physical) = 0;
    virtual int32 CountAllocations() const = 0;
    virtual void SetAutoAllocationState(bool automatic) = 0;
    virtual void GetStats(VMemStats& stats, int16 heapIndex) = 0;
    virtual uint64 GetTotalAllocation() const = 0;
    virtual void GetMemUsageInfo(uint64& total, uint64& used) const = 0;
};

}  // namespace vemo

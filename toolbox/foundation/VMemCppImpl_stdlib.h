/*
 * Forwards block requests straight to the C runtime and keeps no state of its own, so the calls
 * that manage chunks, check blocks or report usage do nothing or give fixed answers.
 */
#pragma once
// The system allocator behind the memory manager: malloc and its family.

#include "toolbox/foundation/XMemCppImpl.h"

namespace vemo {

class VMemCppImpl_stdlib final : public XMemCppImpl {
public:
    void Init(VCppMemMgr* manager) override;
    void* Malloc(size_t size, bool forceLarge, bool isObject, OsType tag) override;
    void Free(void* block) override;
    void* Realloc(void* block, size_t size) override;
    size_t GetPtrSize(const void* block) const override;
    bool CheckPtr(const void* block) override;
    bool Check() override;
    // Answers false for any size, since malloc finds its memory by itself.
    bool AddAllocation(size_t size, const void* addressHint, bool physical) override;
    int32 CountAllocations() const override;
    void SetAutoAllocationState(bool automatic) override;
    void GetStats(VMemStats& stats, int16 heapIndex) override;
    uint64 GetTotalAllocation() const override;
    void GetMemUsageInfo(uint64& total, uint64& used) const override;
};

}  // namespace vemo

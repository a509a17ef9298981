#pragma once
// One of the toolbox's own heaps behind the memory manager. A heap never asks
// the system for memory by itself: it carves its blocks out of the chunks of
// virtual memory the manager hands it.
//
// The block allocator itself is not built yet: for now a heap keeps the chunks
// it receives and refuses every block, so the manager's front end (rotation,
// purge protocol, statistics) already runs against real heaps.

#include <vector>

#include "toolbox/foundation/XMemCppImpl.h"

namespace vemo {

class VMemCppImpl final : public XMemCppImpl {
public:
    explicit VMemCppImpl(int32 heapIndex);
    // Chunks are not returned to the system.
    ~VMemCppImpl() override = default;

    void Init(VCppMemMgr* manager) override;
    void* Malloc(size_t size, bool forceLarge, bool isObject, OsType tag) override;
    void Free(void* block) override;
    void* Realloc(void* block, size_t size) override;
    size_t GetPtrSize(const void* block) const override;
    bool CheckPtr(const void* block) override;
    bool Check() override;
    // Obtains a new chunk of that many bytes from the system and adds it;
    // false below 65536 bytes or when the system refuses.
    bool AddAllocation(size_t size, const void* addressHint, bool physical) override;
    int32 CountAllocations() const override;
    void SetAutoAllocationState(bool automatic) override;
    void GetStats(VMemStats& stats, int16 heapIndex) override;
    uint64 GetTotalAllocation() const override;
    void GetMemUsageInfo(uint64& total, uint64& used) const override;

    // Adds memory the caller obtained as a new chunk; raises this heap's total
    // and the manager's total of virtual memory by its size.
    void AddAlreadyAllocatedMem(void* memory, size_t size, bool physical);
    // The index of the heap that owns a block.
    int32 GetAllocationBlockNumber(const void* block) const;
    int32 GetHeapIndex() const { return fHeapIndex; }

private:
    struct Chunk {
        void* memory;
        size_t size;
        bool physical;
    };

    VCppMemMgr* fManager = nullptr;
    std::vector<Chunk> fChunks;  // newest first
    uint64 fTotalChunkBytes = 0;
    uint64 fUsedBytes = 0;
    int32 fHeapIndex;
    bool fAutoAllocation = false;
};

}  // namespace vemo

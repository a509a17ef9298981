#pragma once
// The process memory manager: the allocator of the raw blocks that toolbox
// code asks for (string buffers, blobs, memory buffers, array contents).
//
// At construction it chooses, once, between the system allocator and the
// toolbox's own four heaps. In front of the heaps it keeps one recursive lock,
// a rotation over the heaps, and a purge protocol that lets the application
// give memory back when a request fails.

#include <mutex>
#include <vector>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VCriticalSection;
class VMemCppImpl;
class VMemCppImpl_stdlib;
class VMemStats;
class VSyncEvent;

// A task that registered itself as a heavy user of memory.
struct VMemoryHog {
    explicit VMemoryHog(int32 taskID);
    ~VMemoryHog();
    VMemoryHog(const VMemoryHog&) = delete;
    VMemoryHog& operator=(const VMemoryHog&) = delete;

    VCriticalSection* fLock;
    int32 fTaskID;
};

class VCppMemMgr {
public:
    enum EAllocatorKind : int32 {
        // The main bundle's Info.plist key "MemoryAllocator" decides.
        eAllocatorFromInfoPlist = 0,
        eAllocatorSystem = 1,
        eAllocatorToolboxHeaps = 2,
    };

    // Frees memory of one heap when a request fails. The answer is ignored.
    using PurgeHandlerProc = uint64 (*)(int32 heapIndex, uint64 size, bool firstCall);

    explicit VCppMemMgr(EAllocatorKind kind = eAllocatorFromInfoPlist);
    // The two flags are kept and have no effect.
    VCppMemMgr(EAllocatorKind kind, bool flag1, bool flag2);
    virtual ~VCppMemMgr();

    VCppMemMgr(const VCppMemMgr&) = delete;
    VCppMemMgr& operator=(const VCppMemMgr&) = delete;

    // The manager itself lives in pages of its own, outside both allocators.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The decision of the constructor's first kind for a "MemoryAllocator"
    // value (none when the key is missing): the heaps only for the toolbox's
    // word, whatever its letter case.
    static bool ValueSelectsToolboxHeaps(const char* value);

    void* Malloc(size_t size, bool isObject, OsType tag, int32 preferredHeap = -1);
    // The first pass of Malloc without any purge.
    void* TryToMalloc(size_t size, bool isObject, OsType tag, int32 preferredHeap = -1);
    // count x size bytes, zero-filled; null when the product overflows or the
    // block cannot be had.
    void* Calloc(int32 count, size_t size, OsType tag);
    // Always moves the block; null on failure, the old block then kept intact.
    // A null block allocates; a size of 0 frees and answers null.
    void* Realloc(void* block, size_t size);
    void Free(void* block);
    size_t GetPtrSize(const void* block);

    void PurgeMem(int32 heapIndex);
    PurgeHandlerProc SetPurgeHandlerProc(PurgeHandlerProc handler);

    // Hands virtual memory to the heaps, one equal share each. False in system
    // mode or when the system refuses a share; below 10 MB nothing is done.
    bool AddVirtualAllocation(uint64 size, const void* addressHint, bool physical);
    int32 CountVirtualAllocations() const;

    uint64 GetAllocatedMem();
    void GetMemUsageInfo(uint64& total, uint64& used) const;
    uint64 GetMaxFree();
    uint64 GetFreeMemory();
    uint64 GetMaxUsed();
    uint64 GetUsedMem();
    void GetMemStatistics(uint64& out1, uint64& out2, uint64& allocated, uint64& out4, uint64& out5,
                          uint64& out6, uint64& out7, uint64& out8, uint64& out9);
    void GetStatistics(VMemStats& stats, int32 heapIndex = -1);
    int32 GetAllocationBlockNumber(const void* block) const;

    VMemoryHog* RegisterMemHog();
    void UnRegisterMemHog(VMemoryHog* hog);

    // Diagnostics kept for callers; the system allocator has none.
    const void* CheckVObject(const void* pointer) const { return pointer; }
    bool Check() const { return true; }
    bool CheckNow() const { return true; }
    bool CheckPtr(const void*) const { return true; }
    bool IsAPtr(const void*, size_t) const { return true; }
    void DumpLeaks() {}

    bool IsSystemMode() const { return fSystemMode; }
    int32 GetHeapCount() const { return fHeapCount; }
    int32 GetCurrentHeap();
    uint64 GetLargestHeapShare();

    // Called by a heap that receives a chunk of virtual memory.
    void AddToVirtualTotal(uint64 size);
    uint64 GetVirtualTotal() const { return fVirtualTotal; }

private:
    void _ChooseAllocator(EAllocatorKind kind);
    // One pass over the heaps: the preferred heap first, then each heap from
    // the current one, skipping the preferred heap and the heap under purge.
    void* _TryEachHeap(size_t size, bool isObject, OsType tag, int32 preferredHeap);
    bool _IsValidHeap(int32 index) const { return index >= 0 && index < fHeapCount; }

    mutable std::recursive_mutex fAllocationLock;
    VMemCppImpl_stdlib* fSystemImpl = nullptr;
    std::vector<VMemCppImpl*> fHeaps;
    int32 fHeapCount = 0;
    int32 fHeapsToCreate = 4;
    int32 fCurrentHeap = 0;
    int32 fHeapUnderPurge = -1;
    uint64 fLargestHeapShare = 0;
    VSyncEvent* fPurgeEvent = nullptr;
    PurgeHandlerProc fPurgeHandler = nullptr;
    uint64 fVirtualTotal = 0;
    bool fSystemMode = true;
    bool fFlag1 = false;
    bool fFlag2 = false;
    VCriticalSection* fHogLock;
    std::vector<VMemoryHog*> fHogs;
};

}  // namespace vemo

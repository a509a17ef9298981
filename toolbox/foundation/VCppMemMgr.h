#pragma once
// The process memory manager: the allocator of the raw blocks that toolbox
// code asks for (string buffers, blobs, memory buffers, array contents).
//
// At construction it chooses, once, between the system allocator and the
// toolbox's own four heaps. In front of the heaps it keeps one recursive lock,
// a rotation over the heaps, and a purge protocol that lets the application
// give memory back when a request fails.
//
// In heap mode a program runs as it would in system mode: the heaps receive
// 64 MB of virtual memory when they are made (only the pages touched cost
// memory), and a request that they cannot serve even after the purge protocol
// makes them grow by as much again; a request that is larger than a heap's
// share, or that growth cannot serve, is served by the system allocator. The
// manager tells the two kinds of blocks apart by an index of the heaps'
// chunks. A manager set to heaps only (SetHeapsOnly) never grows and never
// uses the system allocator: what the heaps cannot serve answers null.
//
// In heap mode each thread keeps a small cache of free small blocks of the
// current heap in front of the heaps (VMemThreadCache), filled and drained in
// batches under the lock, so that most small requests and releases take no
// lock. The statistics report a block in a cache as a free block of its heap,
// the caches are emptied before a heap is found unable to serve and before a
// purge, and a thread's caches are given back when the thread ends.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "toolbox/foundation/VLeaksChecker.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VCriticalSection;
class VMemCppImpl;
class VMemCppImpl_stdlib;
class VMemStats;
class VMemThreadCache;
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
    // Kept for callers of the older interface: the two flags have no effect.
    VCppMemMgr(EAllocatorKind kind, bool reserved1, bool reserved2);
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

    // Heap mode only: when set, requests the heaps cannot serve answer null
    // instead of growing the heaps or going to the system allocator.
    void SetHeapsOnly(bool heapsOnly);
    bool IsHeapsOnly();

    uint64 GetAllocatedMem();
    void GetMemUsageInfo(uint64& total, uint64& used) const;
    uint64 GetMaxFree();
    uint64 GetFreeMemory();
    uint64 GetMaxUsed();
    uint64 GetUsedMem();
    void GetStatistics(VMemStats& stats, int32 heapIndex = -1);
    // The index of the heap that owns the block; in heap mode -1 for a block
    // of the system allocator, 0 in system mode.
    int32 GetAllocationBlockNumber(const void* block) const;

    VMemoryHog* RegisterMemHog();
    void UnRegisterMemHog(VMemoryHog* hog);

    // Kept for callers of the older interface, doing nothing here: the
    // statistics of the old heaps are 0 but for the allocated bytes, and the
    // system allocator has no diagnostics.
    void GetMemStatistics(uint64& reserved1, uint64& reserved2, uint64& allocated, uint64& reserved4, uint64& reserved5,
                          uint64& reserved6, uint64& reserved7, uint64& reserved8, uint64& reserved9);
    const void* CheckVObject(const void* pointer) const { return pointer; }
    bool Check() const { return true; }
    bool CheckNow() const { return true; }
    bool CheckPtr(const void*) const { return true; }
    bool IsAPtr(const void*, size_t) const { return true; }
    void DumpLeaks() {}
    // The leak checker; it stays switched off unless a caller turns it on.
    VLeaksChecker& GetLeaksChecker() { return fLeaksChecker; }

    bool IsSystemMode() const { return fSystemMode; }
    int32 GetHeapCount() const { return fHeapCount; }
    int32 GetCurrentHeap();
    uint64 GetLargestHeapShare();

    // Called by a heap that receives a chunk of virtual memory.
    void AddToVirtualTotal(uint64 size);
    uint64 GetVirtualTotal() const { return fVirtualTotal; }

    // The index of the heaps' chunks, kept by the heaps under the allocation
    // lock: a chunk received (false when the index cannot grow: the chunk must
    // then not be used), a chunk given back, the heap whose chunk holds an
    // address (null for any other address).
    bool AddHeapChunk(const void* memory, uint64 size, VMemCppImpl* heap);
    void RemoveHeapChunk(const void* memory);
    // The caches of the threads: bound to this manager when a thread makes
    // one (false when the list cannot grow), taken back, drained into their
    // heap, when the thread ends. Called with the caches' registry held.
    bool AttachThreadCache(VMemThreadCache* cache);
    void DetachThreadCache(VMemThreadCache* cache);

    VMemCppImpl* FindHeapOf(const void* address) const
    {
        // Most blocks come from the chunk of the last look-up.
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        if (at - fLastChunk.begin < fLastChunk.end - fLastChunk.begin)
            return fLastChunk.heap;
        return _FindHeapInIndex(at);
    }

private:
    friend struct VCppMemMgrTestAccess;

    // The allocation lock: recursive, one holder at a time. Taking a free lock
    // costs one compare-and-swap and giving it back one release store, so that
    // a thread that allocates alone pays little for it; a thread that finds it
    // held spins a little, then yields until it is free. The lower-case names
    // let std::lock_guard and std::unique_lock hold it.
    class AllocationLock {
    public:
        void lock()
        {
            const std::uintptr_t self = Self();
            std::uintptr_t owner = 0;
            if (fOwner.compare_exchange_strong(owner, self, std::memory_order_acquire, std::memory_order_relaxed)) {
                fDepth = 1;
                return;
            }
            if (owner == self) {
                ++fDepth;
                return;
            }
            _LockContended(self);
        }
        bool try_lock();
        void unlock()
        {
            if (--fDepth == 0)
                fOwner.store(0, std::memory_order_release);
        }

    private:
        // A number that tells the running thread from every other live one:
        // the address of a thread-local byte, one register-relative address
        // computation instead of a call.
        static std::uintptr_t Self()
        {
            static thread_local char marker;
            return reinterpret_cast<std::uintptr_t>(&marker);
        }
        void _LockContended(std::uintptr_t self);

        // The holding thread, 0 when free; the depth is touched only by the
        // holder.
        std::atomic<std::uintptr_t> fOwner{0};
        uint32 fDepth = 0;
    };

    void _ChooseAllocator(EAllocatorKind kind);
    // Malloc and Free past the thread's cache: `cache` is the calling
    // thread's cache, for Free only when it needs the lock, else null.
    void* _MallocUncached(size_t size, bool isObject, OsType tag, int32 preferredHeap, VMemThreadCache* cache);
    void _FreeUncached(void* block, VMemThreadCache* cache);
    // A small request that the calling thread's cache could not serve from
    // its lists: under the lock, binds the cache to the current heap and
    // fills the request's list. Null when the current heap cannot serve (the
    // full pass follows).
    void* _MallocThroughCache(VMemThreadCache& cache, size_t size, bool isObject, OsType tag);
    // Drains the threads' caches bound to one heap (every cache for null)
    // into their heaps; called with the lock held. Answers whether any held
    // a block. With `forgetRanges` every cache also forgets its chunks.
    bool _DrainThreadCaches(const VMemCppImpl* heap, bool forgetRanges = false);
    // The chunks of a heap whose small blocks a cache bound to it may take.
    int32 _RangesOf(const VMemCppImpl* heap, void* ranges, int32 capacity) const;
    // Malloc after the fast path: the passes, the purges and what lies beyond
    // the heaps. Called with the lock held; releases it.
    void* _MallocSlow(size_t size, bool isObject, OsType tag, int32 preferredHeap);
    // Keeps fFastHeap in step with the current heap, the heap under purge and
    // the largest share; called under the lock whenever one of them changes.
    void _UpdateFastHeap();
    // One pass over the heaps: the preferred heap first, then each heap from
    // the current one, skipping the preferred heap and the heap under purge.
    void* _TryEachHeap(size_t size, bool isObject, OsType tag, int32 preferredHeap);
    bool _IsValidHeap(int32 index) const { return static_cast<uint32>(index) < static_cast<uint32>(fHeapCount); }
    VMemCppImpl* _FindHeapInIndex(std::uintptr_t address) const;
    // What heap mode does with a request the heaps could not serve: grow the
    // heaps when that can serve it, else the system allocator. Called with the
    // lock held; releases it.
    void* _ServeBeyondHeaps(std::unique_lock<AllocationLock>& lock, size_t size, bool isObject, OsType tag);

    struct HeapChunk {
        std::uintptr_t begin;
        std::uintptr_t end;
        VMemCppImpl* heap;
    };

    mutable AllocationLock fAllocationLock;
    // Keeps the lock's word, written by every locked operation, off the
    // cache line of what the threads read without the lock.
    char fLockPadding[64] = {};
    // The fast heap, for the threads' caches to read without the lock.
    std::atomic<VMemCppImpl*> fCacheHeap{nullptr};
    VMemCppImpl_stdlib* fSystemImpl = nullptr;  // in heap mode, for what the heaps cannot serve
    std::vector<VMemCppImpl*> fHeaps;
    int32 fHeapCount = 0;
    int32 fHeapsToCreate = 4;
    int32 fCurrentHeap = 0;
    int32 fHeapUnderPurge = -1;
    uint64 fLargestHeapShare = 0;
    // The heap where a small request without a preferred heap goes first: the
    // current heap, unless it is under purge or the heaps have no memory yet
    // (then null, and every request takes the full pass).
    VMemCppImpl* fFastHeap = nullptr;
    VSyncEvent* fPurgeEvent = nullptr;
    PurgeHandlerProc fPurgeHandler = nullptr;
    uint64 fVirtualTotal = 0;
    bool fSystemMode = true;
    bool fHeapsOnly = false;
    std::vector<HeapChunk> fHeapChunks;  // sorted by address
    uint64 fChunkVersion = 0;            // raised whenever the chunks change
    // A chunk was given back: the caches must forget their chunks before the
    // system allocator serves a block that could lie where it was.
    bool fCachesMustForgetRanges = false;
    std::vector<VMemThreadCache*> fThreadCaches;
    mutable HeapChunk fLastChunk{0, 0, nullptr};
    bool fFlag1 = false;
    bool fFlag2 = false;
    VLeaksChecker fLeaksChecker;
    VCriticalSection* fHogLock;
    std::vector<VMemoryHog*> fHogs;
};

}  // namespace vemo

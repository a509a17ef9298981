#pragma once
// A thread's cache of free small blocks in front of the toolbox heaps.
//
// For each size class the cache keeps a list of small blocks of one heap
// (the heap it is bound to, the manager's current heap when it was filled):
// blocks the thread freed, and blocks it took from the heap in a batch. Most
// small requests and releases of a thread are then served from its own lists,
// without the manager's lock and without the heap's bookkeeping; the cache
// goes to the heap under the lock only to fill an empty list or to drain a
// full one, half its capacity at a time.
//
// For the heap, a block in a cache is in use; the manager reports it as a
// free block of its heap (it drains the caches before it gathers statistics
// or counts the bytes in use), drains them before a heap is declared unable
// to serve and before a purge, and takes a thread's caches back when the
// thread ends.
//
// The lists are changed by the owning thread without any lock, or by any
// thread that holds the manager's lock. A thread that holds the lock and
// must change another thread's cache first stops it: it raises the cache's
// stop flag, runs a barrier across the process, and waits until the owner is
// out of its short lock-free section; an owner that finds the flag raised
// takes the manager's lock instead. The owner's side of that handshake costs
// a compiler barrier when the system has a process-wide barrier, else a
// fence.

#include <atomic>
#include <cstdint>

#include "toolbox/foundation/VMemBlockHeader.h"
#include "toolbox/foundation/VMemThreadImpl.h"

namespace vemo {

class VCppMemMgr;
class VMemCppImpl;

namespace memcache {

// Requests (user size plus the slot header) in steps of 16 bytes: the size
// class is the same for every request of a step.
inline constexpr int32 kBucketCount = static_cast<int32>((VMemThreadImpl::kLargestRequest + 15) / 16 + 1);

struct Tables {
    int32 classOfBucket[kBucketCount];
    uint32 slotSize[VMemThreadImpl::kClassCount];
    uint32 capacity[VMemThreadImpl::kClassCount];
};

constexpr Tables MakeTables()
{
    Tables tables{};
    for (int32 bucket = 0; bucket < kBucketCount; ++bucket) {
        size_t request = bucket == 0 ? 1 : static_cast<size_t>(bucket) * 16;
        if (request > VMemThreadImpl::kLargestRequest)
            request = VMemThreadImpl::kLargestRequest;
        size_t slotSize = 0;
        const int32 sizeClass = VMemThreadImpl::GetStepFromSize(request, slotSize);
        tables.classOfBucket[bucket] = sizeClass;
        tables.slotSize[sizeClass] = static_cast<uint32>(slotSize);
        // About 32 KB a list, between 4 and 64 blocks.
        uint32 capacity = static_cast<uint32>(32768 / slotSize);
        tables.capacity[sizeClass] = capacity < 4 ? 4 : (capacity > 64 ? 64 : capacity);
    }
    return tables;
}

inline constexpr Tables kTables = MakeTables();

}  // namespace memcache

class VMemThreadCache {
public:
    static constexpr int32 kClassCount = VMemThreadImpl::kClassCount;
    // Chunks of the bound heap whose blocks a release may take into the cache.
    static constexpr int32 kRangeCount = 4;

    struct Range {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
    };

    enum class EPush {
        ePushed,
        // Not a small block of the bound heap: the manager frees it.
        eNotCached,
        // The manager takes its lock and calls PushLocked.
        eNeedsLock,
    };

    explicit VMemThreadCache(VCppMemMgr* manager) : fManager(manager) {}
    ~VMemThreadCache() = default;
    VMemThreadCache(const VMemThreadCache&) = delete;
    VMemThreadCache& operator=(const VMemThreadCache&) = delete;

    // The calling thread's cache for a manager, made on first need; null once
    // the thread has ended its caches, or when one cannot be made.
    static VMemThreadCache* Of(VCppMemMgr* manager)
    {
        VMemThreadCache* cache = tRecent;
        if (cache != nullptr && cache->fManager.load(std::memory_order_relaxed) == manager)
            return cache;
        return _Find(manager);
    }
    // The calling thread's cache for a manager when it has one; none is made.
    static VMemThreadCache* OwnIfAny(VCppMemMgr* manager);
    // Ends the caches of a manager that is going away (with the registry
    // held): their threads drop them without giving their blocks back.
    static void Orphan(VMemThreadCache* const* caches, size_t count);
    // Makes the calling thread look its caches up again (its last one is
    // about to go).
    static void ForgetRecent() { tRecent = nullptr; }
    // The lock that a thread holds while it binds a cache to a manager or
    // unbinds it; taken before the manager's lock.
    static void LockRegistry();
    static void UnlockRegistry();

    // The size class of a request (user size plus the slot header), its slot
    // size, and how many blocks a list holds at most and moves at a time.
    static int32 ClassOfRequest(size_t request) { return memcache::kTables.classOfBucket[(request + 15) / 16]; }
    static size_t SlotSize(int32 sizeClass) { return memcache::kTables.slotSize[sizeClass]; }
    static uint32 Capacity(int32 sizeClass) { return memcache::kTables.capacity[sizeClass]; }

    // Owner side, without the lock ------------------------------------------

    // A block from the list of the request's class when the cache is bound to
    // `currentHeap`; null when it has none (the manager then takes its lock).
    void* Pop(size_t size, bool isObject, OsType tag, const VMemCppImpl* currentHeap)
    {
        const int32 sizeClass = ClassOfRequest(size + memheap::kSmallHeaderSize);
        if (!_Enter())
            return nullptr;
        List& list = fLists[sizeClass];
        char* user = list.fFirst;
        if (user == nullptr || fHeap != currentHeap) {
            _Leave();
            return nullptr;
        }
        list.fFirst = _NextOf(user);
        --list.fCount;
        _AddCached(-static_cast<int64>(SlotSize(sizeClass)));
        _Leave();
        _WriteHeader(user, isObject, tag);
        return user;
    }

    // Takes a released block into its list.
    EPush Push(void* user)
    {
        if (!_Enter())
            return EPush::eNeedsLock;
        if (fHeap == nullptr) {
            _Leave();
            return EPush::eNeedsLock;
        }
        const int32 sizeClass = _ClassOfOwnBlock(user);
        if (sizeClass < 0) {
            _Leave();
            return EPush::eNotCached;
        }
        List& list = fLists[sizeClass];
        if (list.fCount >= Capacity(sizeClass)) {
            _Leave();
            return EPush::eNeedsLock;
        }
        _SetNext(user, list.fFirst);
        list.fFirst = static_cast<char*>(user);
        ++list.fCount;
        _AddCached(static_cast<int64>(SlotSize(sizeClass)));
        _Leave();
        return EPush::ePushed;
    }

    // The usable size of a small block of the bound heap; 0 for any other.
    size_t SizeOfOwnBlock(const void* user)
    {
        if (!_Enter())
            return 0;
        const int32 sizeClass = _ClassOfOwnBlock(user);
        _Leave();
        return sizeClass < 0 ? 0 : SlotSize(sizeClass) - memheap::kSmallHeaderSize;
    }

    // Under the manager's lock --------------------------------------------

    VCppMemMgr* GetManager() const { return fManager.load(std::memory_order_relaxed); }
    VMemCppImpl* GetHeap() const { return fHeap; }
    uint64 GetRangesVersion() const { return fRangesVersion; }
    // Bytes of the blocks the cache holds (read by any thread).
    uint64 GetCachedBytes() const { return fCachedBytes.load(std::memory_order_relaxed); }
    bool IsEmpty() const { return GetCachedBytes() == 0; }

    // Binds an empty cache to a heap, with the chunks whose blocks it may
    // take; the version tells when the chunks change.
    void Bind(VMemCppImpl* heap, const Range* ranges, int32 count, uint64 version);
    void SetRanges(const Range* ranges, int32 count, uint64 version);
    // Takes a batch of blocks of one class from the bound heap; answers how
    // many it took.
    uint32 Fill(int32 sizeClass);
    // A block of a list that holds one; null when it is empty.
    void* PopLocked(int32 sizeClass, bool isObject, OsType tag);
    // Takes a released block into its list, first draining half the list
    // when it is full; false when the block is no small block of the bound
    // heap (the caller frees it). An unbound cache is bound to `heap` first.
    bool PushLocked(void* user, VMemCppImpl* heap, const Range* ranges, int32 count, uint64 version);
    // Gives every block back to the bound heap.
    void DrainAll();
    // Forgets the chunks, so that no release is taken until the next fill.
    void ForgetRanges() { fRangeCount = 0; }

    // Stopping other threads' caches: Stop on each, then one StopBarrier,
    // then WaitUntilStopped on each; when done, Resume on each.
    void Stop() { fStop.store(1, std::memory_order_relaxed); }
    static void StopBarrier();
    void WaitUntilStopped() const;
    void Resume() { fStop.store(0, std::memory_order_release); }

private:
    struct List {
        char* fFirst = nullptr;  // user pointers, linked through their first 8 bytes
        uint32 fCount = 0;
    };

    static VMemThreadCache* _Find(VCppMemMgr* manager);

    // The owner's side of the stop handshake.
    bool _Enter()
    {
        fBusy.store(1, std::memory_order_relaxed);
        if (sProcessBarrier.load(std::memory_order_relaxed))
            std::atomic_signal_fence(std::memory_order_seq_cst);
        else
            std::atomic_thread_fence(std::memory_order_seq_cst);
        if (fStop.load(std::memory_order_acquire) != 0) {
            fBusy.store(0, std::memory_order_release);
            return false;
        }
        return true;
    }
    void _Leave() { fBusy.store(0, std::memory_order_release); }

    // The class of a small block that lies in a chunk of the bound heap, or
    // -1 for any other block.
    int32 _ClassOfOwnBlock(const void* user) const
    {
        const auto at = reinterpret_cast<std::uintptr_t>(user);
        bool inside = false;
        for (int32 i = 0; i < fRangeCount && !inside; ++i)
            inside = at - fRanges[i].begin < fRanges[i].end - fRanges[i].begin;
        if (!inside)
            return -1;
        const int32 word = memheap::WordInFrontOf(user);
        if (word >= 0)
            return -1;
        const int32 sizeClass = memheap::SmallClass(word);
        return sizeClass > 0 && sizeClass < kClassCount ? sizeClass : -1;
    }
    void _AddCached(int64 bytes)
    {
        fCachedBytes.store(fCachedBytes.load(std::memory_order_relaxed) + static_cast<uint64>(bytes),
                           std::memory_order_relaxed);
    }
    static char* _NextOf(const char* user)
    {
        char* next;
        std::memcpy(&next, user, sizeof next);
        return next;
    }
    static void _SetNext(void* user, char* next) { std::memcpy(user, &next, sizeof next); }
    // Rewrites the slot header of a block handed out: its offset kept, the
    // object flag and the tag of the request.
    static void _WriteHeader(void* user, bool isObject, OsType tag)
    {
        memheap::BlockTail& tail = memheap::TailInFrontOf(user);
        // Minus the word, its object flag cleared: the offset and the class.
        const int64 kept = -static_cast<int64>(memheap::LoadRelaxed(tail.fWord)) & ~int64{memheap::kObjectFlag};
        memheap::StoreRelaxed(tail.fWord, static_cast<int32>(-(kept + (isObject ? memheap::kObjectFlag : 0))));
        memheap::StoreRelaxed(tail.fTag, tag);
    }

    // Whether the process-wide barrier serves the stop handshake; set before
    // the first cache is made.
    static inline std::atomic<bool> sProcessBarrier{false};
    // The cache the calling thread used last.
    static inline constinit thread_local VMemThreadCache* tRecent = nullptr;

    std::atomic<VCppMemMgr*> fManager;  // null once the manager is gone
    std::atomic<uint32> fBusy{0};
    std::atomic<uint32> fStop{0};
    std::atomic<uint64> fCachedBytes{0};
    VMemCppImpl* fHeap = nullptr;
    int32 fRangeCount = 0;
    uint64 fRangesVersion = 0;
    Range fRanges[kRangeCount];
    List fLists[kClassCount];

};

}  // namespace vemo

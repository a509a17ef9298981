#include "toolbox/foundation/VCppMemMgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "platform/Bundle.h"
#include "platform/SystemHeap.h"
#include "toolbox/foundation/VASCII.h"
#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VMemCppImpl.h"
#include "toolbox/foundation/VMemCppImpl_stdlib.h"
#include "toolbox/foundation/VMemStats.h"
#include "toolbox/foundation/VMemThreadCache.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VSyncEvent.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

namespace {

// What the system mode reports for the figures of the heaps.
constexpr uint64 kReportedSystemSize = 1048576;
// AddVirtualAllocation ignores anything smaller.
constexpr uint64 kSmallestVirtualAllocation = 10485760;
// What heap mode hands the heaps when they are made, and again each time they
// must grow: 16 MB per heap. It is address space; the system backs only the
// pages that blocks touch.
constexpr uint64 kHeapMemoryStep = 67108864;
// The manager's own block keeps its total size in front of the object.
constexpr size_t kManagerHeader = 8;
// What the system allocator keeps of freed memory, in both modes (heap mode
// hands it what the heaps do not serve): blocks up to 32 MiB come from its
// heap, and its free top goes back to the system once it passes 256 MiB,
// all but 64 MiB of it. A process that works through the same amount of
// memory again and again reuses it without faulting its pages in anew; one
// that frees a large peak gives most of it back.
constexpr size_t kSystemLargeBlock = size_t{32} << 20;
constexpr size_t kSystemTrimAbove = size_t{256} << 20;
constexpr size_t kSystemKeep = size_t{64} << 20;

}  // namespace

VMemoryHog::VMemoryHog(int32 taskID) : fLock(new VCriticalSection), fTaskID(taskID) {}

VMemoryHog::~VMemoryHog()
{
    delete fLock;
}

VCppMemMgr::VCppMemMgr(EAllocatorKind kind) : VCppMemMgr(kind, false, false) {}

VCppMemMgr::VCppMemMgr(EAllocatorKind kind, bool reserved1, bool reserved2)
    : fFlag1(reserved1), fFlag2(reserved2), fHogLock(new VCriticalSection)
{
    _ChooseAllocator(kind);
}

VCppMemMgr::~VCppMemMgr()
{
    // The threads still holding caches of this manager drop them.
    VMemThreadCache::LockRegistry();
    VMemThreadCache::Orphan(fThreadCaches.data(), fThreadCaches.size());
    fThreadCaches.clear();
    VMemThreadCache::UnlockRegistry();
    for (VMemCppImpl* heap : fHeaps)
        delete heap;
    delete fSystemImpl;
    for (VMemoryHog* hog : fHogs)
        delete hog;
    delete fHogLock;
}

void* VCppMemMgr::operator new(size_t size)
{
    const size_t total = size + kManagerHeader;
    void* block = VSystem::VirtualAlloc(total, nullptr);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<uint64*>(block) = total;
    return static_cast<char*>(block) + kManagerHeader;
}

void VCppMemMgr::operator delete(void* object)
{
    if (object == nullptr)
        return;
    void* block = static_cast<char*>(object) - kManagerHeader;
    VSystem::VirtualFree(block, static_cast<size_t>(*static_cast<uint64*>(block)), false);
}

bool VCppMemMgr::ValueSelectsToolboxHeaps(const char* value)
{
    return value != nullptr && EqualsIgnoringASCIICase(value, "vemo");
}

void VCppMemMgr::_ChooseAllocator(EAllocatorKind kind)
{
    platform::KeepFreedMemoryForReuse(kSystemLargeBlock, kSystemTrimAbove, kSystemKeep);
    bool useHeaps = kind == eAllocatorToolboxHeaps;
    if (kind == eAllocatorFromInfoPlist) {
        const auto value = platform::MainBundleInfoValue("MemoryAllocator");
        useHeaps = value && ValueSelectsToolboxHeaps(value->c_str());
    }

    if (!useHeaps) {
        fSystemMode = true;
        fSystemImpl = new VMemCppImpl_stdlib;
        fSystemImpl->Init(this);
        return;
    }
    fSystemMode = false;
    fHeaps.reserve(static_cast<size_t>(fHeapsToCreate));
    for (int32 index = 0; index < fHeapsToCreate; ++index) {
        auto* heap = new VMemCppImpl(index);
        heap->Init(this);
        fHeaps.push_back(heap);
    }
    fHeapCount = fHeapsToCreate;
    fCurrentHeap = 0;
    fHeapUnderPurge = -1;
    fLargestHeapShare = 0;
    // The system allocator serves what the heaps cannot.
    fSystemImpl = new VMemCppImpl_stdlib;
    fSystemImpl->Init(this);
    // The heaps get their first memory now, so that heap mode serves from the
    // start; when the system refuses it they grow on first need instead.
    AddVirtualAllocation(kHeapMemoryStep, nullptr, false);
}

void* VCppMemMgr::_TryEachHeap(size_t size, bool isObject, OsType tag, int32 preferredHeap)
{
    const bool hasPreferred = _IsValidHeap(preferredHeap);
    if (hasPreferred) {
        if (void* block = fHeaps[static_cast<size_t>(preferredHeap)]->Malloc(size, false, isObject, tag))
            return block;
    }
    int32 index = fCurrentHeap;
    for (int32 step = 0; step < fHeapCount; ++step) {
        if ((!hasPreferred || index != preferredHeap) && index != fHeapUnderPurge) {
            VMemCppImpl* heap = fHeaps[static_cast<size_t>(index)];
            if (void* block = heap->Malloc(size, false, isObject, tag))
                return block;
            // A heap whose free blocks sit in the threads' caches gets them
            // back before it is found unable to serve.
            if (_DrainThreadCaches(heap)) {
                if (void* block = heap->Malloc(size, false, isObject, tag))
                    return block;
            }
        }
        if (++index == fHeapCount)
            index = 0;
    }
    return nullptr;
}

void* VCppMemMgr::Malloc(size_t size, bool isObject, OsType tag, int32 preferredHeap)
{
    if (fSystemMode)
        return fSystemImpl->Malloc(size, false, isObject, tag);

    // Small requests without a preferred heap: the thread's cache first.
    VMemThreadCache* cache = nullptr;
    if (size < VMemCppImpl::kSmallestLargeRequest && !_IsValidHeap(preferredHeap)) {
        cache = VMemThreadCache::Of(this);
        if (cache != nullptr) {
            if (void* block = cache->Pop(size, isObject, tag, fCacheHeap.load(std::memory_order_relaxed)))
                return block;
        }
    }
    return _MallocUncached(size, isObject, tag, preferredHeap, cache);
}

// Out of line, so that the cached path of Malloc stays short.
[[gnu::noinline]] void* VCppMemMgr::_MallocUncached(size_t size, bool isObject, OsType tag, int32 preferredHeap,
                                                    VMemThreadCache* cache)
{
    if (cache != nullptr) {
        if (void* block = _MallocThroughCache(*cache, size, isObject, tag))
            return block;
    }

    fAllocationLock.lock();
    // The common case, kept short: a small block when no heap is preferred.
    // The pass would try the fast heap first; when it cannot serve, the full
    // pass runs as usual (trying it once more costs nothing but time, a heap
    // that failed changed nothing).
    if (size < VMemCppImpl::kSmallestLargeRequest && !_IsValidHeap(preferredHeap) && fFastHeap != nullptr) {
        if (void* block = fFastHeap->Malloc(size, false, isObject, tag)) {
            fAllocationLock.unlock();
            return block;
        }
    }
    return _MallocSlow(size, isObject, tag, preferredHeap);
}

void VCppMemMgr::_UpdateFastHeap()
{
    // Every small request fits the share once the heaps have memory.
    const bool smallFits = fLargestHeapShare >= VMemCppImpl::kSmallestLargeRequest - 1;
    fFastHeap = smallFits && _IsValidHeap(fCurrentHeap) && fCurrentHeap != fHeapUnderPurge
                    ? fHeaps[static_cast<size_t>(fCurrentHeap)]
                    : nullptr;
    fCacheHeap.store(fFastHeap, std::memory_order_relaxed);
}

void* VCppMemMgr::_MallocThroughCache(VMemThreadCache& cache, size_t size, bool isObject, OsType tag)
{
    std::lock_guard lock(fAllocationLock);
    if (fFastHeap == nullptr)
        return nullptr;
    VMemThreadCache::Range ranges[VMemThreadCache::kRangeCount];
    if (cache.GetHeap() != fFastHeap) {
        // The current heap moved: the cache's blocks go back to their heap,
        // and the cache serves the current heap from now on.
        cache.DrainAll();
        cache.Bind(fFastHeap, ranges, _RangesOf(fFastHeap, ranges, VMemThreadCache::kRangeCount), fChunkVersion);
    } else if (cache.GetRangesVersion() != fChunkVersion) {
        cache.SetRanges(ranges, _RangesOf(fFastHeap, ranges, VMemThreadCache::kRangeCount), fChunkVersion);
    }
    const int32 sizeClass = VMemThreadCache::ClassOfRequest(size + memheap::kSmallHeaderSize);
    if (void* block = cache.PopLocked(sizeClass, isObject, tag))
        return block;
    if (cache.Fill(sizeClass) == 0)
        return nullptr;
    return cache.PopLocked(sizeClass, isObject, tag);
}

bool VCppMemMgr::_DrainThreadCaches(const VMemCppImpl* heap, bool forgetRanges)
{
    VMemThreadCache* targets[64];
    bool drained = false;
    // The calling thread's own cache is drained at once: it is inside the
    // manager, not in its cache, so that no other thread need be stopped
    // for it. Only the other threads' caches cost a process-wide barrier.
    VMemThreadCache* own = VMemThreadCache::OwnIfAny(this);
    // In rounds of at most 64 caches.
    for (size_t next = 0; next < fThreadCaches.size();) {
        size_t count = 0;
        for (; next < fThreadCaches.size() && count < std::size(targets); ++next) {
            VMemThreadCache* cache = fThreadCaches[next];
            if ((heap != nullptr && cache->GetHeap() != heap) || (!forgetRanges && cache->IsEmpty()))
                continue;
            if (cache == own) {
                drained = drained || !cache->IsEmpty();
                cache->DrainAll();
                if (forgetRanges)
                    cache->ForgetRanges();
                continue;
            }
            targets[count++] = cache;
        }
        if (count == 0)
            continue;
        for (size_t i = 0; i < count; ++i)
            targets[i]->Stop();
        VMemThreadCache::StopBarrier();
        for (size_t i = 0; i < count; ++i) {
            VMemThreadCache* cache = targets[i];
            cache->WaitUntilStopped();
            drained = drained || !cache->IsEmpty();
            cache->DrainAll();
            if (forgetRanges)
                cache->ForgetRanges();
        }
        for (size_t i = 0; i < count; ++i)
            targets[i]->Resume();
    }
    return drained;
}

int32 VCppMemMgr::_RangesOf(const VMemCppImpl* heap, void* ranges, int32 capacity) const
{
    auto* out = static_cast<VMemThreadCache::Range*>(ranges);
    int32 count = 0;
    for (const HeapChunk& chunk : fHeapChunks) {
        if (chunk.heap != heap)
            continue;
        if (count == capacity)
            break;
        out[count++] = {chunk.begin, chunk.end};
    }
    return count;
}

bool VCppMemMgr::AttachThreadCache(VMemThreadCache* cache)
{
    std::lock_guard lock(fAllocationLock);
    if (fSystemMode)
        return false;
    try {
        fThreadCaches.push_back(cache);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void VCppMemMgr::DetachThreadCache(VMemThreadCache* cache)
{
    std::lock_guard lock(fAllocationLock);
    cache->DrainAll();
    const auto found = std::find(fThreadCaches.begin(), fThreadCaches.end(), cache);
    if (found != fThreadCaches.end())
        fThreadCaches.erase(found);
}

void* VCppMemMgr::_MallocSlow(size_t size, bool isObject, OsType tag, int32 preferredHeap)
{
    std::unique_lock lock(fAllocationLock, std::adopt_lock);
    // Larger than any heap's share: no pass and no purge.
    if (size > fLargestHeapShare)
        return fHeapsOnly ? nullptr : _ServeBeyondHeaps(lock, size, isObject, tag);

    const int32 entryHeap = fCurrentHeap;
    bool firstPurgeCall = true;
    for (;;) {
        if (void* block = _TryEachHeap(size, isObject, tag, preferredHeap))
            return block;

        if (fPurgeEvent == nullptr) {
            // Nobody purges: this thread asks the handler to free memory of the
            // current heap, then moves on to the next heap.
            auto* event = new VSyncEvent;
            fPurgeEvent = event;
            const int32 purgedHeap = fCurrentHeap;
            fHeapUnderPurge = purgedHeap;
            _UpdateFastHeap();
            // What the threads' caches hold goes back before the application
            // is asked for memory.
            _DrainThreadCaches(nullptr);
            const PurgeHandlerProc handler = fPurgeHandler;
            lock.unlock();
            if (handler != nullptr)
                handler(purgedHeap, size, firstPurgeCall);
            firstPurgeCall = false;
            lock.lock();
            event->Signal();
            event->Release();
            fPurgeEvent = nullptr;
            fHeapUnderPurge = -1;
            fCurrentHeap = (fCurrentHeap + 1) % fHeapCount;
            _UpdateFastHeap();
            if (void* block = _TryEachHeap(size, isObject, tag, -1))
                return block;
        } else {
            // Another thread purges: wait for it instead of starting a second purge.
            VSyncEvent* event = fPurgeEvent;
            event->Retain();
            lock.unlock();
            event->Lock();
            event->Release();
            lock.lock();
        }

        preferredHeap = -1;
        if (fCurrentHeap == entryHeap)
            return fHeapsOnly ? nullptr : _ServeBeyondHeaps(lock, size, isObject, tag);
    }
}

void* VCppMemMgr::_ServeBeyondHeaps(std::unique_lock<AllocationLock>& lock, size_t size, bool isObject, OsType tag)
{
    // Growth hands every heap a fresh share; it is worth it only when a fresh
    // share can hold the block.
    const uint64 share = kHeapMemoryStep / static_cast<uint64>(fHeapCount);
    if (VMemCppImpl::FitsInFreshChunk(size, share) && AddVirtualAllocation(kHeapMemoryStep, nullptr, false)) {
        if (void* block = _TryEachHeap(size, isObject, tag, -1))
            return block;
    }
    if (fCachesMustForgetRanges) {
        // A system block may lie where a chunk was: no cache may take it
        // for a small block of its heap.
        _DrainThreadCaches(nullptr, true);
        fCachesMustForgetRanges = false;
    }
    lock.unlock();
    return fSystemImpl->Malloc(size, false, isObject, tag);
}

void* VCppMemMgr::TryToMalloc(size_t size, bool isObject, OsType tag, int32 preferredHeap)
{
    if (fSystemMode)
        return fSystemImpl->Malloc(size, false, isObject, tag);
    std::unique_lock lock(fAllocationLock);
    if (void* block = _TryEachHeap(size, isObject, tag, preferredHeap))
        return block;
    return fHeapsOnly ? nullptr : _ServeBeyondHeaps(lock, size, isObject, tag);
}

void* VCppMemMgr::Calloc(int32 count, size_t size, OsType tag)
{
    if (count < 0)
        return nullptr;
    const auto elements = static_cast<size_t>(count);
    if (size != 0 && elements > std::numeric_limits<size_t>::max() / size)
        return nullptr;
    const size_t total = elements * size;
    void* block = Malloc(total, false, tag, -1);
    if (block != nullptr)
        std::memset(block, 0, total);
    return block;
}

void* VCppMemMgr::Realloc(void* block, size_t size)
{
    if (block == nullptr)
        return Malloc(size, false, 0, -1);
    if (size == 0) {
        Free(block);
        return nullptr;
    }
    void* moved = Malloc(size, false, MakeOsType("grow"), -1);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, std::min(GetPtrSize(block), size));
    Free(block);
    return moved;
}

void VCppMemMgr::Free(void* block)
{
    if (block == nullptr)
        return;
    if (fSystemMode) {
        fSystemImpl->Free(block);
        return;
    }
    VMemThreadCache* cache = VMemThreadCache::Of(this);
    const VMemThreadCache::EPush pushed =
        cache != nullptr ? cache->Push(block) : VMemThreadCache::EPush::eNotCached;
    if (pushed != VMemThreadCache::EPush::ePushed)
        _FreeUncached(block, pushed == VMemThreadCache::EPush::eNeedsLock ? cache : nullptr);
}

// Out of line, so that the cached path of Free stays short.
[[gnu::noinline]] void VCppMemMgr::_FreeUncached(void* block, VMemThreadCache* cache)
{
    if (cache != nullptr) {
        // The cache needs the lock: to bind itself to the current heap, to
        // drain a full list, or because another thread stopped it.
        std::lock_guard lock(fAllocationLock);
        VMemThreadCache::Range ranges[VMemThreadCache::kRangeCount];
        const int32 count = fFastHeap != nullptr && cache->GetHeap() == nullptr
                                ? _RangesOf(fFastHeap, ranges, VMemThreadCache::kRangeCount)
                                : 0;
        if (cache->PushLocked(block, fFastHeap, ranges, count, fChunkVersion))
            return;
    }
    // The word in front of the block is read first thing under the lock;
    // asking for its cache line now lets the fetch overlap taking the lock.
    __builtin_prefetch(static_cast<char*>(block) - memheap::kSmallHeaderSize);
    {
        // The first heap hands the block on to the heap that owns it.
        std::lock_guard lock(fAllocationLock);
        if (FindHeapOf(block) != nullptr) {
            fHeaps.front()->Free(block);
            return;
        }
    }
    // Outside every chunk: a block of the system allocator.
    fSystemImpl->Free(block);
}

size_t VCppMemMgr::GetPtrSize(const void* block)
{
    if (fSystemMode)
        return fSystemImpl->GetPtrSize(block);
    if (block == nullptr)
        return 0;
    if (VMemThreadCache* cache = VMemThreadCache::Of(this)) {
        if (const size_t size = cache->SizeOfOwnBlock(block))
            return size;
    }
    {
        std::lock_guard lock(fAllocationLock);
        if (FindHeapOf(block) != nullptr)
            return fHeaps.front()->GetPtrSize(block);
    }
    return fSystemImpl->GetPtrSize(block);
}

void VCppMemMgr::PurgeMem(int32 heapIndex)
{
    if (fSystemMode)
        return;
    std::unique_lock lock(fAllocationLock);
    while (fPurgeEvent != nullptr) {
        VSyncEvent* other = fPurgeEvent;
        other->Retain();
        lock.unlock();
        other->Lock();
        other->Release();
        lock.lock();
    }
    auto* event = new VSyncEvent;
    fPurgeEvent = event;
    fHeapUnderPurge = heapIndex == -1 ? 0 : heapIndex;
    _UpdateFastHeap();
    // What the threads' caches hold goes back before the application is
    // asked for memory.
    _DrainThreadCaches(nullptr);
    const PurgeHandlerProc handler = fPurgeHandler;
    lock.unlock();
    if (handler != nullptr)
        handler(heapIndex, 0, true);
    lock.lock();
    event->Signal();
    event->Release();
    fPurgeEvent = nullptr;
    fHeapUnderPurge = -1;
    _UpdateFastHeap();
}

VCppMemMgr::PurgeHandlerProc VCppMemMgr::SetPurgeHandlerProc(PurgeHandlerProc handler)
{
    std::lock_guard lock(fAllocationLock);
    const PurgeHandlerProc previous = fPurgeHandler;
    fPurgeHandler = handler;
    return previous;
}

bool VCppMemMgr::AddVirtualAllocation(uint64 size, const void* addressHint, bool physical)
{
    if (fSystemMode)
        return false;
    if (size < kSmallestVirtualAllocation)
        return true;

    std::lock_guard lock(fAllocationLock);
    const uint64 share = size / static_cast<uint64>(fHeapCount);
    if (share > std::numeric_limits<size_t>::max())
        return false;
    for (VMemCppImpl* heap : fHeaps) {
        const auto shareSize = static_cast<size_t>(share);
        void* memory = physical ? VSystem::VirtualAllocPhysicalMemory(shareSize, addressHint, nullptr)
                                : VSystem::VirtualAlloc(shareSize, addressHint);
        if (memory == nullptr)
            return false;
        if (!heap->AddAlreadyAllocatedMem(memory, shareSize, physical)) {
            VSystem::VirtualFree(memory, shareSize, physical);
            return false;
        }
        fLargestHeapShare = std::max(fLargestHeapShare, share);
        _UpdateFastHeap();
    }
    return true;
}

void VCppMemMgr::SetHeapsOnly(bool heapsOnly)
{
    std::lock_guard lock(fAllocationLock);
    fHeapsOnly = heapsOnly;
}

bool VCppMemMgr::IsHeapsOnly()
{
    std::lock_guard lock(fAllocationLock);
    return fHeapsOnly;
}

int32 VCppMemMgr::CountVirtualAllocations() const
{
    if (fSystemMode)
        return 1;
    // Growth may add chunks at any time.
    std::lock_guard lock(fAllocationLock);
    int32 count = 0;
    for (const VMemCppImpl* heap : fHeaps)
        count += heap->CountAllocations();
    return count;
}

uint64 VCppMemMgr::GetAllocatedMem()
{
    if (fSystemMode)
        return kReportedSystemSize;
    std::lock_guard lock(fAllocationLock);
    uint64 total = 0;
    for (const VMemCppImpl* heap : fHeaps)
        total += heap->GetTotalAllocation();
    return total;
}

void VCppMemMgr::GetMemUsageInfo(uint64& total, uint64& used) const
{
    if (fSystemMode) {
        fSystemImpl->GetMemUsageInfo(total, used);
        return;
    }
    total = 0;
    used = 0;
    std::lock_guard lock(fAllocationLock);
    // A block in a thread's cache is a free block of its heap: the caches
    // give their blocks back first (a page they kept alive goes with them).
    const_cast<VCppMemMgr*>(this)->_DrainThreadCaches(nullptr);
    for (const VMemCppImpl* heap : fHeaps) {
        uint64 heapTotal = 0, heapUsed = 0;
        heap->GetMemUsageInfo(heapTotal, heapUsed);
        total += heapTotal;
        used += heapUsed;
    }
}

uint64 VCppMemMgr::GetMaxFree()
{
    GetAllocatedMem();
    return 0;
}

uint64 VCppMemMgr::GetFreeMemory()
{
    GetAllocatedMem();
    return 0;
}

uint64 VCppMemMgr::GetMaxUsed()
{
    GetAllocatedMem();
    return 0;
}

uint64 VCppMemMgr::GetUsedMem()
{
    GetAllocatedMem();
    return 0;
}

void VCppMemMgr::GetMemStatistics(uint64& reserved1, uint64& reserved2, uint64& allocated, uint64& reserved4,
                                  uint64& reserved5, uint64& reserved6, uint64& reserved7, uint64& reserved8,
                                  uint64& reserved9)
{
    reserved1 = reserved2 = reserved4 = reserved5 = reserved6 = reserved7 = reserved8 = reserved9 = 0;
    allocated = GetAllocatedMem();
}

void VCppMemMgr::GetStatistics(VMemStats& stats, int32 heapIndex)
{
    std::lock_guard lock(fAllocationLock);
    stats.Clear();
    if (fSystemMode) {
        fSystemImpl->GetStats(stats, 0);
        return;
    }
    // A block in a thread's cache is a free block of its heap: the caches
    // give their blocks back first.
    _DrainThreadCaches(nullptr);
    if (_IsValidHeap(heapIndex)) {
        fHeaps[static_cast<size_t>(heapIndex)]->GetStats(stats, static_cast<int16>(heapIndex));
        return;
    }
    for (int32 index = 0; index < fHeapCount; ++index)
        fHeaps[static_cast<size_t>(index)]->GetStats(stats, static_cast<int16>(index));
}

int32 VCppMemMgr::GetAllocationBlockNumber(const void* block) const
{
    if (fSystemMode)
        return 0;
    std::lock_guard lock(fAllocationLock);
    if (FindHeapOf(block) == nullptr)
        return -1;
    return fHeaps.front()->GetAllocationBlockNumber(block);
}

VMemoryHog* VCppMemMgr::RegisterMemHog()
{
    auto* hog = new (std::nothrow) VMemoryHog(VTaskMgr::Get()->GetCurrentTaskID());
    if (hog == nullptr)
        return nullptr;
    fHogLock->Lock();
    try {
        fHogs.push_back(hog);
    } catch (const std::bad_alloc&) {
        delete hog;
        hog = nullptr;
    }
    fHogLock->Unlock();
    return hog;
}

void VCppMemMgr::UnRegisterMemHog(VMemoryHog* hog)
{
    fHogLock->Lock();
    const auto found = std::find(fHogs.begin(), fHogs.end(), hog);
    const bool listed = found != fHogs.end();
    if (listed)
        fHogs.erase(found);
    fHogLock->Unlock();
    if (listed)
        delete hog;
}

int32 VCppMemMgr::GetCurrentHeap()
{
    std::lock_guard lock(fAllocationLock);
    return fCurrentHeap;
}

uint64 VCppMemMgr::GetLargestHeapShare()
{
    std::lock_guard lock(fAllocationLock);
    return fLargestHeapShare;
}

void VCppMemMgr::AddToVirtualTotal(uint64 size)
{
    fVirtualTotal += size;
}

bool VCppMemMgr::AddHeapChunk(const void* memory, uint64 size, VMemCppImpl* heap)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const HeapChunk chunk{begin, begin + static_cast<std::uintptr_t>(size), heap};
    const auto at = std::upper_bound(fHeapChunks.begin(), fHeapChunks.end(), begin,
                                     [](std::uintptr_t address, const HeapChunk& c) { return address < c.begin; });
    try {
        fHeapChunks.insert(at, chunk);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++fChunkVersion;
    return true;
}

void VCppMemMgr::RemoveHeapChunk(const void* memory)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const auto found =
        std::find_if(fHeapChunks.begin(), fHeapChunks.end(), [begin](const HeapChunk& c) { return c.begin == begin; });
    if (found != fHeapChunks.end())
        fHeapChunks.erase(found);
    fLastChunk = HeapChunk{0, 0, nullptr};
    ++fChunkVersion;
    fCachesMustForgetRanges = true;
}

VMemCppImpl* VCppMemMgr::_FindHeapInIndex(std::uintptr_t at) const
{
    auto after = std::upper_bound(fHeapChunks.begin(), fHeapChunks.end(), at,
                                  [](std::uintptr_t a, const HeapChunk& c) { return a < c.begin; });
    if (after == fHeapChunks.begin())
        return nullptr;
    --after;
    if (at >= after->end)
        return nullptr;
    fLastChunk = *after;
    return after->heap;
}

// The allocation lock ---------------------------------------------------------

bool VCppMemMgr::AllocationLock::try_lock()
{
    const std::uintptr_t self = Self();
    std::uintptr_t owner = 0;
    if (fOwner.compare_exchange_strong(owner, self, std::memory_order_acquire, std::memory_order_relaxed)) {
        fDepth = 1;
        return true;
    }
    if (owner != self)
        return false;
    ++fDepth;
    return true;
}

void VCppMemMgr::AllocationLock::_LockContended(std::uintptr_t self)
{
    // Heap operations are short: a holder usually lets go within a few
    // hundred cycles, so a waiter first watches the word (reading only, the
    // holder keeps its cache line), then gives its processor away between
    // looks, which also lets a holder that was preempted run.
    constexpr int32 kSpins = 64;
    for (;;) {
        for (int32 spin = 0; spin < kSpins; ++spin) {
            if (fOwner.load(std::memory_order_relaxed) == 0) {
                std::uintptr_t owner = 0;
                if (fOwner.compare_exchange_weak(owner, self, std::memory_order_acquire, std::memory_order_relaxed)) {
                    fDepth = 1;
                    return;
                }
            }
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        VTaskMgr::YieldNow();
    }
}

// The process manager -------------------------------------------------------

VCppMemMgr* VObject::sCppMemMgr = nullptr;
VCppMemMgr* VObject::sAlternateCppMemMgr = nullptr;

namespace {

bool sMainMemMgrDestroyed = false;

void DestroyMainMemMgr()
{
    VCppMemMgr* manager = VObject::sCppMemMgr;
    VObject::sCppMemMgr = nullptr;
    VObject::sAlternateCppMemMgr = nullptr;
    sMainMemMgrDestroyed = true;
    delete manager;
}

}  // namespace

VCppMemMgr* VObject::GetMainMemMgr()
{
    // Made by whichever comes first, this file's static initialiser or the
    // first caller in another file's. The exit handler is registered while
    // the manager is made, so it runs after the destructors of every static
    // object built later, whatever their translation unit.
    static const bool made = [] {
        sCppMemMgr = new VCppMemMgr(VCppMemMgr::eAllocatorFromInfoPlist);
        std::atexit(DestroyMainMemMgr);
        return true;
    }();
    (void)made;
    return sMainMemMgrDestroyed ? nullptr : sCppMemMgr;
}

namespace {

// Makes the manager before main even when nothing allocates during static
// initialisation.
[[maybe_unused]] const bool sMainMemMgrMade = VObject::GetMainMemMgr() != nullptr;

}  // namespace

}  // namespace vemo

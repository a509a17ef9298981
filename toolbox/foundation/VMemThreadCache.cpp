#include "toolbox/foundation/VMemThreadCache.h"

#include <mutex>
#include <new>

#include "platform/Threads.h"
#include "toolbox/foundation/VCppMemMgr.h"
#include "toolbox/foundation/VMemCppImpl.h"

namespace vemo {

namespace {

// Guards the binding of caches to managers: a cache made, a cache given
// back, a manager going away. Taken before a manager's lock, never after.
constinit std::mutex sRegistry;
bool sBarrierChosen = false;

// The caches of the calling thread, most recently used first; a thread that
// works with more managers at once gives back the cache it used least.
constexpr int32 kCachesPerThread = 8;

struct ThreadCaches {
    VMemThreadCache* fCaches[kCachesPerThread];
    bool fEnded;
};

constinit thread_local ThreadCaches tCaches{};

// Gives a cache back to its manager, when the manager is still there, and
// deletes it.
void GiveBack(VMemThreadCache* cache)
{
    {
        std::lock_guard registry(sRegistry);
        if (VCppMemMgr* manager = cache->GetManager())
            manager->DetachThreadCache(cache);
    }
    delete cache;
}

// Made when a thread makes its first cache; at the thread's end it gives its
// caches back. A block released later on that thread goes to its heap under
// the manager's lock.
struct ThreadCacheReaper {
    void Arm() {}
    ~ThreadCacheReaper()
    {
        tCaches.fEnded = true;
        VMemThreadCache::ForgetRecent();
        for (VMemThreadCache*& cache : tCaches.fCaches) {
            if (cache != nullptr)
                GiveBack(cache);
            cache = nullptr;
        }
    }
};

thread_local ThreadCacheReaper tReaper;

}  // namespace

void VMemThreadCache::LockRegistry()
{
    sRegistry.lock();
}

void VMemThreadCache::UnlockRegistry()
{
    sRegistry.unlock();
}

VMemThreadCache* VMemThreadCache::OwnIfAny(VCppMemMgr* manager)
{
    const ThreadCaches& mine = tCaches;
    if (mine.fEnded || manager == nullptr)
        return nullptr;
    for (VMemThreadCache* cache : mine.fCaches) {
        if (cache != nullptr && cache->fManager.load(std::memory_order_acquire) == manager)
            return cache;
    }
    return nullptr;
}

VMemThreadCache* VMemThreadCache::_Find(VCppMemMgr* manager)
{
    ThreadCaches& mine = tCaches;
    if (mine.fEnded || manager == nullptr)
        return nullptr;
    VMemThreadCache** caches = mine.fCaches;
    for (int32 i = 0; i < kCachesPerThread; ++i) {
        VMemThreadCache* cache = caches[i];
        if (cache != nullptr && cache->fManager.load(std::memory_order_acquire) == manager) {
            for (int32 j = i; j > 0; --j)
                caches[j] = caches[j - 1];
            caches[0] = cache;
            tRecent = cache;
            return cache;
        }
    }

    // Caches of managers that are gone are dropped; when every place is
    // taken, the least recently used cache is given back.
    for (int32 i = 0; i < kCachesPerThread; ++i) {
        if (caches[i] != nullptr && caches[i]->fManager.load(std::memory_order_acquire) == nullptr) {
            if (tRecent == caches[i])
                tRecent = nullptr;
            delete caches[i];
            caches[i] = nullptr;
        }
    }
    int32 place = 0;
    while (place < kCachesPerThread && caches[place] != nullptr)
        ++place;
    if (place == kCachesPerThread) {
        place = kCachesPerThread - 1;
        if (tRecent == caches[place])
            tRecent = nullptr;
        GiveBack(caches[place]);
        caches[place] = nullptr;
    }

    tReaper.Arm();
    auto* cache = new (std::nothrow) VMemThreadCache(manager);
    if (cache == nullptr)
        return nullptr;
    {
        std::lock_guard registry(sRegistry);
        if (!sBarrierChosen) {
            sProcessBarrier.store(platform::EnableProcessBarrier(), std::memory_order_relaxed);
            sBarrierChosen = true;
        }
        if (!manager->AttachThreadCache(cache)) {
            delete cache;
            return nullptr;
        }
    }
    for (int32 j = place; j > 0; --j)
        caches[j] = caches[j - 1];
    caches[0] = cache;
    tRecent = cache;
    return cache;
}

void VMemThreadCache::Orphan(VMemThreadCache* const* caches, size_t count)
{
    // Called with the registry held.
    for (size_t i = 0; i < count; ++i)
        caches[i]->fManager.store(nullptr, std::memory_order_release);
}

void VMemThreadCache::Bind(VMemCppImpl* heap, const Range* ranges, int32 count, uint64 version)
{
    fHeap = heap;
    SetRanges(ranges, count, version);
}

void VMemThreadCache::SetRanges(const Range* ranges, int32 count, uint64 version)
{
    fRangeCount = count < kRangeCount ? count : kRangeCount;
    for (int32 i = 0; i < fRangeCount; ++i)
        fRanges[i] = ranges[i];
    fRangesVersion = version;
}

uint32 VMemThreadCache::Fill(int32 sizeClass)
{
    // Half the list's capacity, so that a thread that allocates and frees in
    // turn meets neither end of it soon.
    const uint32 batch = Capacity(sizeClass) / 2;
    const size_t userSize = SlotSize(sizeClass) - memheap::kSmallHeaderSize;
    List& list = fLists[sizeClass];
    uint32 taken = 0;
    while (taken < batch) {
        void* user = fHeap->Malloc(userSize, false, false, 0);
        if (user == nullptr)
            break;
        _SetNext(user, list.fFirst);
        list.fFirst = static_cast<char*>(user);
        ++taken;
    }
    list.fCount += taken;
    _AddCached(static_cast<int64>(taken) * static_cast<int64>(SlotSize(sizeClass)));
    return taken;
}

void* VMemThreadCache::PopLocked(int32 sizeClass, bool isObject, OsType tag)
{
    List& list = fLists[sizeClass];
    char* user = list.fFirst;
    if (user == nullptr)
        return nullptr;
    list.fFirst = _NextOf(user);
    --list.fCount;
    _AddCached(-static_cast<int64>(SlotSize(sizeClass)));
    _WriteHeader(user, isObject, tag);
    return user;
}

bool VMemThreadCache::PushLocked(void* user, VMemCppImpl* heap, const Range* ranges, int32 count, uint64 version)
{
    if (fHeap == nullptr) {
        if (heap == nullptr)
            return false;
        Bind(heap, ranges, count, version);
    }
    const int32 sizeClass = _ClassOfOwnBlock(user);
    if (sizeClass < 0)
        return false;
    List& list = fLists[sizeClass];
    if (list.fCount >= Capacity(sizeClass)) {
        // The older half goes back; the blocks freed last stay at hand.
        const uint32 keep = Capacity(sizeClass) / 2;
        char* last = list.fFirst;
        for (uint32 i = 1; i < keep; ++i)
            last = _NextOf(last);
        char* drained = _NextOf(last);
        _SetNext(last, nullptr);
        uint32 given = 0;
        while (drained != nullptr) {
            char* next = _NextOf(drained);
            fHeap->Free(drained);
            drained = next;
            ++given;
        }
        list.fCount -= given;
        _AddCached(-static_cast<int64>(given) * static_cast<int64>(SlotSize(sizeClass)));
    }
    _SetNext(user, list.fFirst);
    list.fFirst = static_cast<char*>(user);
    ++list.fCount;
    _AddCached(static_cast<int64>(SlotSize(sizeClass)));
    return true;
}

void VMemThreadCache::DrainAll()
{
    if (fHeap == nullptr)
        return;
    for (List& list : fLists) {
        for (char* user = list.fFirst; user != nullptr;) {
            char* next = _NextOf(user);
            fHeap->Free(user);
            user = next;
        }
        list.fFirst = nullptr;
        list.fCount = 0;
    }
    fCachedBytes.store(0, std::memory_order_relaxed);
}

void VMemThreadCache::StopBarrier()
{
    if (sProcessBarrier.load(std::memory_order_relaxed))
        platform::ProcessBarrier();
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

void VMemThreadCache::WaitUntilStopped() const
{
    // The owner's lock-free sections are a few instructions long; it is
    // still inside one only when it was preempted there.
    for (int32 spin = 0; fBusy.load(std::memory_order_acquire) != 0; ++spin) {
        if (spin < 64) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            platform::YieldProcessor();
        }
    }
}

}  // namespace vemo

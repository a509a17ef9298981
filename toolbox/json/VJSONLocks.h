#pragma once
// The scoped locks of container operations, each on the stack of one
// operation. The order is always StGraphLocker::sMutex first, then the
// storage locker's section; both are recursive per task.
//
// VJSONReadLock: for a container with a storage locker, the mutex then the
// locker's section. VJSONReadWriteLock: the mutex when asked, then the
// locker's section when there is a locker. VSharedObjectLocker: the
// locker's section alone, for the walks that already hold the mutex.

#include <utility>

#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/json/VJSONGraph.h"
#include "toolbox/json/VStorageLocker.h"

namespace vemo {

class VJSONReadLock {
public:
    explicit VJSONReadLock(VStorageLocker* locker)
    {
        fLocker.Set(locker);
        if (fLocker != nullptr) {
            StGraphLocker::sMutex.Lock();
            fLocker->GetCriticalSection().Lock();
        }
    }
    ~VJSONReadLock()
    {
        if (fLocker != nullptr) {
            fLocker->GetCriticalSection().Unlock();
            StGraphLocker::sMutex.Unlock();
        }
    }
    // The lock goes with it: walks that keep a stack of open containers
    // hold their locks in it.
    VJSONReadLock(VJSONReadLock&& other) noexcept : fLocker(std::move(other.fLocker)) {}
    VJSONReadLock(const VJSONReadLock&) = delete;
    VJSONReadLock& operator=(const VJSONReadLock&) = delete;
    VJSONReadLock& operator=(VJSONReadLock&&) = delete;

private:
    // Held, as a store may move the container under another locker.
    VRefPtr<VStorageLocker> fLocker;
};

class VJSONReadWriteLock {
public:
    VJSONReadWriteLock(bool lockMutex, VStorageLocker* locker) : fMutex(lockMutex || locker != nullptr)
    {
        fLocker.Set(locker);
        if (fMutex)
            StGraphLocker::sMutex.Lock();
        if (fLocker != nullptr)
            fLocker->GetCriticalSection().Lock();
    }
    ~VJSONReadWriteLock()
    {
        if (fLocker != nullptr)
            fLocker->GetCriticalSection().Unlock();
        if (fMutex)
            StGraphLocker::sMutex.Unlock();
    }
    VJSONReadWriteLock(const VJSONReadWriteLock&) = delete;
    VJSONReadWriteLock& operator=(const VJSONReadWriteLock&) = delete;

private:
    VRefPtr<VStorageLocker> fLocker;  // held, as for the read lock
    bool fMutex;
};

class VSharedObjectLocker {
public:
    explicit VSharedObjectLocker(VStorageLocker* locker) : fLocker(locker)
    {
        if (fLocker != nullptr)
            fLocker->GetCriticalSection().Lock();
    }
    ~VSharedObjectLocker()
    {
        if (fLocker != nullptr)
            fLocker->GetCriticalSection().Unlock();
    }
    VSharedObjectLocker(const VSharedObjectLocker&) = delete;
    VSharedObjectLocker& operator=(const VSharedObjectLocker&) = delete;

private:
    VStorageLocker* fLocker;  // not retained
};

}  // namespace vemo

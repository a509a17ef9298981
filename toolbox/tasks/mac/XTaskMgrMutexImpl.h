#pragma once
// The task manager's lock: recursive, so that its owner may take it again,
// made of a mutex, a condition, the owning thread and a depth.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class XTaskMgrMutexImpl {
public:
    XTaskMgrMutexImpl() = default;
    XTaskMgrMutexImpl(const XTaskMgrMutexImpl&) = delete;
    XTaskMgrMutexImpl& operator=(const XTaskMgrMutexImpl&) = delete;

    void Lock();
    void Unlock();

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    std::thread::id fOwner;
    int32 fDepth = 0;
};

// Holds a lock for the length of a scope.
template <class Lock>
class StLocker {
public:
    explicit StLocker(Lock& lock) : fLock(lock) { fLock.Lock(); }
    ~StLocker() { fLock.Unlock(); }
    StLocker(const StLocker&) = delete;
    StLocker& operator=(const StLocker&) = delete;

private:
    Lock& fLock;
};

}  // namespace vemo

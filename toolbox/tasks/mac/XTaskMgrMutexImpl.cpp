/*
 * Lets one thread at a time own the lock, with its nested takes counted by depth.
 */
#include "toolbox/tasks/mac/XTaskMgrMutexImpl.h"

namespace vemo {

void XTaskMgrMutexImpl::Lock()
{
    const std::thread::id caller = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(fMutex);
    fCondition.wait(lock, [&] { return fDepth == 0 || fOwner == caller; });
    ++fDepth;
    fOwner = caller;
}

void XTaskMgrMutexImpl::Unlock()
{
    std::lock_guard<std::mutex> lock(fMutex);
    // Two Lock calls need two Unlock calls before a waiter is woken.
    if (--fDepth == 0) {
        fOwner = std::thread::id();
        fCondition.notify_one();
    }
}

}  // namespace vemo

/*
 * Lets threads take turns by giving each fiber one semaphore that its own thread waits on and
 * others signal. A thread made by Create parks in _ThreadProc until YieldTo or WakeUp signals it,
 * then runs its body once. A thread adopted by CreateFiberForThread is already running and first
 * waits when it yields.
 */
#include "toolbox/tasks/mac/XMacFiber.h"

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

namespace {

void PushSystemError(uint32 signature, int code)
{
    VTask::PushRetainedError(new VErrorBase(MakeVError(signature, code)));
}

}  // namespace

XMacFiber* XMacFiber::Create(unsigned long stackSize, std::function<void()>&& body)
{
    int error = 0;
    platform::Semaphore* semaphore = platform::CreateSemaphore(&error);
    if (semaphore == nullptr) {
        PushSystemError(kSIGNATURE_MACH, error);
        return nullptr;
    }
    auto* fiber = new XMacFiber();
    fiber->fSemaphore = semaphore;
    fiber->fBody = std::move(body);
    platform::ThreadHandle thread = 0;
    const int result = platform::CreateThread(stackSize, _ThreadProc, fiber, &thread);
    if (result != 0) {
        delete fiber;  // no thread to join
        PushSystemError(kSIGNATURE_POSIX, result);
        return nullptr;
    }
    // The new thread may already run, but until its first hand-over it reads only the semaphore,
    // which was set before the thread was made.
    fiber->fThread = thread;
    fiber->fHasThread = true;
    return fiber;
}

XMacFiber* XMacFiber::CreateFiberForThread()
{
    int error = 0;
    platform::Semaphore* semaphore = platform::CreateSemaphore(&error);
    if (semaphore == nullptr) {
        PushSystemError(kSIGNATURE_MACH, error);
        return nullptr;
    }
    auto* fiber = new XMacFiber();
    fiber->fSemaphore = semaphore;
    fiber->fThread = platform::CurrentThread();
    return fiber;
}

// The signal frees a thread parked in _Wait, as the join would otherwise never return. The
// semaphore is destroyed only after the join. A fiber deleted on its own thread is detached, since
// a thread cannot join itself.
XMacFiber::~XMacFiber()
{
    if (fSemaphore != nullptr) {
        platform::SignalSemaphore(fSemaphore);
        if (fHasThread) {
            if (fThread == platform::CurrentThread())
                platform::DetachThread(fThread);
            else
                platform::JoinThread(fThread);
        }
        platform::DestroySemaphore(fSemaphore);
    }
}

void XMacFiber::_Wait()
{
    while (platform::WaitSemaphore(fSemaphore) == platform::SemaphoreWait::Interrupted) {
        // A signal broke the wait: wait again.
    }
}

void XMacFiber::_ThreadProc(void* argument)
{
    auto* fiber = static_cast<XMacFiber*>(argument);
    // No system event queue to share with the main thread here: the fiber
    // only waits for its first hand-over.
    fiber->_Wait();
    if (fiber->fBody)
        fiber->fBody();
}

void XMacFiber::YieldTo(XMacFiber* other)
{
    // Signalling must come first: waiting first would leave both threads asleep.
    platform::SignalSemaphore(other->fSemaphore);
    _Wait();
}

void XMacFiber::WakeUp()
{
    platform::SignalSemaphore(fSemaphore);
}

}  // namespace vemo

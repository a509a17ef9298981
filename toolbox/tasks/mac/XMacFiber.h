#pragma once
// A fiber: a thread of its own that runs only while its semaphore lets it.
// Handing over signals the other fiber's semaphore and waits on one's own.

#include <functional>

#include "platform/Threads.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class XMacFiber {
public:
    // A fiber whose thread waits for the first hand-over, then runs the body;
    // null (an error pushed) when the semaphore or the thread cannot be made.
    static XMacFiber* Create(unsigned long stackSize, std::function<void()>&& body);
    // Makes the calling thread a fiber: no body, never joined.
    static XMacFiber* CreateFiberForThread();
    ~XMacFiber();
    XMacFiber(const XMacFiber&) = delete;
    XMacFiber& operator=(const XMacFiber&) = delete;

    // Signals the other fiber, then waits on this one's semaphore.
    void YieldTo(XMacFiber* other);
    // Signals this fiber's semaphore.
    void WakeUp();

    platform::ThreadHandle GetThread() const { return fThread; }

private:
    XMacFiber() = default;
    static void _ThreadProc(void* fiber);
    void _Wait();

    std::function<void()> fBody;
    platform::Semaphore* fSemaphore = nullptr;
    platform::ThreadHandle fThread = 0;
    bool fHasThread = false;  // made by Create, joined by the destructor
};

}  // namespace vemo

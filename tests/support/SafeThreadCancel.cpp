// For the test programs that drive SANE's test backend: its reader thread is
// cancelled asynchronously (when a frame ends or a scan is cancelled), and a
// thread cancelled while it takes or frees memory leaves the allocator
// locked for good, so that the next thread to use that arena hangs the
// process. Here a cancellation waits, for a short while at most, until the
// thread has ended or waits in a system call where it is harmless (the
// reader's write to its pipe, a sleep). The backend's reference is bound to
// this definition because the test program exports it.
#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "platform/plugins/DeviceCalls.h"

extern "C" int pthread_cancel(pthread_t thread)
{
    using Cancel = int (*)(pthread_t);
    static const Cancel real = reinterpret_cast<Cancel>(::dlsym(RTLD_NEXT, "pthread_cancel"));
    clockid_t clock = 0;
    if (!::pthread_equal(thread, ::pthread_self()) && ::pthread_getcpuclockid(thread, &clock) == 0) {
        // A thread's processor clock is made from its kernel id.
        const long id = ~(static_cast<long>(clock) >> 3);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (id > 0 && !vemo::platform::IsThreadEndedOrWaitingSafely(id) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return real(thread);
}

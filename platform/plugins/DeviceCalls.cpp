#include "platform/plugins/DeviceCalls.h"

#include <sys/syscall.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <mutex>
#include <thread>

namespace vemo::platform {

namespace {

// How long a call whose time is up is still waited for once asked to stop.
constexpr std::chrono::seconds kGrace{5};

struct CallState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool abandoned = false;
    DeviceCancel cancel;
};

std::mutex& OneCallAtATime()
{
    static std::mutex mutex;
    return mutex;
}

// Set while an abandoned call still runs.
std::atomic<bool> sBusy{false};

std::mutex& SeamMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<std::chrono::milliseconds>& LimitSeam()
{
    static std::optional<std::chrono::milliseconds> limit;
    return limit;
}

}  // namespace

bool RunDeviceCall(std::chrono::milliseconds limit, std::function<void(const DeviceCancel&)> work)
{
    {
        std::lock_guard lock(SeamMutex());
        if (LimitSeam())
            limit = *LimitSeam();
    }
    std::lock_guard serial(OneCallAtATime());
    if (sBusy.load())
        return false;
    auto state = std::make_shared<CallState>();
    std::thread worker([state, work = std::move(work)] {
        work(state->cancel);
        bool abandoned;
        {
            std::lock_guard lock(state->mutex);
            state->done = true;
            abandoned = state->abandoned;
        }
        state->ended.notify_all();
        if (abandoned)
            sBusy.store(false);
    });
    std::unique_lock lock(state->mutex);
    bool inTime = state->ended.wait_for(lock, limit, [&] { return state->done; });
    if (!inTime) {
        state->cancel.Request();
        if (!state->ended.wait_for(lock, kGrace, [&] { return state->done; })) {
            // Left to end by itself; its code must stay loaded until then.
            state->abandoned = true;
            sBusy.store(true);
            lock.unlock();
            worker.detach();
            return false;
        }
    }
    lock.unlock();
    // Joined, not left: the thread must not still run this module's code
    // when the caller unloads it.
    worker.join();
    return inTime;
}

void SetDeviceTimeLimitForTests(std::optional<std::chrono::milliseconds> limit)
{
    std::lock_guard lock(SeamMutex());
    LimitSeam() = limit;
}

bool IsThreadEndedOrWaitingSafely(long threadId)
{
    std::ifstream in("/proc/self/task/" + std::to_string(threadId) + "/syscall");
    std::string first;
    if (!(in >> first))
        return true;  // gone
    if (first == "running")
        return false;
    const long number = std::strtol(first.c_str(), nullptr, 10);
    static const long kSafe[] = {
        SYS_read,   SYS_write, SYS_ppoll, SYS_pselect6, SYS_nanosleep, SYS_clock_nanosleep,
#ifdef SYS_poll
        SYS_poll,
#endif
#ifdef SYS_select
        SYS_select,
#endif
    };
    return std::find(std::begin(kSafe), std::end(kSafe), number) != std::end(kSafe);
}

}  // namespace vemo::platform

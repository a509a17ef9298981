#pragma once
// Calls into the device libraries (SANE for scanners, libgphoto2 for
// cameras), bounded in time. A driver may wait on hardware for as long as
// it likes; a menu must not. Each call runs on a thread of its own and is
// waited for at most its time limit; then it is asked to stop and given a
// short grace. A call that still runs after that is left to end by itself,
// and until it has, every further device call answers at once that the
// devices are busy: the libraries are not entered twice at a time.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vemo::platform {

// Time limits of the device calls.
inline constexpr std::chrono::seconds kDeviceListTimeLimit{20};
inline constexpr std::chrono::seconds kDeviceAcquireTimeLimit{300};

// What a running call looks at to learn that its time is up.
class DeviceCancel {
public:
    bool Requested() const { return fRequested.load(); }
    void Request() { fRequested.store(true); }

private:
    std::atomic<bool> fRequested{false};
};

// Runs work on a device thread and waits at most limit (or the limit the
// tests set) for it. Answers whether the work ran to its end in time; false
// also when the devices are busy, without running it. The work must own
// what it uses: it may outlive the call.
[[nodiscard]] bool RunDeviceCall(std::chrono::milliseconds limit, std::function<void(const DeviceCancel&)> work);

// The same with a result: nullopt when the work did not end in time or
// answered nothing.
template <class Result>
std::optional<Result> RunDeviceCall(std::chrono::milliseconds limit,
                                    std::function<std::optional<Result>(const DeviceCancel&)> work)
{
    auto result = std::make_shared<std::optional<Result>>();
    if (!RunDeviceCall(limit, [result, work = std::move(work)](const DeviceCancel& cancel) { *result = work(cancel); }))
        return std::nullopt;
    return std::move(*result);
}

// Whether the thread (a kernel thread id of this process) has ended, or
// waits in a system call where being cancelled at once is harmless: a read
// or write (of a driver's pipe), a poll or a sleep. Not while it runs, nor
// while it waits on a lock, which may be the allocator's: drivers that
// cancel their reader threads asynchronously must not catch one there.
bool IsThreadEndedOrWaitingSafely(long threadId);

// Test seam: every device call gets this limit instead of its own; an
// empty one goes back to the calls' own limits.
void SetDeviceTimeLimitForTests(std::optional<std::chrono::milliseconds> limit);

}  // namespace vemo::platform

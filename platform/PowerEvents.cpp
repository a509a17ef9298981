/*
 * Relays sleep and wake-up signals from the system bus to a handler. Start subscribes and launches
 * a thread whose Loop alternates between letting sd-bus dispatch to OnPrepareForSleep and waiting
 * in poll on the bus and a wake pipe. Ending a watch writes to that pipe, joins the thread and
 * only then frees the bus. Live watches are also kept in a locked global list, which
 * DeliverForTests walks to call the handlers directly.
 */
#include "platform/PowerEvents.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace vemo::platform {

struct PowerWatch::Impl {
    Handler handler;
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    int wake[2] = {-1, -1};
    std::thread thread;

    ~Impl()
    {
        // The thread uses the bus, so it must be gone before the slot and the bus are released.
        // Because of this join, a watch must not be destroyed from its own handler on the power
        // thread.
        if (thread.joinable()) {
            const char byte = 0;
            (void)::write(wake[1], &byte, 1);
            thread.join();
        }
        if (slot != nullptr)
            sd_bus_slot_unref(slot);
        if (bus != nullptr)
            sd_bus_flush_close_unref(bus);
        for (int fd : wake) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    void Loop()
    {
        ::pthread_setname_np(::pthread_self(), "power");
        for (;;) {
            int r;
            // Messages sd-bus has already read raise no event on the socket, so the queue is
            // drained before poll.
            while ((r = sd_bus_process(bus, nullptr)) > 0) {
            }
            if (r < 0)
                return;  // the bus went away: silent from now on
            pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if ((fds[1].revents & POLLIN) != 0)
                return;
        }
    }
};

namespace {

std::mutex sLiveLock;
std::vector<PowerWatch::Impl*> sLive;

int OnPrepareForSleep(sd_bus_message* message, void* data, sd_bus_error* /*error*/)
{
    // sd-bus stores a "b" in an int; a bool here would be too small for it.
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0)
        return 0;
    auto* impl = static_cast<PowerWatch::Impl*>(data);
    if (impl->handler)
        impl->handler(sleeping != 0);
    return 0;
}

}  // namespace

PowerWatch::PowerWatch(std::unique_ptr<Impl> impl) : fImpl(std::move(impl))
{
    std::lock_guard<std::mutex> hold(sLiveLock);
    sLive.push_back(fImpl.get());
}

PowerWatch::~PowerWatch()
{
    {
        std::lock_guard<std::mutex> hold(sLiveLock);
        sLive.erase(std::remove(sLive.begin(), sLive.end(), fImpl.get()), sLive.end());
    }
    // Outside the lock, so that a handler still running on the thread can take it while the join
    // waits.
    fImpl.reset();
}

std::unique_ptr<PowerWatch> PowerWatch::Start(Handler handler)
{
    auto impl = std::make_unique<Impl>();
    impl->handler = std::move(handler);
    if (sd_bus_open_system(&impl->bus) < 0) {
        impl->bus = nullptr;  // no system bus: registered, and silent
        return std::unique_ptr<PowerWatch>(new PowerWatch(std::move(impl)));
    }
    if (sd_bus_match_signal(impl->bus, &impl->slot, "org.freedesktop.login1", "/org/freedesktop/login1",
                            "org.freedesktop.login1.Manager", "PrepareForSleep", &OnPrepareForSleep, impl.get()) < 0 ||
        ::pipe2(impl->wake, O_CLOEXEC) != 0)
        return nullptr;
    // Moving the unique_ptr leaves the Impl where it is, so this pointer and the one given to
    // sd-bus stay valid.
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->Loop(); });
    return std::unique_ptr<PowerWatch>(new PowerWatch(std::move(impl)));
}

bool PowerWatch::IsListening() const
{
    return fImpl->bus != nullptr;
}

void PowerWatch::DeliverForTests(bool goingToSleep)
{
    // Under the lock, so that no watch ends during its delivery.
    std::lock_guard<std::mutex> hold(sLiveLock);
    for (Impl* impl : sLive) {
        if (impl->handler)
            impl->handler(goingToSleep);
    }
}

}  // namespace vemo::platform

#pragma once
// Sleep and wake-up of the computer, from systemd-logind's "PrepareForSleep"
// signal on the system bus (true before sleep, false after wake-up). A
// watch listens on a thread of its own, "power", and calls its handler
// there. Where no system bus runs the watch still starts and stays silent.

#include <functional>
#include <memory>

namespace vemo::platform {

class PowerWatch {
public:
    // Called with true before the system sleeps, false once it woke up.
    using Handler = std::function<void(bool goingToSleep)>;

    // Starts listening; null when a running bus refused the subscription.
    static std::unique_ptr<PowerWatch> Start(Handler handler);
    // Stops listening and waits for the thread.
    ~PowerWatch();
    PowerWatch(const PowerWatch&) = delete;
    PowerWatch& operator=(const PowerWatch&) = delete;

    // Whether a system bus was there to listen on.
    bool IsListening() const;

    // Test seam: hands every live watch's handler the signal as if it came
    // from the bus, on the calling thread.
    static void DeliverForTests(bool goingToSleep);

    struct Impl;

private:
    explicit PowerWatch(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> fImpl;
};

}  // namespace vemo::platform

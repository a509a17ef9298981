#include "platform/SystemInfo.h"

#include <errno.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace vemo::platform {

unsigned LogicalProcessorCount()
{
    const long count = ::sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? static_cast<unsigned>(count) : 0;
}

unsigned PhysicalProcessorCount()
{
    // Distinct (package, core) pairs of the processors the system knows.
    std::set<std::pair<std::string, std::string>> cores;
    const unsigned logical = LogicalProcessorCount();
    for (unsigned cpu = 0; cpu < logical; ++cpu) {
        const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::ifstream package(base + "physical_package_id");
        std::ifstream core(base + "core_id");
        std::string p, c;
        if (!(package >> p) || !(core >> c))
            continue;
        cores.emplace(p, c);
    }
    return cores.empty() ? logical : static_cast<unsigned>(cores.size());
}

std::uint64_t MonotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::int64_t UptimeSeconds()
{
    // CLOCK_BOOTTIME keeps counting while the machine is suspended, as an
    // uptime should.
    timespec now {};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -errno;
    return static_cast<std::int64_t>(now.tv_sec);
}

void SleepNanoseconds(std::uint64_t nanoseconds)
{
    timespec request {};
    request.tv_sec = static_cast<time_t>(nanoseconds / 1000000000u);
    request.tv_nsec = static_cast<long>(nanoseconds % 1000000000u);
    timespec remaining {};
    while (::nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

}  // namespace vemo::platform

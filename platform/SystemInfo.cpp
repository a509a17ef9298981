/*
 * Answers questions about the machine, the system and the own process from system calls, clocks
 * and the text files of /proc, /sys and /etc. Nothing is cached: each call asks the system anew,
 * and no state is shared between calls. Failure shows in the result, mostly as 0, an empty string
 * or false, so callers must check for these before they calculate with a value.
 */
#include "platform/SystemInfo.h"

#include <errno.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "platform/SystemFiles.h"

namespace vemo::platform {

// Counts the configured processors, including those that are offline; 0 when the system cannot
// tell.
unsigned LogicalProcessorCount()
{
    const long count = ::sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? static_cast<unsigned>(count) : 0;
}

// Threads of one core share the same pair and collapse in the set: 8 processors with two threads
// per core give 4. The package is part of the pair because core numbers can repeat in another
// package.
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
        // A processor without readable topology is left out; if that holds for all of them, the
        // logical count is the answer.
        if (!(package >> p) || !(core >> c))
            continue;
        cores.emplace(p, c);
    }
    return cores.empty() ? logical : static_cast<unsigned>(cores.size());
}

std::uint64_t MonotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before the multiplication: 2 s and 5 ns give 2000000005.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t RealTimeNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A clock set before 1970 has negative seconds, which would wrap to a huge unsigned value.
    if (now.tv_sec < 0)
        return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::int64_t UptimeSeconds()
{
    // CLOCK_BOOTTIME keeps counting while the machine is suspended, as an
    // uptime should.
    timespec now{};
    // A failure comes back as a negative errno, so callers can tell it from an uptime, which is
    // not negative.
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -errno;
    return static_cast<std::int64_t>(now.tv_sec);
}

void SleepNanoseconds(std::uint64_t nanoseconds)
{
    timespec request{};
    // nanosleep rejects a nanosecond part of a full second or more, hence the split: 1500000000
    // becomes 1 s and 500000000 ns.
    request.tv_sec = static_cast<time_t>(nanoseconds / 1000000000u);
    request.tv_nsec = static_cast<long>(nanoseconds % 1000000000u);
    timespec remaining{};
    // A signal ends the sleep early; going on with the remaining time keeps the total from
    // starting over.
    while (::nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

namespace {

// The processors named by a kernel list such as "0-3,8,10-11".
std::vector<unsigned> ParseProcessorList(const std::string& text)
{
    std::vector<unsigned> processors;
    std::istringstream items(text);
    // "0-3,8" splits into "0-3" and "8" and gives 0, 1, 2, 3, 8. A malformed or reversed item is
    // skipped and the others still count.
    for (std::string item; std::getline(items, item, ',');) {
        unsigned first = 0, last = 0;
        const char* begin = item.data();
        const char* end = item.data() + item.size();
        auto result = std::from_chars(begin, end, first);
        if (result.ec != std::errc())
            continue;
        last = first;
        if (result.ptr != end && *result.ptr == '-') {
            result = std::from_chars(result.ptr + 1, end, last);
            if (result.ec != std::errc() || last < first)
                continue;
        }
        // The limit holds for the whole list and bounds a senseless range. It also ends the loop
        // when last is the largest unsigned value, where cpu <= last would stay true for ever.
        for (unsigned cpu = first; cpu <= last && processors.size() < 65536; ++cpu)
            processors.push_back(cpu);
    }
    return processors;
}

}  // namespace

// Counts cores with at least one online processor, unlike PhysicalProcessorCount, which goes
// through the configured ones. Two online threads of a core count once; 0 when the online list
// cannot be read.
unsigned EnabledCoreCount()
{
    std::string online;
    if (!ReadSystemFileLine("/sys/devices/system/cpu/online", online))
        return 0;
    const std::vector<unsigned> processors = ParseProcessorList(online);
    std::set<std::pair<std::string, std::string>> cores;
    for (const unsigned cpu : processors) {
        const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::string package, core;
        // The word "cpu" in place of a package number keeps such entries apart from the real
        // pairs.
        if (!ReadSystemFileLine(base + "physical_package_id", package) || !ReadSystemFileLine(base + "core_id", core))
            cores.emplace("cpu", std::to_string(cpu));  // no topology: count the processor itself
        else
            cores.emplace(package, core);
    }
    return static_cast<unsigned>(cores.size());
}

std::uint64_t PhysicalMemoryBytes()
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return 0;
    // The kernel counts memory in units of mem_unit bytes, so the product is the size in bytes.
    return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

std::uint64_t FreeMemoryBytes()
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return 0;
    // freeram is memory not in use at all; page cache that the kernel could give up is not
    // included.
    return static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
}

bool ReadOwnMemoryUse(std::uint64_t& resident, std::uint64_t& virtualSize)
{
    // statm: total program size and resident set, in pages.
    std::string statm;
    if (!ReadSystemFile("/proc/self/statm", statm))
        return false;
    std::istringstream fields(statm);
    std::uint64_t sizePages = 0, residentPages = 0;
    if (!(fields >> sizePages >> residentPages))
        return false;
    const long page = ::sysconf(_SC_PAGESIZE);
    // With pages of 4096 bytes, 250 resident pages give 1024000 bytes. Both outputs are set only
    // after the two fields have parsed.
    const std::uint64_t pageSize = page > 0 ? static_cast<std::uint64_t>(page) : 4096u;
    resident = residentPages * pageSize;
    virtualSize = sizePages * pageSize;
    return true;
}

bool ReadProcessorTimes(std::vector<ProcessorTimes>& times)
{
    std::string stat;
    if (!ReadSystemFile("/proc/stat", stat))
        return false;
    times.clear();
    std::istringstream lines(stat);
    for (std::string line; std::getline(lines, line);) {
        // "cpuN user nice system idle iowait irq softirq steal ..."; the line
        // "cpu " without a number is the sum of all.
        if (line.size() < 4 || line.compare(0, 3, "cpu") != 0 || line[3] < '0' || line[3] > '9')
            continue;
        // Without "cpu" the line starts with the processor's number. "cpu2 100 0 50 800 10 1 2"
        // gives processor 2 with user 100, nice 0, system 50 + 1 + 2 = 53 and idle 800 + 10 = 810.
        std::istringstream fields(line.substr(3));
        ProcessorTimes processor;
        std::uint64_t ioWait = 0, interrupts = 0, softInterrupts = 0;
        if (!(fields >> processor.processor >> processor.user >> processor.nice >> processor.system >> processor.idle))
            continue;
        // Not checked on purpose of the fields' absence: counters that a line lacks stay 0 and add
        // nothing.
        fields >> ioWait >> interrupts >> softInterrupts;
        processor.system += interrupts + softInterrupts;
        processor.idle += ioWait;
        times.push_back(processor);
    }
    // A file without a single processor line counts as a failure, with the list already emptied.
    return !times.empty();
}

std::string ProcessorBrand()
{
    std::string cpuinfo;
    if (!ReadSystemFile("/proc/cpuinfo", cpuinfo))
        return {};
    std::istringstream lines(cpuinfo);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        // The file pads its keys with tabs before the colon, so they must go before the
        // comparison.
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.pop_back();
        if (key != "model name")
            continue;
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        // The first processor's entry answers for the whole machine; without a "model name" line
        // the result is empty.
        return value;
    }
    return {};
}

std::string KernelRelease()
{
    utsname names{};
    if (::uname(&names) != 0)
        return {};
    return names.release;
}

std::string DistributionName()
{
    std::string release;
    // The second path is read only when the first cannot be.
    if (!ReadSystemFile("/etc/os-release", release) && !ReadSystemFile("/usr/lib/os-release", release))
        return {};
    std::istringstream lines(release);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 12, "PRETTY_NAME=") != 0)
            continue;
        std::string value = line.substr(12);
        // Strips one pair of matching quotes; the size test keeps a lone quote from counting as
        // both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

std::string MachineModel()
{
    std::string model;
    if (ReadSystemFileLine("/sys/class/dmi/id/product_name", model) && !model.empty())
        return model;
    // Machines described by a device tree (most ARM boards).
    if (ReadSystemFile("/proc/device-tree/model", model)) {
        // Device tree strings end with a NUL byte, which the file read keeps as content.
        while (!model.empty() && (model.back() == '\0' || model.back() == '\n'))
            model.pop_back();
        return model;
    }
    return {};
}

}  // namespace vemo::platform

#pragma once
// Processor counts, clocks, memory, processor times and identity texts of
// the machine.

#include <cstdint>
#include <string>
#include <vector>

namespace vemo::platform {

// Processors the system may run this process on, and distinct physical cores;
// 0 when the system cannot tell.
unsigned LogicalProcessorCount();
unsigned PhysicalProcessorCount();

// Nanoseconds of the monotonic clock, which counts from the system's start.
std::uint64_t MonotonicNanoseconds();
// Nanoseconds of the wall clock since 1970-01-01 UTC; 0 before 1970.
std::uint64_t RealTimeNanoseconds();
// Seconds since the system booted; negative when the query fails.
std::int64_t UptimeSeconds();
// Sleeps that many nanoseconds, resuming after signals for the time left.
void SleepNanoseconds(std::uint64_t nanoseconds);

// Distinct physical cores among the processors that are online now; 0 when
// the system cannot tell.
unsigned EnabledCoreCount();

// Bytes of memory of the machine, and bytes not in use at all; 0 when the
// system cannot tell.
std::uint64_t PhysicalMemoryBytes();
std::uint64_t FreeMemoryBytes();
// This process's resident and virtual sizes in bytes; false when they cannot
// be read.
bool ReadOwnMemoryUse(std::uint64_t& resident, std::uint64_t& virtualSize);

// Time each processor has spent since the system started, in the kernel's
// clock ticks. Kernel time counts interrupt handling; idle time counts the
// time spent waiting for input or output.
struct ProcessorTimes {
    unsigned processor = 0;
    std::uint64_t user = 0;
    std::uint64_t nice = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
};
// False when the counters cannot be read.
bool ReadProcessorTimes(std::vector<ProcessorTimes>& times);

// The processor's brand text; empty when it cannot be read.
std::string ProcessorBrand();
// The kernel's release ("6.1.0-18-amd64"); empty when it cannot be read.
std::string KernelRelease();
// The distribution's name ("Debian GNU/Linux 12 (bookworm)"); empty when the
// system does not say.
std::string DistributionName();
// The machine's model name as its firmware gives it; empty when none.
std::string MachineModel();

}  // namespace vemo::platform

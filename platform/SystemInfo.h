#pragma once
// Processor counts and clocks of the machine.

#include <cstdint>

namespace vemo::platform {

// Processors the system may run this process on, and distinct physical cores;
// 0 when the system cannot tell.
unsigned LogicalProcessorCount();
unsigned PhysicalProcessorCount();

// Nanoseconds of the monotonic clock, which counts from the system's start.
std::uint64_t MonotonicNanoseconds();
// Seconds since the system booted; negative when the query fails.
std::int64_t UptimeSeconds();
// Sleeps that many nanoseconds, resuming after signals for the time left.
void SleepNanoseconds(std::uint64_t nanoseconds);

}  // namespace vemo::platform

#pragma once
// The toolbox's door to the operating system for questions that are not about
// files: clocks, processors, virtual memory.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VSystem {
public:
    VSystem() = delete;

    // Clocks. Ticks are sixtieths of a second since the system started; the
    // current time is milliseconds since the system started. Both wrap around.
    static uint32 GetCurrentTicks();
    // The current ticks minus start, or start minus the current ticks when the
    // current ticks are smaller.
    static uint32 GetCurrentDeltaTicks(uint32 start);
    static uint32 GetCurrentTime();
    // Whole seconds since the system booted; a failing query answers its
    // negative result.
    static int32 GetUptime();
    static void GetProfilingCounter(int64& counter);
    // Units of the profiling counter per second.
    static int64 GetProfilingFrequency();
    static uint64 GetMicrosecFromProfilingCounter();
    // Sleeps that long, resuming after interruptions for the time that was
    // left; 0 or less returns at once.
    static void Delay(int32 milliseconds);

    // Processors, asked once and cached; a failed query or a value below 2
    // gives 1.
    static uint32 GetNumberOfLogicalProcessors();
    static uint32 GetNumberOfPhysicalProcessors();

    // Virtual memory.
    static size_t GetVMPageSize();
    static size_t RoundUpVMPageSize(size_t size);
    // Whole pages of zeroed memory, at `address` when it is not null (and only
    // there: never over memory already mapped), anywhere otherwise; null on
    // failure.
    static void* VirtualAlloc(size_t size, const void* address);
    // The same, tried once more when the first try fails; `first` answers
    // whether the first try succeeded.
    static void* VirtualAllocPhysicalMemory(size_t size, const void* address, bool* first);
    // Gives the pages back (size rounded up to pages).
    static void VirtualFree(void* pointer, size_t size, bool physical);
    // Looks up the mapped region at or after `pointer`. Before the region: the
    // gap (size = region start - pointer, isFree 1, base = pointer); inside it:
    // the region (isFree 0, base = region start); nothing found: size 0,
    // isFree 0, base null. Each out-pointer may be null. Answers size != 0.
    static bool VirtualQuery(const void* pointer, size_t* size, uint32* isFree, const void** base);
};

}  // namespace vemo

#pragma once
// Whether a debugger traces the running process, and the trap that hands
// control to it.

#include <string_view>

namespace vemo::platform {

// The tracer's process ID read from the text of /proc/<pid>/status (its
// "TracerPid:" line); 0 when the line is missing or holds no number.
int TracerPidFromStatus(std::string_view statusText);

// Whether a debugger (any tracer) is attached to the running process, from
// /proc/self/status.
bool IsDebuggerAttached();

// Stops in the attached debugger with a trap; does nothing when no debugger is
// attached, since the trap would otherwise end the process.
void TrapIntoDebugger();

}  // namespace vemo::platform

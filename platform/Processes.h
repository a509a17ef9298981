#pragma once
// The processes of the system: their IDs, names and executables, killing one
// and reaping an ended child, and this process's processor time.

#include <cstdint>
#include <string>
#include <vector>

namespace vemo::platform {

// Appends the ID of every process of the system, in ascending order; false
// (and nothing appended) when the process table cannot be read.
bool ListProcessIDs(std::vector<int>& pids);
// Whether the process table can be read at all.
bool CanReadProcessTable();
// The short command name of a process (at most 15 bytes); false when there is
// no such process or its name cannot be read.
bool ReadProcessName(int pid, std::string& name);
// The absolute path of a process's executable; false when it cannot be read.
bool ReadProcessExecutable(int pid, std::string& path);

// Sends SIGKILL to one process. IDs of 0 or less, which would reach process
// groups or every process, are refused. True when the signal was sent.
bool SendKillSignal(int pid);

// What tells one process from another that later gets its ID: its owner
// (real user ID) and its start time in clock ticks since boot.
struct ProcessIdentity {
    unsigned uid = 0;
    unsigned long long startTime = 0;
};
// False when there is no such process or /proc cannot tell.
bool ReadProcessIdentity(int pid, ProcessIdentity& identity);
// The real user ID of this process.
unsigned CurrentUserID();

enum class ProcessSignal {
    Terminate,  // SIGTERM
    Kill,       // SIGKILL
};
// Signals a process only while it is the one identified: the process is
// held through a pidfd, its identity checked after that, and the signal sent
// through the pidfd, so a reused ID is never signalled. IDs of 0 or less are
// refused. True when the signal was sent.
bool SignalSameProcess(int pid, const ProcessIdentity& expected, ProcessSignal signal);

enum class ChildWait {
    Reaped,    // the child had ended and is reaped now
    NotChild,  // no child of this process has that ID
    Running,   // the child has not ended (only when not blocking)
    Failed,    // any other failure
};
// Reaps an ended child. With `block`, waits until it ends; otherwise only
// looks.
ChildWait WaitForChildExit(int pid, bool block);

// This process's processor time (user and system) and the time since the
// system booted when the process started and now, all in seconds; false when
// they cannot be read.
struct ProcessTimes {
    double processorSeconds = 0;
    double startSeconds = 0;
    double nowSeconds = 0;
};
bool ReadOwnProcessTimes(ProcessTimes& times);

}  // namespace vemo::platform

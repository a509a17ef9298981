#pragma once
// The processes of the system: their IDs, names and executables, killing one
// and reaping an ended child, this process's processor time, and starting
// child processes with pipes to their standard streams.

#include <cstddef>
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
    Quit,       // SIGQUIT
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

// --- Child processes ---

// A pipe; -1 for a closed end.
struct PipeEnds {
    int read = -1;
    int write = -1;
};
// Makes a pipe whose two ends are closed on exec (a child gets only the
// descriptors a spawn hands it); 0 or the errno value.
int MakePipe(PipeEnds& pipe);
// 0 or the errno value.
int SetNonBlocking(int fd);
// Closes a descriptor that is open (0 or more) and sets it to -1.
void CloseDescriptor(int& fd);

// What a read of a descriptor gives beside a byte count.
constexpr long kEndOfStream = 0;
constexpr long kReadFailed = -1;
constexpr long kNothingYet = -2;  // a non-blocking descriptor has no data now
// Reads at most `size` bytes: the count read, or one of the values above.
// Interrupted reads are retried.
long ReadDescriptor(int fd, void* buffer, std::size_t size);
// Writes bytes, retrying interrupted and partial writes of a blocking
// descriptor; on a non-blocking one stops when the pipe is full. A reader
// that has gone away gives EPIPE as an error, never a SIGPIPE that would end
// this process: the signal is held back on the calling thread for the write.
// The count written (possibly less than `size` when non-blocking), or -1.
long WriteDescriptor(int fd, const void* data, std::size_t size);

// Waiting on descriptors.
struct PollEntry {
    int fd = -1;              // -1: the entry is skipped
    bool wantRead = false;
    bool wantWrite = false;
    bool readable = false;    // answers: data, end of stream or an error
    bool writable = false;    //          room, or the reader has gone
};
// Waits until one entry is ready or `timeoutMs` passes (-1: no limit).
// The number of ready entries, 0 after the time limit, -1 on an error or an
// interruption by a signal.
int PollDescriptors(std::vector<PollEntry>& entries, int timeoutMs);

// A descriptor that becomes readable when the process ends (a pidfd); it holds
// the process, so a reused ID is never mistaken for it. -1 when it cannot be
// opened.
int OpenProcessHandle(int pid);
// Whether the process held by the handle has ended (without reaping it).
bool ProcessHandleEnded(int handle);

// How to start a child.
struct SpawnRequest {
    std::string binary;                      // the file executed
    std::vector<std::string> arguments;      // argv, argv[0] included
    bool ownEnvironment = false;             // false: this process's environment
    std::vector<std::string> environment;    // "NAME=value" entries
    std::string folder;                      // empty: the current folder
    // The descriptors that become the child's 0, 1 and 2; -1 inherits this
    // process's own (or /dev/null when detached). Every other descriptor is
    // closed in the child.
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
    // The child leads a new process group.
    bool newProcessGroup = false;
    // The child leads a new session, away from this process's terminal and
    // process group, with /dev/null for the streams it is not given.
    bool detached = false;
};
// Starts the child with an empty signal mask and the default action for
// SIGPIPE. 0 with its ID, or the errno value (EINVAL for a text holding a
// NUL, which would be cut short at the system's door).
int SpawnProcess(const SpawnRequest& request, int& pid);

// What a look at a child found.
enum class ChildState {
    Running,    // not ended (only when not blocking)
    Exited,     // ended by exit: `value` is its exit code
    Signalled,  // ended by a signal: `value` is the signal number
    Stopped,    // stopped by a signal; still alive
    Continued,  // continued after a stop; still alive
    NotChild,   // no child of this process has that ID
    Failed,     // any other failure
};
struct ChildStatus {
    ChildState state = ChildState::Failed;
    int value = 0;
};
// Looks at a child, reaping it when it has ended; reports stops and
// continuations too. With `block`, waits until there is something to report.
ChildStatus CheckChildProcess(int pid, bool block);

// Sends a signal to one process (pid above 0) or to a process group (group
// above 0). 0 or the errno value (ESRCH when there is none; EINVAL for an ID
// of 0 or less, which would reach other processes).
int SignalProcess(int pid, ProcessSignal signal);
int SignalProcessGroup(int group, ProcessSignal signal);
// Whether a process group still has a member.
bool ProcessGroupExists(int group);

// Blocks (true) or unblocks SIGCHLD on the calling thread.
void BlockChildSignal(bool block);

// The absolute path of the project's own "open" program: the environment
// variable VEMO_OPEN_PROGRAM when it holds an absolute path, else "open"
// beside the running executable. Never a path relative to the current
// folder.
std::string OpenProgramPath();

}  // namespace vemo::platform

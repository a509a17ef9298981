#pragma once
// The termination signals (SIGTERM, SIGINT, SIGQUIT) and process liveness.
//
// The signal handler itself only writes the signal's number into a pipe (a
// self-pipe); a thread of its own, "signals", reads the pipe and calls the
// program's handler there, where any work is safe. Pipe and thread are made
// on the first installation and last for the rest of the process.

namespace vemo::platform {

// Signal numbers of the three termination signals.
extern const int kSignalTerminate;
extern const int kSignalInterrupt;
extern const int kSignalQuit;

// Called on the "signals" thread with the number of each signal received.
using TerminationSignalHandler = void (*)(int signalNumber);

// Installs the dispositions of SIGTERM (SIGINT and SIGQUIT blocked while it
// runs), SIGINT (SIGQUIT and SIGTERM blocked) and SIGQUIT (SIGINT and
// SIGTERM blocked, reset to the default action once delivered), in that
// order, all with SA_RESTART. The first that fails ends it with false.
// Installing again replaces the handler.
bool InstallTerminationSignalHandlers(TerminationSignalHandler handler);

// Writes the text on standard output and flushes it; nothing when standard
// output is closed.
void WriteToStandardOutput(const char* text);

// The calling process's ID.
int CurrentProcessID();
// Whether a process of that ID exists (kill with signal 0 succeeds or fails
// for another reason than ESRCH).
bool IsProcessAlive(int pid);

}  // namespace vemo::platform

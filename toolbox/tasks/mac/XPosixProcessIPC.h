#pragma once
// The POSIX half of VProcessIPC: SIGTERM, SIGINT and SIGQUIT ask the process
// object to quit. The handler runs on the platform's signal thread, never in
// signal context. The dispositions stay installed for the rest of the
// process; without a process object they do nothing.

#include "toolbox/foundation/VObject.h"

namespace vemo {

class XPosixProcessIPC : public VObject {
public:
    // Installs the three dispositions; false at the first that fails.
    bool Init();

    // What a termination signal does: nothing without a process object;
    // SIGINT first prints the ctrl-c line; the three ask the process to quit.
    static void HandleTerminationSignal(int signalNumber);
};

}  // namespace vemo

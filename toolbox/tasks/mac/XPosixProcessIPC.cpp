/*
 * Routes termination signals to the process object's asynchronous quit; until Init has installed
 * the handler, nothing here takes part in them.
 */
#include "toolbox/tasks/mac/XPosixProcessIPC.h"

#include "platform/Signals.h"
#include "toolbox/tasks/VProcess.h"

namespace vemo {

bool XPosixProcessIPC::Init()
{
    return platform::InstallTerminationSignalHandlers(&HandleTerminationSignal);
}

void XPosixProcessIPC::HandleTerminationSignal(int signalNumber)
{
    VProcess* process = VProcess::Get();
    if (process == nullptr)
        return;
    if (signalNumber == platform::kSignalInterrupt)
        platform::WriteToStandardOutput("\n (ctrl-c has been received - quit)\n\n");
    // Other signal numbers fall through without effect; SIGQUIT and SIGTERM quit without printing.
    if (signalNumber == platform::kSignalInterrupt || signalNumber == platform::kSignalQuit ||
        signalNumber == platform::kSignalTerminate)
        process->QuitAsynchronously(nullptr);
}

}  // namespace vemo

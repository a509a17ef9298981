/*
 * Brings up and tears down a process that has no user interface. Init runs in stages: base
 * start-up, command line, signals, notifiers. A failing stage stops the rest and leaves the exit
 * status that goes with it. The notifiers find their process through sInstance, so the destructor
 * clears that pointer last.
 */
#include "toolbox/tasks/VProcessIPC.h"

#include <vector>

#include "toolbox/logging/VCommandLineParser.h"
#include "toolbox/tasks/VFileSystemNotifier.h"
#include "toolbox/tasks/VSleepNotifier.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/mac/XPosixProcessIPC.h"

namespace vemo {

VProcessIPC* VProcessIPC::sInstance = nullptr;

VProcessIPC::VProcessIPC()
{
    sInstance = this;
}

VProcessIPC::~VProcessIPC()
{
    // The notifiers stop before the signal handling, while this is still
    // the process's instance.
    fFileSystemNotifier.reset();
    fSleepNotifier.reset();
    fSignals.reset();
    if (sInstance == this)
        sInstance = nullptr;
}

bool VProcessIPC::Init(uint32 flags)
{
    // fIPCInitAttempted is set only after VProcess::Init has succeeded. A failed base start-up can
    // therefore be tried again, while a later failure is final and is answered from
    // fIPCInitResult.
    if (fIPCInitAttempted)
        return fIPCInitResult;
    fIPCInitResult = VProcess::Init(flags);
    if (!fIPCInitResult) {
        fExitStatus = 1;
        return false;
    }
    fIPCInitAttempted = true;

    std::vector<VString> arguments;
    for (int i = 0; i < sProcessCommandLineArgc && sProcessCommandLineArgv != nullptr; ++i) {
        const char* argument = sProcessCommandLineArgv[i];
        if (argument == nullptr)
            continue;
        VString text(argument);
        if (text.BeginsWithRawString(VString("-psn_")))
            continue;
        arguments.push_back(std::move(text));
    }
    {
        VCommandLineParser parser(arguments);
        const int result = DoParseCommandLine(parser);
        fIPCInitResult = result == kCommandLineGoOn;
        // kCommandLineStop makes Init answer false but leaves status 0, so printing the help ends
        // the program as a success. kCommandLineError gives false with status 1.
        fExitStatus = result == kCommandLineGoOn || result == kCommandLineStop ? 0 : 1;
    }
    if (!fIPCInitResult)
        return false;

    fSignals = std::make_unique<XPosixProcessIPC>();
    fIPCInitResult = fSignals->Init();
    if (!fIPCInitResult) {
        fExitStatus = 1;
        return false;
    }
    if ((flags & kFileSystemNotifierFlag) != 0)
        fFileSystemNotifier = std::make_unique<VFileSystemNotifier>();
    fSleepNotifier = std::make_unique<VSleepNotifier>();
    fSleepNotifier->Init();
    return true;
}

int VProcessIPC::DoParseCommandLine(VCommandLineParser& /*parser*/)
{
    return kCommandLineGoOn;
}

void VProcessIPC::DoRun()
{
    // The timeout bounds each pass, so IsRunning is asked again even when no message arrives.
    while (IsRunning())
        VTask::ExecuteMessagesWithTimeout(100, true);
}

}  // namespace vemo

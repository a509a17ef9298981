// A program on VProcessIPC for the tests of the process object: it prints
// what its start-up received and saw, one line each, then runs until it is
// told to quit.
//   process_probe <parse result> [arguments...]
// Lines: "arg <text>" for each argument the command line hands over,
// "fs-notifier yes|no", "sleep-notifier yes|no", "ready" as the run begins,
// "quit" from DoQuit; the exit status is the process's.

#include <cstdio>
#include <cstdlib>

#include "toolbox/foundation/VString.h"
#include "toolbox/logging/VCommandLineParser.h"
#include "toolbox/tasks/VFileSystemNotifier.h"
#include "toolbox/tasks/VProcessIPC.h"
#include "toolbox/tasks/VSleepNotifier.h"

namespace {

using namespace vemo;

class Probe : public VProcessIPC {
protected:
    int DoParseCommandLine(VCommandLineParser& parser) override
    {
        std::vector<VString> arguments;
        parser.DeclarePositionalOption(arguments);
        parser.Parse();
        const char* result = sProcessCommandLineArgc > 1 ? sProcessCommandLineArgv[1] : "0";
        for (const VString& argument : arguments)
            std::printf("arg %s\n", to_string(argument).c_str());
        std::fflush(stdout);
        return std::atoi(result);
    }
    // "ready" comes from the run itself, so a signal sent once it is read
    // finds the run loop going.
    void DoRun() override
    {
        std::printf("ready\n");
        std::fflush(stdout);
        VProcessIPC::DoRun();
    }
    void DoQuit() override
    {
        std::printf("quit\n");
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    sProcessCommandLineArgc = argc;
    sProcessCommandLineArgv = argv;
    const bool withFileSystemNotifier = std::getenv("PROBE_FS_NOTIFIER") != nullptr;
    Probe probe;
    if (!probe.Init(withFileSystemNotifier ? VProcess::kLoggerFlag | VProcess::kFileSystemNotifierFlag
                                           : VProcess::kLoggerFlag))
        return probe.GetExitStatus();
    std::printf("fs-notifier %s\n", VFileSystemNotifier::Instance() != nullptr ? "yes" : "no");
    std::printf("sleep-notifier %s\n", VSleepNotifier::Instance() != nullptr ? "yes" : "no");
    std::fflush(stdout);
    probe.Run();
    return probe.GetExitStatus();
}

#pragma once
// White-box access to the process object for the tests: which logger the
// registered process object has, and the names of its start-up and
// shut-down steps as they begin.

#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/VProcess.h"

namespace vemo {

struct VProcessTestAccess {
    // Makes `logger` (retained; null for none) the logger of the registered
    // process object and hands the one it had to the caller (with its
    // reference). Null when no process object is registered.
    static VLogger* SwapLogger(VLogger* logger)
    {
        VProcess* process = VProcess::Get();
        if (process == nullptr)
            return nullptr;
        VLogger* previous = process->fLogger.Forget();
        process->fLogger.Set(logger);
        return previous;
    }
    static void SetStepObserver(void (*observer)(const char* step)) { VProcess::sStepObserver = observer; }
    static void SetProductVersion(VProcess& process, const VString& version) { process.fProductVersion = version; }
    static void SetProductFolderName(VProcess& process, const VString& name) { process.fProductFolderName = name; }
    static bool InitAttempted(const VProcess& process) { return process.fInitAttempted; }
};

}  // namespace vemo

#pragma once
// White-box access to the process object for the tests: which logger the
// registered process object has, the names of its start-up and shut-down
// steps as they begin, and the activity tokens it holds.

#include <algorithm>
#include <string>
#include <vector>

#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/VActivityToken.h"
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
    // The names of the registered tokens, sorted.
    static std::vector<std::string> ActivityTokenNames(const VProcess& process)
    {
        std::vector<std::string> names;
        process.fTokenLock.Lock();
        for (const VActivityToken* token : process.fTokens)
            names.push_back(to_string(token->GetName()));
        process.fTokenLock.Unlock();
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace vemo

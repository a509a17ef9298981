#pragma once
// White-box access to the process object for the tests: a bare process
// object registered with a logger of the test's choice.

#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/VProcess.h"

namespace vemo {

struct VProcessTestAccess {
    // Registers a new process object without intl manager whose logger is
    // `logger` (retained); null when another one is registered.
    static VProcess* Install(VLogger* logger)
    {
        auto* process = new VProcess();
        VProcess* expected = nullptr;
        if (!VProcess::sInstance.compare_exchange_strong(expected, process)) {
            delete process;
            return nullptr;
        }
        process->fLogger.Set(logger);
        return process;
    }
    // Shuts the process object down (its logger is stopped) and deletes it.
    static void Remove(VProcess* process) { delete process; }
};

}  // namespace vemo

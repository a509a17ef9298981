#pragma once
// White-box access to the error contexts for the tests: which logger stands
// for the process logger (the logger of a bare process object).

#include "tests/support/ProcessTestAccess.h"

namespace vemo {

struct VErrorContextTestAccess {
    // Null removes the process object installed before.
    static void SetProcessLogger(VLogger* logger)
    {
        static VProcess* sProcess = nullptr;
        if (sProcess != nullptr) {
            VProcessTestAccess::Remove(sProcess);
            sProcess = nullptr;
        }
        if (logger != nullptr)
            sProcess = VProcessTestAccess::Install(logger);
    }
};

}  // namespace vemo

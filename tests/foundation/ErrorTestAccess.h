#pragma once
// White-box access to the error contexts for the tests: which logger stands
// for the process logger (the logger of the program's process object).

#include "tests/support/ProcessTestAccess.h"

namespace vemo {

struct VErrorContextTestAccess {
    // Null gives the process object its own logger back.
    static void SetProcessLogger(VLogger* logger)
    {
        static VLogger* sSaved = nullptr;
        static bool sSwapped = false;
        if (logger != nullptr) {
            VLogger* previous = VProcessTestAccess::SwapLogger(logger);
            if (!sSwapped) {
                sSaved = previous;
                sSwapped = true;
            } else if (previous != nullptr) {
                previous->Release();
            }
        } else if (sSwapped) {
            if (VLogger* mine = VProcessTestAccess::SwapLogger(sSaved))
                mine->Release();
            if (sSaved != nullptr)
                sSaved->Release();
            sSaved = nullptr;
            sSwapped = false;
        }
    }
};

}  // namespace vemo

#pragma once
// White-box access to the error contexts for the tests: which logger stands
// for the process logger.

#include "toolbox/foundation/VErrorContext.h"

namespace vemo {

struct VErrorContextTestAccess {
    static void SetProcessLogger(ILogger* logger) { VErrorContext::sProcessLogger = logger; }
};

}  // namespace vemo

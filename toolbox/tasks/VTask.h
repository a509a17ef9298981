#pragma once
// A toolbox task. For now only what the foundation calls: sleeping.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VTask {
public:
    // Below 1 ms a yield; otherwise, when the calling thread runs a task, sleeps
    // that long. Returns at once when the task manager is not running or the
    // calling thread has no task.
    static void Sleep(int32 milliseconds);
};

}  // namespace vemo

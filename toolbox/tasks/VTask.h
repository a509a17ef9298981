#pragma once
// A toolbox task. For now only what the foundation calls: sleeping, the
// calling task's errors and its intl manager.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VErrorBase;
class VIntlMgr;

class VTask {
public:
    // Below 1 ms a yield; otherwise, when the calling thread runs a task, sleeps
    // that long. Returns at once when the task manager is not running or the
    // calling thread has no task.
    static void Sleep(int32 milliseconds);

    // The calling task's intl manager; until tasks have managers of their
    // own, the process manager, made on first use. Borrowed.
    static VIntlMgr* GetCurrentIntlManager();

    // Errors pushed on the calling thread. Until the error contexts exist
    // every thread keeps its pushed errors in a list of its own, so callers
    // and tests can look at them.
    // Keeps a reference of its own on the error; false for null.
    static bool PushError(VErrorBase* error);
    // PushError, then releases the caller's reference.
    static bool PushRetainedError(VErrorBase* error);
    // The code of the last error pushed, 0 when none.
    static VError GetLastError();
    // True when an out-of-memory error (vemo 100) was pushed.
    static bool FailedForMemory();
    // Drops the pushed errors.
    static void FlushErrors();
};

}  // namespace vemo

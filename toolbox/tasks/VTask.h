#pragma once
// A toolbox task. For now only what the foundation calls: sleeping, the
// calling task's error contexts and its intl manager.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VErrorBase;
class VErrorContext;
class VErrorTaskContext;
class VIntlMgr;

class VTask {
public:
    // Below 1 ms a yield; otherwise, when the calling thread runs a task, sleeps
    // that long. Returns at once when the task manager is not running or the
    // calling thread has no task.
    static void Sleep(int32 milliseconds);

    // The calling task's intl manager: until tasks have managers of their
    // own, the manager the calling thread set with SetCurrentDialectCode,
    // else the process manager (made on first use with the system's
    // dialect). Borrowed; null only while the process manager is being made.
    static VIntlMgr* GetCurrentIntlManager();
    // Makes a manager with VIntlMgr::Create(dialect, dialect, options) and
    // makes it the calling thread's current manager, releasing the previous
    // one; a manager that cannot be made changes nothing.
    static void SetCurrentDialectCode(uint32 dialect, uint8 options = 1);

    // The calling task's error-context stack. Until the task layer is built,
    // every thread keeps a stack of its own, made on demand when `create` is
    // true (else null until then) and released when the thread ends.
    static VErrorTaskContext* GetErrorContext(bool create);
    // Pushes the error onto the calling task's error context, which keeps a
    // reference of its own, and reports it to the debug manager unless a
    // silent or filtering context took it. False for null.
    static bool PushError(VErrorBase* error);
    // PushError, then releases the caller's reference (also when nothing was
    // pushed).
    static bool PushRetainedError(VErrorBase* error);
    // Pushes every error of the context, without reports; nothing for a null
    // or empty context.
    static void PushErrors(const VErrorContext* context);
    // The newest error of the calling task's top context, 0 when none.
    static VError GetLastError();
    // Whether the top context met an out-of-memory error (vemo 100).
    static bool FailedForMemory();
    // Drops the errors of the top context.
    static void FlushErrors();
};

}  // namespace vemo

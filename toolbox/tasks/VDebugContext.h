#pragma once
// The debug state of a task, as the debug manager reads it: the low-level
// depth (while above 0 the task's reports skip the assert file, the logger
// and the message handler), the no-interaction depth (while above 0 no alert
// is shown and no debugger break is raised) and the reporting flag (set while
// the debug manager reports for the task, so that a report made during a
// report is dropped). Every task carries one.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VDebugContext {
public:
    VDebugContext() = default;
    VDebugContext(const VDebugContext&) = delete;
    VDebugContext& operator=(const VDebugContext&) = delete;
    virtual ~VDebugContext() = default;

    // The calling task's context, or null when the task manager does not run
    // or the calling thread has no task.
    static VDebugContext* GetCurrent();

    void StartLowLevelMode() { ++fLowLevelDepth; }
    void StopLowLevelMode() { --fLowLevelDepth; }
    bool IsLowLevelMode() const { return fLowLevelDepth > 0; }

    void StartNoUserInteraction() { ++fNoInteractionDepth; }
    void StopNoUserInteraction() { --fNoInteractionDepth; }
    bool UserInteractionAllowed() const { return fNoInteractionDepth <= 0; }

    bool IsReporting() const { return fReporting; }
    void SetReporting(bool reporting) { fReporting = reporting; }

    int32 GetLowLevelDepth() const { return fLowLevelDepth; }
    int32 GetNoInteractionDepth() const { return fNoInteractionDepth; }

private:
    int32 fLowLevelDepth = 0;
    int32 fNoInteractionDepth = 0;
    bool fReporting = false;
};

}  // namespace vemo

#pragma once
// The error-context stack of one task. Errors pushed by the task land in the
// context on top; scope guards (StErrorContextInstaller) push a context for
// the length of an operation and pop it at the end, when its errors pass to
// the context below or are dropped. The stack is touched only by its own
// task, so it takes no lock.

#include <vector>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"

namespace vemo {

class VValueBag;

class VErrorTaskContext : public VObject, public IRefCountable {
public:
    // An empty stack and a spare context for reuse.
    VErrorTaskContext();
    VErrorTaskContext(const VErrorTaskContext&) = delete;
    VErrorTaskContext& operator=(const VErrorTaskContext&) = delete;

    // Pushes onto the top context (an empty stack first gets a bottom context
    // that keeps its errors). `silenced` (may be null) tells whether a silent
    // context, or one that filters the code, took the error: walking down
    // from the top, the first silent or filtering context decides. A filter
    // drops that one error when the top context ends; the errors around it
    // are kept. False for null or when there is no memory.
    bool PushError(VErrorBase* error, bool* silenced);
    // Pushes the spare context (or a new one) with those flags and answers it
    // with a reference for the caller; null when there is no memory.
    VErrorContext* PushNewContext(bool keep, bool silent);
    // Pops the top context. When it keeps errors they pass to the context
    // below (logged first when it is silent and that one is not), adding its
    // failed-for-memory flag to that one's; the bottom context is replaced
    // by a plain copy of its kept errors instead of disappearing.
    void PopContext();
    // Sends the top context's kept errors (logged first with `logAndSilence`)
    // to the context below it, or to a copy inserted under it; then flushes
    // it and sets its silent flag to `logAndSilence`.
    void MergeAndFlushLastContext(bool logAndSilence);
    // Keeps an empty, unfiltered, unshared context as the spare one (taking
    // over the caller's reference); any other is released.
    void RecycleContext(VErrorContext* context);
    // Flushes the top context.
    void Flush();

    // The top context's newest error code and failed-for-memory flag.
    VError GetLastError() const;
    bool FailedForMemory() const;
    // The newest error of the highest context that has any, the oldest of the
    // lowest, the first with the code from the bottom up (borrowed).
    VErrorBase* GetLast() const;
    VErrorBase* GetFirst() const;
    VErrorBase* Find(VError code) const;
    // Whether any context of the stack filters the code.
    bool IsErrorFiltered(VError code) const;
    // Appends every error, bottom context first (each retained), and adds the
    // top context's failed-for-memory flag to out's.
    void GetErrors(VErrorContext& out) const;
    void PushErrorsFromContext(const VErrorContext* other);
    void PushErrorsFromBag(const VValueBag& bag);
    // Puts the errors in front of the bottom context's own.
    void InsertFrontErrors(const std::vector<VRefPtr<VErrorBase>>& errors);

    size_t GetContextCount() const { return fStack.size(); }
    // The context on top, or null (borrowed).
    VErrorContext* GetTopContext() const { return fStack.empty() ? nullptr : fStack.back().Get(); }

    // Adds to the bag one "__ERROR" child per error of the calling task, with
    // "message", "componentSignature" and "errCode".
    static void BuildErrorStack(VValueBag& bag);

private:
    ~VErrorTaskContext() override = default;
    void _AppendPassing(const VErrorContext& from, VErrorContext& to);

    VRefPtr<VErrorContext> fSpare;
    std::vector<VRefPtr<VErrorContext>> fStack;  // bottom first
};

}  // namespace vemo

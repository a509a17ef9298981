#include "toolbox/tasks/VTask.h"

#include <atomic>
#include <utility>

#include "toolbox/foundation/VDebugMgr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VErrorTaskContext.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

void VTask::Sleep(int32 milliseconds)
{
    if (milliseconds < 1) {
        VTaskMgr::YieldNow();
        return;
    }
    if (VTaskMgr::Get()->CurrentThreadHasTask())
        VSystem::Delay(milliseconds);
}

namespace {

// The error-context stack of the calling thread. Every thread stands for a
// task of its own until the task layer gives tasks their own stacks; the
// stack goes with the thread.
VRefPtr<VErrorTaskContext>& ThreadErrorContext()
{
    thread_local VRefPtr<VErrorTaskContext> context;
    return context;
}

// Reports an error that no silent or filtering context took to the debug
// manager.
void ReportErrorThrown(VErrorBase* error)
{
    VDebugMgr::Get()->ErrorThrown(error);
}

}  // namespace

namespace {

// The process intl manager, made on first need with the system's dialect and
// kept for the life of the process, so that text can still be compared by the
// destructors of static objects.
std::atomic<VIntlMgr*> sProcessIntlMgr{nullptr};

// The calling thread's own current manager (one reference), set by
// SetCurrentDialectCode; null while the thread uses the process manager.
// Every thread stands for a task until the task layer gives tasks managers of
// their own.
thread_local VIntlMgr* tCurrentIntlMgr = nullptr;

// Releases the thread's manager when the thread ends; afterwards the thread
// uses the process manager again.
struct ThreadIntlMgrRelease {
    ~ThreadIntlMgrRelease()
    {
        if (VIntlMgr* manager = std::exchange(tCurrentIntlMgr, nullptr))
            manager->Release();
    }
};

VIntlMgr* ProcessIntlMgr()
{
    VIntlMgr* manager = sProcessIntlMgr.load(std::memory_order_acquire);
    if (manager != nullptr)
        return manager;
    // While this thread makes the process manager there is none yet: the
    // making itself asks for the current manager.
    thread_local bool tMaking = false;
    if (tMaking)
        return nullptr;
    tMaking = true;
    VIntlMgr* made = VIntlMgr::Create(0, 0, 1);
    tMaking = false;
    if (made == nullptr)
        return nullptr;
    VIntlMgr* expected = nullptr;
    if (!sProcessIntlMgr.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        made->Release();  // another thread made it first
        return expected;
    }
    return made;
}

}  // namespace

VIntlMgr* VTask::GetCurrentIntlManager()
{
    if (VIntlMgr* manager = tCurrentIntlMgr)
        return manager;
    return ProcessIntlMgr();
}

void VTask::SetCurrentDialectCode(uint32 dialect, uint8 options)
{
    VIntlMgr* manager = VIntlMgr::Create(dialect, dialect, options);
    if (manager == nullptr)
        return;
    thread_local ThreadIntlMgrRelease release;  // made once per thread
    (void)release;
    if (VIntlMgr* previous = std::exchange(tCurrentIntlMgr, manager))
        previous->Release();
}

VErrorTaskContext* VTask::GetErrorContext(bool create)
{
    VRefPtr<VErrorTaskContext>& context = ThreadErrorContext();
    if (!context && create)
        context.Adopt(new VErrorTaskContext());
    return context.Get();
}

bool VTask::PushError(VErrorBase* error)
{
    if (error == nullptr)
        return false;
    bool silenced = false;
    const bool pushed = GetErrorContext(true)->PushError(error, &silenced);
    if (pushed && !silenced)
        ReportErrorThrown(error);
    return pushed;
}

bool VTask::PushRetainedError(VErrorBase* error)
{
    const bool pushed = PushError(error);
    if (error != nullptr)
        error->Release();
    return pushed;
}

void VTask::PushErrors(const VErrorContext* context)
{
    if (context == nullptr || context->IsEmpty())
        return;
    GetErrorContext(true)->PushErrorsFromContext(context);
}

VError VTask::GetLastError()
{
    const VErrorTaskContext* context = GetErrorContext(false);
    return context != nullptr ? context->GetLastError() : VE_OK;
}

bool VTask::FailedForMemory()
{
    const VErrorTaskContext* context = GetErrorContext(false);
    return context != nullptr && context->FailedForMemory();
}

void VTask::FlushErrors()
{
    if (VErrorTaskContext* context = GetErrorContext(false))
        context->Flush();
}

}  // namespace vemo

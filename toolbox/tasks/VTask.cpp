#include "toolbox/tasks/VTask.h"

#include <vector>

#include "toolbox/foundation/VErrorBase.h"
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

// The errors pushed on this thread, oldest first.
std::vector<VRefPtr<VErrorBase>>& ThreadErrors()
{
    thread_local std::vector<VRefPtr<VErrorBase>> errors;
    return errors;
}

}  // namespace

VIntlMgr* VTask::GetCurrentIntlManager()
{
    // Made once and kept for the life of the process, so that text can still
    // be compared by the destructors of static objects.
    static VIntlMgr* const sProcessManager = VIntlMgr::Create(0, 0, 1);
    return sProcessManager;
}

bool VTask::PushError(VErrorBase* error)
{
    if (error == nullptr)
        return false;
    // A thread that never looks at its errors keeps only the latest ones.
    constexpr size_t kMaxKeptErrors = 256;
    auto& errors = ThreadErrors();
    if (errors.size() >= kMaxKeptErrors)
        errors.erase(errors.begin());
    VRefPtr<VErrorBase> held;
    held.Set(error);
    errors.push_back(std::move(held));
    return true;
}

bool VTask::PushRetainedError(VErrorBase* error)
{
    const bool pushed = PushError(error);
    if (error != nullptr)
        error->Release();
    return pushed;
}

VError VTask::GetLastError()
{
    const auto& errors = ThreadErrors();
    return errors.empty() ? VE_OK : errors.back()->GetError();
}

bool VTask::FailedForMemory()
{
    for (const auto& error : ThreadErrors()) {
        if (error->GetError() == VE_MEMORY_FULL)
            return true;
    }
    return false;
}

void VTask::FlushErrors()
{
    ThreadErrors().clear();
}

}  // namespace vemo

#include "toolbox/tasks/VProcess.h"

#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/logging/VMetricsManager.h"
#include "toolbox/logging/VProgressManager.h"

namespace vemo {

std::atomic<VProcess*> VProcess::sInstance{nullptr};

VProcess::VProcess() : fMetricsMgr(new VMetricsManager()) {}

VProcess::~VProcess()
{
    DeInit();
    delete fMetricsMgr;
}

bool VProcess::Init(uint32 flags)
{
    VProcess* expected = nullptr;
    if (!sInstance.compare_exchange_strong(expected, this, std::memory_order_acq_rel))
        return expected == this;
    fFibered = (flags & kFibersFlag) != 0;
    fIntlMgr = VIntlMgr::Create(0, 0, 1);  // the system's dialect
    if (fIntlMgr == nullptr) {
        sInstance.store(nullptr, std::memory_order_release);
        return false;
    }
    VProgressManager::Init();
    return true;
}

void VProcess::DeInit()
{
    VProcess* expected = this;
    if (sInstance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
        VProgressManager::Deinit();
    if (fIntlMgr != nullptr) {
        fIntlMgr->Release();
        fIntlMgr = nullptr;
    }
}

}  // namespace vemo

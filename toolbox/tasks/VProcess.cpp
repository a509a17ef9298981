#include "toolbox/tasks/VProcess.h"

#include "platform/Bundle.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/logging/VMetricsManager.h"
#include "toolbox/logging/VProgressManager.h"
#include "toolbox/logging/VLogger.h"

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
    if ((flags & kLoggerFlag) != 0) {
        fLogger.Adopt(new VLogger());
        fLogger->Start();
    }
    return true;
}

VLogger* VProcess::GetLogger(EMessageLevel level) const
{
    VLogger* logger = fLogger.Get();
    return logger != nullptr && logger->ShouldLog(level) ? logger : nullptr;
}

VString VProcess::GetDefaultLogSourceIdentifier()
{
    if (const auto name = platform::MainBundleInfoValue("CFBundleName"); name && !name->empty())
        return VString(name->data(), name->size(), VTC_UTF_8);
    const std::string& path = platform::ExecutablePath();
    const size_t slash = path.rfind('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return VString(file.data(), file.size(), VTC_UTF_8);
}

void VProcess::DeInit()
{
    if (fLogger) {
        // Stop ends the logger's task and hands the entries still in the
        // ring to the listeners, so nothing logged before the end is lost.
        VRefPtr<VLogger> logger(std::move(fLogger));
        logger->Stop();
        logger->Flush();
    }
    VProcess* expected = this;
    if (sInstance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
        VProgressManager::Deinit();
    if (fIntlMgr != nullptr) {
        fIntlMgr->Release();
        fIntlMgr = nullptr;
    }
}

}  // namespace vemo

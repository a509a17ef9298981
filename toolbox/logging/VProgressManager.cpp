/*
 * Keeps a process-wide map from identifier to live progress indicator, reached through one atomic
 * pointer that Init sets and Deinit clears. The static functions load that pointer and do nothing,
 * or answer null, when no manager is there. The members behind them touch the map only under
 * fLock. Since the map holds plain pointers, a lookup takes its reference before it lets go of the
 * lock, and an indicator has to be unregistered before its memory goes.
 */
#include "toolbox/logging/VProgressManager.h"

#include "toolbox/foundation/VString.h"
#include "toolbox/logging/VProgressIndicator.h"
#include "toolbox/logging/VRefCountedSessionInfo.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

std::atomic<VProgressManager*> VProgressManager::sProgressManager{nullptr};

bool VProgressManager::Init()
{
    if (Get() == nullptr) {
        auto* made = new VProgressManager();
        VProgressManager* expected = nullptr;
        // Two threads may both have seen null above. The exchange lets one of them install its
        // manager, and the other deletes the one it made.
        if (!sProgressManager.compare_exchange_strong(expected, made, std::memory_order_acq_rel))
            delete made;
    }
    return true;
}

bool VProgressManager::Deinit()
{
    // The pointer is swapped for null before the delete, so a later Get finds no manager, and a
    // second Deinit deletes null, which does nothing.
    delete sProgressManager.exchange(nullptr, std::memory_order_acq_rel);
    return true;
}

void VProgressManager::RegisterProgress(VProgressIndicator* indicator)
{
    if (VProgressManager* manager = Get(); manager != nullptr)
        manager->_RegisterProgress(indicator);
}

void VProgressManager::UnregisterProgress(VProgressIndicator* indicator)
{
    if (VProgressManager* manager = Get(); manager != nullptr)
        manager->_UnregisterProgress(indicator);
}

VProgressIndicator* VProgressManager::RetainProgress(const VUUID& identifier)
{
    VProgressManager* manager = Get();
    return manager != nullptr ? manager->_RetainProgress(identifier) : nullptr;
}

VProgressIndicator* VProgressManager::CreateStdProgress(int32 kind, uint32 flags)
{
    VProgressManager* manager = Get();
    if (manager == nullptr || manager->fFactory == nullptr)
        return nullptr;
    return manager->fFactory->CreateStdProgress(kind, flags);
}

// The manager is read once and kept, so the destructor unlocks exactly what was locked here, even
// if Init or Deinit changes the global pointer within the scope.
VProgressManager::StLookupLock::StLookupLock() : fManager(Get())
{
    if (fManager != nullptr)
        fManager->fLock.Lock();
}

VProgressManager::StLookupLock::~StLookupLock()
{
    if (fManager != nullptr)
        fManager->fLock.Unlock();
}

void VProgressManager::_RegisterProgress(VProgressIndicator* indicator)
{
    fLock.Lock();
    // emplace keeps an entry that is already there, so a second indicator with the same identifier
    // is not entered.
    fIndicators.emplace(indicator->GetIdentifier(), indicator);
    fLock.Unlock();
}

void VProgressManager::_UnregisterProgress(VProgressIndicator* indicator)
{
    fLock.Lock();
    if (auto found = fIndicators.find(indicator->GetIdentifier()); found != fIndicators.end()) {
        found->second->DoMetrics();
        fIndicators.erase(found);
    }
    fLock.Unlock();
}

VProgressIndicator* VProgressManager::_RetainProgress(const VUUID& identifier)
{
    VProgressIndicator* indicator = nullptr;
    fLock.Lock();
    if (auto found = fIndicators.find(identifier); found != fIndicators.end()) {
        indicator = found->second;
        indicator->Retain();
    }
    fLock.Unlock();
    return indicator;
}

VProgressIndicator* VProgressManager::_RetainProgressIndicator(const VString& userInfo)
{
    VProgressIndicator* indicator = nullptr;
    fLock.Lock();
    for (const auto& [identifier, registered] : fIndicators) {
        if (registered->GetUserInfo().EqualToString(userInfo, false)) {
            indicator = registered;
            indicator->Retain();
            break;
        }
    }
    fLock.Unlock();
    return indicator;
}

VError VProgressManager::_GetProgressInfo(VValueBag& bag, const VString* userInfo)
{
    fLock.Lock();
    for (const auto& [identifier, registered] : fIndicators) {
        if (userInfo == nullptr) {
            _ProgressInfoToBag(bag, registered);
        } else if (registered->GetUserInfo().EqualToString(*userInfo, false)) {
            _ProgressInfoToBag(bag, registered);
            break;
        }
    }
    fLock.Unlock();
    return VE_OK;
}

VError VProgressManager::GetAllProgressInfo(std::vector<VRefPtr<VRefCountedSessionInfo>>& out)
{
    fLock.Lock();
    for (const auto& [identifier, registered] : fIndicators) {
        if (registered->GetSessionCount() <= 0)
            continue;
        // The request only prepares a later snapshot. What is retained next is the last one taken,
        // and an indicator that has none yet is left out of this answer.
        registered->_RequestSnapshot();
        if (VRefCountedSessionInfo* snapshot = registered->RetainSessionsInfos(); snapshot != nullptr)
            out.emplace_back(snapshot);
    }
    fLock.Unlock();
    return VE_OK;
}

void _ProgressInfoToBag(VValueBag& bag, VProgressIndicator* indicator)
{
    VValueBag* element = new VValueBag();
    bag.AddElement("ProgressInfo", element);
    indicator->SaveInfoToBag(*element);
    // Gives up the creation reference, and comes last because the element is still being filled
    // after it joined the bag.
    element->Release();
}

}  // namespace vemo

// Alerts of XMacSystem: the button sets, showing an alert and the list of
// alerts left on screen without waiting for their answer.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/FileQueries.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/mac/XMacSystem.h"

namespace vemo {

namespace {

// The pending alerts, each held once, and their lock. A standard recursive
// mutex rather than a task-owned critical section: the answers arrive on the
// threads that watch the dialogs, which are no toolbox tasks, and the lock
// must keep them apart also before the task manager runs.
struct PendingNotifications {
    std::recursive_mutex mutex;
    std::vector<std::shared_ptr<platform::Alert>> alerts;
};

PendingNotifications& Pending()
{
    // Never destroyed: a dialog may still answer while the process exits.
    static auto* pending = new PendingNotifications;
    return *pending;
}

constexpr const char* kOK = "OK";
constexpr const char* kCancel = "Cancel";
constexpr const char* kYes = "Yes";
constexpr const char* kNo = "No";
constexpr const char* kRetry = "Retry";
constexpr const char* kIgnore = "Ignore";
constexpr const char* kAbort = "Abort";

ENotificationResponse CodeOfTitle(const char* title)
{
    const std::string text = title != nullptr ? title : "";
    if (text == kOK)
        return ERN_OK;
    if (text == kCancel)
        return ERN_Cancel;
    if (text == kYes)
        return ERN_Yes;
    if (text == kNo)
        return ERN_No;
    if (text == kRetry)
        return ERN_Retry;
    if (text == kIgnore)
        return ERN_Ignore;
    if (text == kAbort)
        return ERN_Abort;
    return ERN_None;
}

// The bundle's icon file (Info.plist "CFBundleIconFile" in
// Contents/Resources), when it exists.
std::string IconPath()
{
    const auto name = platform::MainBundleInfoValue("CFBundleIconFile");
    if (!name || name->empty() || !platform::IsInsideBundle())
        return {};
    const std::string path = platform::MainBundleFolder() + "/Contents/Resources/" + *name;
    platform::FileMode mode;
    return platform::ReadFileMode(path, mode) && mode.regularFile ? path : std::string();
}

}  // namespace

XMacSystem::NotificationButtons XMacSystem::_GetNotificationButtons(uint32 flags)
{
    const char* titles[3] = {kOK, nullptr, nullptr};
    const bool bit4 = (flags & kNotificationDefaultFirst) != 0;
    switch (flags & kNotificationButtonsMask) {
        case kNotificationOKCancel:
            titles[0] = bit4 ? kOK : kCancel;
            titles[1] = bit4 ? kCancel : kOK;
            break;
        case kNotificationYesNo:
            titles[0] = bit4 ? kYes : kNo;
            titles[1] = bit4 ? kNo : kYes;
            break;
        case kNotificationYesNoCancel:
            switch (flags & (kNotificationDefaultFirst | kNotificationDefaultSecond)) {
                case kNotificationDefaultFirst: titles[0] = kYes, titles[1] = kNo, titles[2] = kCancel; break;
                case kNotificationDefaultSecond: titles[0] = kNo, titles[1] = kYes, titles[2] = kCancel; break;
                default: titles[0] = kCancel, titles[1] = kNo, titles[2] = kYes; break;
            }
            break;
        case kNotificationRetryIgnoreAbort: titles[0] = kRetry, titles[1] = kIgnore, titles[2] = kAbort; break;
        default: break;  // the one "OK" button
    }
    NotificationButtons buttons;
    buttons.defaultTitle = titles[0];
    buttons.alternateTitle = titles[1];
    buttons.otherTitle = titles[2];
    buttons.defaultCode = CodeOfTitle(titles[0]);
    buttons.alternateCode = CodeOfTitle(titles[1]);
    buttons.otherCode = CodeOfTitle(titles[2]);
    return buttons;
}

bool XMacSystem::DisplayNotification(const VString& title, const VString& message, uint32 flags,
                                     ENotificationResponse* response)
{
    platform::AlertRequest request;
    request.level = (flags & kNotificationCaution) != 0 ? platform::AlertLevel::Caution : platform::AlertLevel::Plain;
    request.iconPath = IconPath();
    // An empty title makes the message the header.
    if (!title.IsEmpty()) {
        request.header = to_string(title);
        request.message = to_string(message);
    } else {
        request.header = to_string(message);
    }
    const NotificationButtons buttons = _GetNotificationButtons(flags);
    request.defaultButton = buttons.defaultTitle;
    request.alternateButton = buttons.alternateTitle != nullptr ? buttons.alternateTitle : "";
    request.otherButton = buttons.otherTitle != nullptr ? buttons.otherTitle : "";

    if (response != nullptr)
        *response = ERN_None;
    std::shared_ptr<platform::Alert> alert = platform::Alert::Show(request);
    if (alert == nullptr)
        return false;
    if (response != nullptr) {
        switch (alert->WaitForAnswer()) {
            case platform::AlertAnswer::Default: *response = buttons.defaultCode; break;
            case platform::AlertAnswer::Alternate: *response = buttons.alternateCode; break;
            case platform::AlertAnswer::Other: *response = buttons.otherCode; break;
            case platform::AlertAnswer::None: *response = ERN_Dismissed; break;
        }
        return true;
    }
    {
        PendingNotifications& pending = Pending();
        std::lock_guard lock(pending.mutex);
        pending.alerts.push_back(alert);
    }
    // Set after listing: an alert answered already calls back at once.
    const platform::Alert* key = alert.get();
    alert->OnAnswer(
        [key](platform::AlertAnswer answer) { _UserNotificationCallBack(key, static_cast<unsigned long>(answer)); });
    return true;
}

void XMacSystem::_UserNotificationCallBack(const platform::Alert* alert, unsigned long /*responseFlags*/)
{
    // The last reference may go with the entry: release it outside the lock.
    std::shared_ptr<platform::Alert> released;
    {
        PendingNotifications& pending = Pending();
        std::lock_guard lock(pending.mutex);
        for (auto it = pending.alerts.begin(); it != pending.alerts.end(); ++it) {
            if (it->get() == alert) {
                released = std::move(*it);
                pending.alerts.erase(it);
                break;
            }
        }
    }
}

void XMacSystem::CancelAllPendingUserNotifications()
{
    PendingNotifications& pending = Pending();
    std::lock_guard lock(pending.mutex);
    std::vector<std::shared_ptr<platform::Alert>> alerts;
    alerts.swap(pending.alerts);
    for (const auto& alert : alerts)
        alert->Cancel();
}

size_t XMacSystem::_GetPendingUserNotificationCount()
{
    PendingNotifications& pending = Pending();
    std::lock_guard lock(pending.mutex);
    return pending.alerts.size();
}

}  // namespace vemo

/*
 * Turns failed assertions and thrown errors into a system alert and its answer into a debug
 * action. Both handlers first ask the context whether interaction is allowed, then build the
 * message and pass it to a shared helper that shows the alert and translates the response.
 */
#include "toolbox/foundation/VNotificationDebugMessageHandler.h"

#include <cstdio>
#include <string>

#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VDebugContext.h"

namespace vemo {

namespace {

int32 Ask(const char* title, const VString& message)
{
    ENotificationResponse response = ERN_None;
    // When the alert cannot be shown, whatever was stored in the response is discarded, and
    // ERN_None translates to ignore.
    if (!VSystem::DisplayNotification(VString(title), message, kNotificationRetryIgnoreAbort, &response))
        response = ERN_None;
    return VNotificationDebugMessageHandler::_TranslateNotificationResponse(response);
}

}  // namespace

int32 VNotificationDebugMessageHandler::AssertFailed(VDebugContext& context, const char* condition, const char* file,
                                                     int line)
{
    if (!context.UserInteractionAllowed())
        return kDebugGoOn;
    // Passing null for %s is undefined, so missing texts become empty ones.
    const char* conditionText = condition != nullptr ? condition : "";
    const char* fileText = file != nullptr ? file : "";
    const int length = std::snprintf(nullptr, 0, "Condition: %s\nFile: %s, %d", conditionText, fileText, line);
    std::string message(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) {
        std::snprintf(message.data(), message.size(), "Condition: %s\nFile: %s, %d", conditionText, fileText, line);
        message.resize(static_cast<size_t>(length));
    } else {
        // If formatting fails, the alert still appears, with an empty message.
        message.clear();
    }
    return Ask("Assert Failed", VString(message.data(), message.size(), VTC_UTF_8));
}

int32 VNotificationDebugMessageHandler::ErrorThrown(VDebugContext& context, VErrorBase* error)
{
    if (!context.UserInteractionAllowed())
        return kDebugGoOn;
    VString message("Error: ");
    // A null error still raises the alert, with nothing after the "Error: " prefix.
    if (error != nullptr) {
        VString dump;
        error->DumpToString(dump);
        message.AppendString(dump);
    }
    message.AppendUniChar('\n');
    return Ask("Error Thrown", message);
}

int32 VNotificationDebugMessageHandler::_TranslateNotificationResponse(int32 response)
{
    switch (response) {
        case ERN_Abort: return kDebugBreak;
        case ERN_Retry: return kDebugGoOn;
        default: return kDebugIgnore;
    }
}

}  // namespace vemo

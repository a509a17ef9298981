#pragma once
// A debug message handler that asks the user through a system alert with the
// buttons Retry, Ignore and Abort.

#include "toolbox/foundation/IDebugMessageHandler.h"
#include "toolbox/foundation/VObject.h"

namespace vemo {

class VNotificationDebugMessageHandler : public VObject, public IDebugMessageHandler {
public:
    VNotificationDebugMessageHandler() = default;
    ~VNotificationDebugMessageHandler() override = default;

    // Go on without asking while the context allows no interaction; else the
    // alert "Assert Failed" and its translated answer.
    int32 AssertFailed(VDebugContext& context, const char* condition, const char* file, int line) override;
    // The same with the alert "Error Thrown" and the error's dump.
    int32 ErrorThrown(VDebugContext& context, VErrorBase* error) override;

    // Abort → break, Retry → go on, any other answer → ignore from now on.
    static int32 _TranslateNotificationResponse(int32 response);
};

}  // namespace vemo

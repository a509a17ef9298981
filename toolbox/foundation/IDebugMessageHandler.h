#pragma once
// What the debug manager asks when an assertion fails or an error is thrown.

#include "toolbox/foundation/IRefCountable.h"

namespace vemo {

class VDebugContext;
class VErrorBase;

// The handler's answer. Any other value counts as kDebugGoOn.
enum EDebugAction : int32 {
    kDebugGoOn = 0,
    kDebugBreak = 1,      // the caller raises a debugger break
    kDebugQuit = 2,       // the process exits at once
    kDebugIgnore = 3,     // ignore this assertion (or this error code) from now on
    kDebugIgnoreAll = 4,  // ignore all assertions (or all errors) from now on
};

class IDebugMessageHandler : public IRefCountable {
public:
    virtual int32 AssertFailed(VDebugContext& context, const char* condition, const char* file, int line) = 0;
    virtual int32 ErrorThrown(VDebugContext& context, VErrorBase* error) = 0;
};

}  // namespace vemo

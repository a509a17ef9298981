#pragma once
// The process object: the one instance of a program, registered as
// VProcess::sInstance while it runs. For now it carries the process intl
// manager (of the system language), whether fibers are enabled, the metrics
// manager and, with the logger flag, the process logger; its start-up and
// shut-down start and stop the progress manager.

#include <atomic>

#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VIntlMgr;
class VMetricsManager;
class VLogger;
enum EMessageLevel : int32;

class VProcess : public VObject {
public:
    // Bit of the Init flags that enables fibers.
    static constexpr uint32 kFibersFlag = 0x2;
    // Bit of the Init flags that creates and starts the process logger.
    static constexpr uint32 kLoggerFlag = 0x10;

    // Makes the metrics manager.
    VProcess();
    ~VProcess() override;
    VProcess(const VProcess&) = delete;
    VProcess& operator=(const VProcess&) = delete;

    // The registered process object, or null.
    static VProcess* Get() { return sInstance.load(std::memory_order_acquire); }

    // Registers this object as the process object, makes the intl manager
    // of the system language, starts the progress manager and, with
    // kLoggerFlag, creates and starts the process logger. False when another
    // one is registered or the intl manager cannot be made.
    bool Init(uint32 flags);
    // Stops the logger (its task ends after handing the last entries to the
    // listeners), then unregisters the process object.
    void DeInit();

    // Borrowed; null before Init.
    VIntlMgr* GetIntlManager() const { return fIntlMgr; }
    bool IsFibered() const { return fFibered; }
    // Owned by the process object, for its whole life.
    VMetricsManager* GetMetricsManager() const { return fMetricsMgr; }
    // The process logger (borrowed), null without kLoggerFlag or once the
    // shut-down began.
    VLogger* GetLogger() const { return fLogger.Get(); }
    // The logger when there is one and it logs that level, else null.
    VLogger* GetLogger(EMessageLevel level) const;
    // The source of log entries that name none: the product name.
    VString GetLogSourceIdentifier() const { return GetDefaultLogSourceIdentifier(); }
    // The product name: the main bundle's "CFBundleName", else the
    // executable's file name.
    static VString GetDefaultLogSourceIdentifier();

private:
    friend struct VProcessTestAccess;

    static std::atomic<VProcess*> sInstance;

    VIntlMgr* fIntlMgr = nullptr;  // one reference
    bool fFibered = false;
    VMetricsManager* fMetricsMgr;  // owned
    VRefPtr<VLogger> fLogger;
};

}  // namespace vemo

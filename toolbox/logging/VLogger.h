#pragma once
// The process logger: keeps the accepted log entries in a ring of 1000 slots
// and, on its task "Logger", hands them every 100 ms in one batch to each
// listener. Producers only store a pointer under a short lock; formatting and
// output happen on the logger's task.

#include <atomic>
#include <vector>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/logging/ILogListener.h"
#include "toolbox/logging/ILogger.h"

namespace vemo {

class VTask;

class VLogger : public VObject, public ILogger {
public:
    static constexpr int32 kRingSize = 1000;

    // An empty ring, levels information to fatal, not started, no listener.
    VLogger();
    VLogger(const VLogger&) = delete;
    VLogger& operator=(const VLogger&) = delete;

    // Makes the logger accept entries of the enabled levels.
    void Start() override;
    // Ends the logger's task (waiting up to 3000 ms) and hands what is still
    // pending to the listeners; false without a task or when it did not end.
    bool Stop() override;
    bool IsStarted() const override { return fStarted.load(std::memory_order_acquire); }
    void LogBag(const VValueBag* entry) override;
    void LogMessage(EMessageLevel level, const VString& message, const VString& source) override;
    bool ShouldLog(EMessageLevel level) const override;
    bool WithTrace(bool enable) override { return WithTag(EML_Trace, enable); }
    bool WithDump(bool enable) override { return WithTag(EML_Dump, enable); }
    bool WithDebug(bool enable) override { return WithTag(EML_Debug, enable); }
    bool WithWarning(bool enable) override { return WithTag(EML_Warning, enable); }
    bool WithError(bool enable) override { return WithTag(EML_Error, enable); }
    bool WithFatal(bool enable) override { return WithTag(EML_Fatal, enable); }
    bool WithAssert(bool enable) override { return WithTag(EML_Assert, enable); }
    bool WithInfo(bool enable) override { return WithTag(EML_Information, enable); }
    // Sets or clears bit (tag & 31) of the mask; answers its previous state.
    bool WithTag(int32 tag, bool enable);
    void Flush() override;
    // False for null or a listener already there; the first call with a
    // listener starts the logger's task.
    bool AddLogListener(ILogListener* listener) override;
    // Flushes first, so the listener receives everything logged before.
    bool RemoveLogListener(ILogListener* listener) override;

    // The pending entries in arrival order, the ring emptied; the caller
    // takes over their references.
    std::vector<const VValueBag*> Read();
    // Stores the entry as LogBag does, without the level test; the caller
    // holds the ring lock. Answers the new next slot.
    int32 AddLogBag(const VValueBag* entry);

protected:
    ~VLogger() override;

private:
    void LogReaderTaskProc();
    // Empties the ring into `out`, oldest first. Under the ring lock.
    void _TakePending(std::vector<const VValueBag*>& out);

    const VValueBag* fRing[kRingSize] = {};
    int32 fNextSlot = 0;
    bool fWrapped = false;
    VCriticalSection fRingLock;
    VCriticalSection fListenerLock;
    std::atomic<uint32> fLevelMask{0xF0};
    std::atomic<bool> fStarted{false};
    std::vector<ILogListener*> fListeners;  // newest first, one reference each
    VTask* fReaderTask = nullptr;           // one reference
};

}  // namespace vemo

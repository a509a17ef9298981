#pragma once
// The progress of one long operation, shown to whoever watches it: a session
// with a maximum (or none), a current value, and the user's wish to stop.
//
// Streams report what they have moved through the indicator attached to
// them. One task drives a session; Stop may come from any thread.

#include <atomic>

#include "toolbox/foundation/IRefCountable.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VProgressIndicator : public VObject, public IRefCountable {
public:
    VProgressIndicator() = default;
    VProgressIndicator(const VProgressIndicator&) = delete;
    VProgressIndicator& operator=(const VProgressIndicator&) = delete;

    // Opens a session, replacing one that is open; a maximum of -1 means the
    // end is not known. The value starts at 0 and a former stop is forgotten.
    virtual void BeginSession(int64 maximum, const VString& title);
    virtual void EndSession();
    // Sets the current value of the session and lets other tasks run.
    // False when the user asked to stop; true when no session is open.
    virtual bool Progress(int64 value);

    // Asks the open session to stop: its next Progress answers false.
    void Stop() { fStopRequested.store(true, std::memory_order_relaxed); }

    bool IsInSession() const { return fInSession; }
    int64 GetMaximum() const { return fMaximum; }
    int64 GetValue() const { return fValue; }
    const VString& GetTitle() const { return fTitle; }

protected:
    ~VProgressIndicator() override = default;

private:
    bool fInSession = false;
    int64 fMaximum = -1;
    int64 fValue = 0;
    VString fTitle;
    std::atomic<bool> fStopRequested{false};
};

}  // namespace vemo

#pragma once
// An object that receives messages: bound through its messaging context to
// the task that made it, whose message loop executes the messages.

#include "toolbox/foundation/VTypes.h"

namespace vemo {

class VMessage;
class VMessagingContext;

class IMessageable {
public:
    // Binds to the calling thread's task.
    IMessageable();
    virtual ~IMessageable();
    IMessageable(const IMessageable&) = delete;
    IMessageable& operator=(const IMessageable&) = delete;

    // Called by a message's default execution on the target's task.
    virtual void DoMessage(VMessage& message);

    // A stopped target accepts no new messages; queued ones still run.
    void StartMessaging();
    void StopMessaging();
    // The bound task's ID while the context has a target, else 0.
    int32 GetMessagingTask() const;
    void SetMessagingTask(int32 taskID);
    VMessagingContext* RetainMessagingContext() const;

private:
    VMessagingContext* fContext = nullptr;  // one reference
};

}  // namespace vemo

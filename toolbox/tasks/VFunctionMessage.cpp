/*
 * Wraps a function in a message and hands it to a task: queued, awaited while the caller executes
 * its own messages, or sent with a plain wait. The local reference keeps the message alive through
 * a wait.
 */
#include "toolbox/tasks/VFunctionMessage.h"

#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

void VFunctionMessage::DoExecute()
{
    fFunction();
}

void VFunctionMessage::PostToAndWait(VTask* task, std::function<void()>&& function)
{
    if (task == nullptr)
        return;
    VRefPtr<VFunctionMessage> message(new VFunctionMessage(std::move(function)));
    message->PostToAndWaitExecutingMessages(task);
}

// False also when the caller has no task or the time ran out before the function began. A function
// already running at the limit is waited for, so the call can take longer than the limit.
bool VFunctionMessage::PostToAndWait(VTask* task, std::function<void()>&& function, int32 milliseconds)
{
    if (task == nullptr)
        return false;
    VRefPtr<VFunctionMessage> message(new VFunctionMessage(std::move(function)));
    return message->PostToAndWaitExecutingMessages(task, milliseconds);
}

void VFunctionMessage::PostFunctionTo(VTask* task, std::function<void()>&& function)
{
    if (task == nullptr)
        return;
    VRefPtr<VFunctionMessage> message(new VFunctionMessage(std::move(function)));
    message->PostTo(task, false, 0);
}

void VFunctionMessage::PostToMainTask(std::function<void()>&& function, bool callNow)
{
    if (callNow) {
        function();
        return;
    }
    // Without a main task PostFunctionTo gets null and the function is dropped, whereas
    // PostToMainTaskAndWait then runs it on the caller.
    PostFunctionTo(VTaskMgr::Get()->GetMainTask(), std::move(function));
}

void VFunctionMessage::PostToMainTaskAndWait(std::function<void()>&& function, bool callNow)
{
    VTask* main = VTaskMgr::Get()->GetMainTask();
    if (callNow || main == nullptr || VTask::GetCurrent() == main) {
        function();
        return;
    }
    VRefPtr<VFunctionMessage> message(new VFunctionMessage(std::move(function)));
    // Waiting while executing messages needs a calling task; a thread without one has to block in
    // SendTo instead.
    if (VTask::GetCurrent() != nullptr)
        message->PostToAndWaitExecutingMessages(main);
    else
        message->SendTo(main);
}

}  // namespace vemo

#pragma once
// A message that runs a function on a task or on the main task.

#include <functional>

#include "toolbox/tasks/VMessage.h"

namespace vemo {

class VTask;

class VFunctionMessage : public VMessage {
public:
    explicit VFunctionMessage(std::function<void()>&& function) : fFunction(std::move(function)) {}

    // Calls the function (an empty one throws std::bad_function_call).
    void DoExecute() override;

    // Posts to the task and waits, executing the caller's messages.
    static void PostToAndWait(VTask* task, std::function<void()>&& function);
    static bool PostToAndWait(VTask* task, std::function<void()>&& function, int32 milliseconds);
    // Always queues, also on the calling task.
    static void PostFunctionTo(VTask* task, std::function<void()>&& function);
    // With callNow the function runs at once on the caller; else it is queued
    // on the main task.
    static void PostToMainTask(std::function<void()>&& function, bool callNow);
    // With callNow or on the main task at once; else posted to the main task
    // and awaited.
    static void PostToMainTaskAndWait(std::function<void()>&& function, bool callNow);

private:
    std::function<void()> fFunction;
};

}  // namespace vemo

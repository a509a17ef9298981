#pragma once
// Helpers of the task tests: a task made from a function, and the main
// task's message loop run until a condition holds.

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "tests/support/WaitUntil.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/tasks/VTask.h"

namespace vemo::test {

inline VRefPtr<VTask> MakeTask(std::function<void()> body)
{
    return VRefPtr<VTask>(new VTask(0, eTaskStylePreemptive, std::move(body)));
}

// Runs the main task's message loop until `done` answers true; false after a
// minute.
template <class Predicate>
bool ExecuteMessagesUntil(Predicate done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        VTask::ExecuteMessagesWithTimeout(5, true);
    }
    return true;
}

}  // namespace vemo::test

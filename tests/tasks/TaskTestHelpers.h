#pragma once
// Helpers of the task tests: the main task's message loop run until a
// condition holds.

#include <chrono>

#include "tests/support/TaskRunner.h"
#include "tests/support/WaitUntil.h"
#include "toolbox/tasks/VTask.h"

namespace vemo::test {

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

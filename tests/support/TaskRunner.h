#pragma once
// Runs test code on a toolbox task of its own, whose error contexts, intl
// manager and task data start fresh.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/tasks/VTask.h"

namespace vemo::test {

// A preemptive task that runs `body` once Run is called.
inline VRefPtr<VTask> MakeTask(std::function<void()> body)
{
    return VRefPtr<VTask>(new VTask(0, eTaskStylePreemptive, std::move(body)));
}

// Runs `body` on a new preemptive task and waits (a minute at most) for the
// task to end.
inline void RunInTask(std::function<void()> body)
{
    VRefPtr<VTask> task = MakeTask(std::move(body));
    ASSERT_TRUE(task->Run());
    ASSERT_TRUE(task->WaitForDeath(60000));
}

}  // namespace vemo::test

#pragma once
// A process object for the progress tests: its start-up starts the
// progress manager, its metrics manager records what the sessions report.

#include <gtest/gtest.h>

#include "tests/support/TestProcess.h"
#include "toolbox/logging/VMetricsManager.h"
#include "toolbox/logging/VProgressManager.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTask.h"

namespace vemo::test {

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fProcess.Init(0)); }
    void TearDown() override
    {
        fProcess.DeInit();
        VTask::FlushErrors();
    }
    VMetricsManager& Metrics() { return *fProcess.GetMetricsManager(); }

    StOwnProcess fOwn;
    VProcess fProcess;
};

}  // namespace vemo::test

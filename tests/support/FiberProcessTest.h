#pragma once
// A test fixture whose process object enables fibers: the start-up makes
// the task manager with the main thread as a fiber, and style 3 gets fiber
// platform tasks. The program's own process object is ended meanwhile.

#include <gtest/gtest.h>

#include "tests/support/TestProcess.h"
#include "toolbox/tasks/VProcess.h"

namespace vemo::test {

class FiberProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fProcess.Init(VProcess::kFibersFlag)); }
    void TearDown() override { fProcess.DeInit(); }
    StOwnProcess fOwn;
    VProcess fProcess;
};

}  // namespace vemo::test

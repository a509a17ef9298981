// The main of every toolbox test program: the task manager runs for the
// whole program, so the tests run on the main task as a program does.

#include <gtest/gtest.h>

#include "toolbox/tasks/VTaskMgr.h"

namespace {

class TaskManagerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(vemo::VTaskMgr::Init(nullptr)); }
    void TearDown() override { vemo::VTaskMgr::DeInit(); }
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TaskManagerEnvironment());
    return RUN_ALL_TESTS();
}

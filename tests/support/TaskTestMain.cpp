// The main of every toolbox test program: a process object runs for the
// whole program, so the tests run on the main task as a program does.

#include <gtest/gtest.h>

#include "tests/support/TestProcess.h"
#include "toolbox/tasks/VProcess.h"

namespace vemo::test {

namespace {

VProcess* sProgramProcess = nullptr;

bool StartProgramProcess()
{
    sProgramProcess = new VProcess();
    if (sProgramProcess->Init(0))
        return true;
    delete sProgramProcess;
    sProgramProcess = nullptr;
    return false;
}

void EndProgramProcess()
{
    delete sProgramProcess;
    sProgramProcess = nullptr;
}

class ProcessEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(StartProgramProcess()); }
    void TearDown() override { EndProgramProcess(); }
};

}  // namespace

VProcess* ProgramProcess()
{
    return sProgramProcess;
}

StOwnProcess::StOwnProcess()
{
    EndProgramProcess();
}

StOwnProcess::~StOwnProcess()
{
    EXPECT_TRUE(StartProgramProcess());
}

}  // namespace vemo::test

int main(int argc, char** argv)
{
    vemo::sProcessCommandLineArgc = argc;
    vemo::sProcessCommandLineArgv = argv;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new vemo::test::ProcessEnvironment());
    return RUN_ALL_TESTS();
}

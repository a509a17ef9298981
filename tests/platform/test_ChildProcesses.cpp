/*
 * Starts real children with SpawnProcess and checks what is reported about their end, their
 * process group and the signals sent to them. The two group tests get their child from
 * StartGroupLeader and reap it with CheckChildProcess(pid, true) before they look at how it ended.
 * The other two need no running child: a write to a pipe without a reader and texts with a NUL
 * inside have to come back as error values.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Processes.h"

namespace vemo::platform {
namespace {

// A child that leads its own group, reaped by the test.
int StartGroupLeader(const char* script, PipeEnds* input = nullptr)
{
    SpawnRequest request;
    request.binary = "/bin/sh";
    request.arguments = {"sh", "-c", script};
    request.newProcessGroup = true;
    if (input != nullptr)
        request.standardInput = input->read;
    int pid = 0;
    // A failed spawn does not stop the helper, so callers assert that the returned pid is above 0
    // before they use it.
    EXPECT_EQ(SpawnProcess(request, pid), 0);
    return pid;
}

TEST(ChildProcesses, AnEndedGroupIsNotThereAnyMore)
{
    const int pid = StartGroupLeader("exit 0");
    ASSERT_GT(pid, 0);
    const ChildStatus status = CheckChildProcess(pid, true);
    EXPECT_EQ(status.state, ChildState::Exited);
    EXPECT_FALSE(ProcessGroupExists(pid));
    // The call above has reaped the child, so the same pid is now reported as NotChild.
    EXPECT_EQ(CheckChildProcess(pid, false).state, ChildState::NotChild);
    // IDs that would reach other processes are refused.
    EXPECT_FALSE(ProcessGroupExists(0));
    EXPECT_EQ(SignalProcessGroup(0, ProcessSignal::Kill), EINVAL);
    EXPECT_EQ(SignalProcessGroup(-1, ProcessSignal::Kill), EINVAL);
    EXPECT_EQ(SignalProcess(0, ProcessSignal::Terminate), EINVAL);
    EXPECT_EQ(SignalProcess(-1, ProcessSignal::Terminate), EINVAL);
}

TEST(ChildProcesses, ALiveGroupIsSignalledAsAWhole)
{
    // The background sleep stays in the shell's group, so the signal must go to the group: killing
    // the shell alone would leave sleep running.
    const int pid = StartGroupLeader("sleep 30 & wait");
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProcessGroupExists(pid));
    const int handle = OpenProcessHandle(pid);
    EXPECT_FALSE(ProcessHandleEnded(handle));
    EXPECT_EQ(SignalProcessGroup(pid, ProcessSignal::Kill), 0);
    const ChildStatus status = CheckChildProcess(pid, true);
    EXPECT_EQ(status.state, ChildState::Signalled);
    EXPECT_EQ(status.value, SIGKILL);
    EXPECT_TRUE(ProcessHandleEnded(handle));
    int fd = handle;
    CloseDescriptor(fd);
    EXPECT_EQ(fd, -1);
}

TEST(ChildProcesses, WritingToAPipeNobodyReadsIsAnErrorNotASignal)
{
    PipeEnds pipe;
    ASSERT_EQ(MakePipe(pipe), 0);
    CloseDescriptor(pipe.read);
    const std::string data(100000, 'x');
    EXPECT_EQ(WriteDescriptor(pipe.write, data.data(), data.size()), -1);
    // Nothing is left pending for this thread either.
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    CloseDescriptor(pipe.write);
}

TEST(ChildProcesses, TextsWithANulAreRefused)
{
    SpawnRequest request;
    request.binary = "/bin/echo";
    // The explicit length keeps the bytes after the NUL; without it the string would end at "a"
    // and be valid.
    request.arguments = {"echo", std::string("a\0b", 3)};
    int pid = 0;
    EXPECT_EQ(SpawnProcess(request, pid), EINVAL);
    // The arguments are valid again, so this EINVAL can only come from the environment.
    request.arguments = {"echo"};
    request.ownEnvironment = true;
    request.environment = {std::string("A=\0B", 4)};
    EXPECT_EQ(SpawnProcess(request, pid), EINVAL);
}

}  // namespace
}  // namespace vemo::platform

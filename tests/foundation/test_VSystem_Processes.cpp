/*
 * Checks listing, naming, killing and waiting for processes through VSystem. The first tests work
 * on real ones: the test program itself and sleeping children, which a test must first kill and
 * then wait for, because a killed child stays in the process table until its parent reaps it. The
 * fixture tests put a made-up process table into a fake root, where the exact list is known and
 * the table can be missing altogether.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeSystemRoot.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"

namespace vemo {
namespace {

// A child that sleeps until it is killed, running the sleep program when
// this answers; the caller reaps it.
pid_t StartSleeper()
{
    test::ChildProcess sleeper({test::SleepProgram(), "300"});
    EXPECT_TRUE(sleeper.Started()) << sleeper.Failure();
    return sleeper.Started() ? sleeper.Release() : 0;
}

bool Lists(int pid)
{
    std::vector<int> pids;
    VSystem::GetProcessList(pids);
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

TEST(VSystemProcesses, TheListHoldsTheRunningProcesses)
{
    // No process has a negative ID, so -7 can't be mistaken for a listed one. The order is checked
    // from the second element on, as the IDs are sorted among themselves and not with what was
    // there before.
    std::vector<int> pids = {-7};
    VSystem::GetProcessList(pids);
    ASSERT_GT(pids.size(), 1u);
    EXPECT_EQ(pids.front(), -7) << "the list is appended to";
    EXPECT_TRUE(std::find(pids.begin(), pids.end(), ::getpid()) != pids.end());
    EXPECT_TRUE(std::is_sorted(pids.begin() + 1, pids.end()));
}

TEST(VSystemProcesses, NameAndPathOfAProcess)
{
    VString name("unchanged");
    EXPECT_TRUE(VSystem::GetProcessName(::getpid(), name));
    // Holds as long as the test program has this file name. Its 15 characters are the most that
    // Linux keeps in a process's comm entry.
    EXPECT_EQ(to_string(name), "test_foundation");
    // No process has that ID: true, the name unchanged.
    VString missing("unchanged");
    // Far above the highest process ID Linux gives out, yet still a positive int.
    EXPECT_TRUE(VSystem::GetProcessName(0x7FFFFFF0, missing));
    EXPECT_EQ(to_string(missing), "unchanged");

    VString path;
    EXPECT_TRUE(VSystem::GetProcessPath(::getpid(), path));
    EXPECT_EQ(to_string(path).substr(to_string(path).rfind('/')), "/test_foundation");
    // A failure is reported, the path unchanged.
    VString kept("kept");
    EXPECT_FALSE(VSystem::GetProcessPath(0x7FFFFFF0, kept));
    EXPECT_FALSE(VSystem::GetProcessPath(0, kept));
    EXPECT_EQ(to_string(kept), "kept");
}

// For the system's kill, 0 means the caller's own group, -1 every process it may signal and
// another negative number a group. If VSystem passed these on, the test would end itself and
// perhaps much more.
TEST(VSystemProcesses, KillRefusesProcessGroupsAndEveryone)
{
    EXPECT_FALSE(VSystem::KillProcess(0));
    EXPECT_FALSE(VSystem::KillProcess(-1));
    EXPECT_FALSE(VSystem::KillProcess(-::getpgrp()));
    EXPECT_FALSE(VSystem::KillProcess(0x7FFFFFF0));
}

TEST(VSystemProcesses, WaitKillAndWaitAgain)
{
    const pid_t child = StartSleeper();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(Lists(child));

    VSystem::EWFP_Reason reason = VSystem::EWFP_Other;
    // A time-out of 0 looks once and returns, and the reason tells a child still running from an
    // ID that is no child.
    EXPECT_FALSE(VSystem::WaitForProcess(child, 0, &reason));
    EXPECT_EQ(reason, VSystem::EWFP_NotEnded);
    EXPECT_FALSE(VSystem::WaitForProcess(child, 1000, nullptr)) << "a positive time-out only looks too";

    ASSERT_TRUE(VSystem::KillProcess(child));
    // -1 blocks until the child has ended and reaps it. Without this the dead child would still be
    // in the list checked next.
    EXPECT_TRUE(VSystem::WaitForProcess(child, -1, &reason));
    EXPECT_FALSE(Lists(child)) << "reaped, the process is gone from the list";

    reason = VSystem::EWFP_Other;
    EXPECT_FALSE(VSystem::WaitForProcess(child, 0, &reason));
    EXPECT_EQ(reason, VSystem::EWFP_NotAChild);
    // The process's parent is no child of it.
    reason = VSystem::EWFP_Other;
    EXPECT_FALSE(VSystem::WaitForProcess(::getppid(), 0, &reason));
    EXPECT_EQ(reason, VSystem::EWFP_NotAChild);
}

TEST(VSystemProcesses, WaitingForAProcessToQuitByPollingTheList)
{
    // The way a program waits for another to quit: look for its ID in the
    // list, sleep 500 ms, measure the time spent.
    const pid_t child = StartSleeper();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(VSystem::KillProcess(child));
    ASSERT_TRUE(VSystem::WaitForProcess(child, -1, nullptr));
    const uint32 start = VSystem::GetCurrentTime();
    std::vector<int> pids;
    bool running = true;
    // The child is already gone, so one pass is enough. The time limit keeps a process that stays
    // listed from holding the test forever.
    while (running && VSystem::GetCurrentTime() - start <= 59999) {
        pids.clear();
        VSystem::GetProcessList(pids);
        // An empty list means that the table couldn't be read, as the caller itself would be in
        // it. It counts as still running, so a failed read isn't taken for the end of the process.
        running = pids.empty() || std::find(pids.begin(), pids.end(), child) != pids.end();
        if (running)
            VSystem::Delay(500);
    }
    EXPECT_FALSE(running);
    EXPECT_FALSE(pids.empty());
}

class VSystemFakeProcesses : public test::FakeSystemRoot {};

TEST_F(VSystemFakeProcesses, TheListComesFromTheProcessTable)
{
    Write("/proc/42/comm", "server\n");
    Write("/proc/7/comm", "init-like\n");
    Write("/proc/1000000/comm", "big\n");
    Write("/proc/self/comm", "self\n");
    Write("/proc/net/dev", "");
    Write("/proc/0012x/comm", "not an ID\n");
    std::vector<int> pids = {5};
    VSystem::GetProcessList(pids);
    // Sorted as numbers: as text, 1000000 would come before 42 and 7. A name has to consist of
    // digits throughout, so "0012x" is passed over like "self" and "net".
    EXPECT_EQ(pids, (std::vector<int>{5, 7, 42, 1000000}));

    VString name;
    EXPECT_TRUE(VSystem::GetProcessName(42, name));
    EXPECT_EQ(to_string(name), "server");
}

TEST_F(VSystemFakeProcesses, AnUnreadableTableLeavesTheListAlone)
{
    // No /proc at all in the fake tree.
    std::vector<int> pids = {3, 4};
    VSystem::GetProcessList(pids);
    EXPECT_EQ(pids, (std::vector<int>{3, 4}));
    VString name("unchanged");
    // False, unlike the true given for an unknown ID while the table can be read.
    EXPECT_FALSE(VSystem::GetProcessName(3, name));
    EXPECT_EQ(to_string(name), "unchanged");
}

}  // namespace
}  // namespace vemo

/*
 * Checks how the tracer's pid is taken from the text of a process status file, and that a trap
 * returns to its caller when no debugger is attached.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "platform/Debugger.h"

namespace vemo::platform {
namespace {

TEST(Debugger, ReadsTheTracerFromTheStatusText)
{
    const struct {
        const char* text;
        int pid;
    } rows[] = {
        {"Name:\tx\nTracerPid:\t0\nUid:\t1\n", 0},
        {"Name:\tx\nTracerPid:\t4242\nUid:\t1\n", 4242},
        {"TracerPid:\t17", 17},
        {"Name:\tx\nUid:\t1\n", 0},
        {"NotTracerPid:\t5\n", 0},
        {"TracerPid:\tabc\n", 0},
        {"TracerPid:\t99999999999999\n", 0},
        {"", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TracerPidFromStatus(row.text), row.pid) << row.text;
}

TEST(Debugger, ATrapWithoutADebuggerLeavesTheProcessRunning)
{
    if (IsDebuggerAttached())
        GTEST_SKIP() << "a debugger traces the tests";
    // The statement runs in a child process. Exit code 0 is reached only if TrapIntoDebugger
    // returns; a child ended by the trap's signal fails the check.
    EXPECT_EXIT(
        {
            TrapIntoDebugger();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vemo::platform

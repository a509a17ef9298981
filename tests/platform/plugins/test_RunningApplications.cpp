// The system's registry of running applications on the real /proc, with
// child processes started here.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Processes.h"
#include "platform/plugins/RunningApplications.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestBundle.h"

namespace vemo::platform {
namespace {

namespace fs = std::filesystem;

using test::ChildProcess;

// An ignored signal stays ignored across exec, whereas a handler function would be reset. That is
// why this can be set in the child before sleep starts and still hold there.
void IgnoreTerminate()
{
    ::signal(SIGTERM, SIG_IGN);
}

// A child running a copy of sleep at `program`; SIGTERM ignored when asked.
ChildProcess Sleeper(const std::string& program, bool ignoreTerminate = false)
{
    // The 30 seconds bound the life of a child that nothing else ends.
    return ChildProcess({program, "30"}, ignoreTerminate ? IgnoreTerminate : nullptr);
}

// Gives each test a bundle of its own, Sleeper.app, whose executable is the system's sleep
// program. Tests start it as a child and look that child up by process ID, so other applications
// on the machine do not matter.
class RunningApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string sleep = test::SleepProgram();
        if (sleep.empty())
            GTEST_SKIP() << "no sleep program";
        // The process ID keeps the identifier apart from that of another test run at the same
        // time, which FindBundle could otherwise return.
        identifier = "org.example.sleeper" + std::to_string(::getpid());
        executable = test::MakeBundle(temp.Path() / "Sleeper.app",
                                      test::PlistString("CFBundleIdentifier", identifier) +
                                          test::PlistString("CFBundleName", "Sleeper") +
                                          test::PlistString("CFBundleExecutable", "Sleeper"),
                                      "Sleeper", sleep)
                         .string();
    }

    // Asks for a new list at each call, so a child started just before can be found; a process
    // that is not listed gives nullopt.
    std::optional<RunningApplication> Find(int pid)
    {
        for (RunningApplication& app : SystemApplications().List())
            if (app.pid == pid)
                return app;
        return std::nullopt;
    }

    vemo::test::TempFolder temp;
    std::string identifier;
    std::string executable;
};

TEST_F(RunningApplicationsTest, ListsABundledChildWithItsInfo)
{
    ChildProcess child = Sleeper(executable);
    ASSERT_TRUE(child.Started()) << child.Failure();
    const auto app = Find(child.Pid());
    ASSERT_TRUE(app);
    EXPECT_EQ(app->identifier, identifier);
    EXPECT_EQ(app->name, "Sleeper");
    EXPECT_EQ(app->bundlePath, (temp.Path() / "Sleeper.app").string());
    EXPECT_EQ(app->executablePath, executable);
    EXPECT_EQ(SystemApplications().FindBundle(identifier).value_or("?"), app->bundlePath);
    const auto current = SystemApplications().Current();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->pid, ::getpid());
}

TEST_F(RunningApplicationsTest, ADesktopEntryNamesAnUnbundledProgram)
{
    const std::string program = (temp.Path() / "desk-sleeper").string();
    // The copy lies outside any .app folder, so its name and identifier can only come from the
    // desktop entry. The entry matches by the program in its Exec line, without the %U behind it.
    fs::copy_file(test::SleepProgram(), program);
    temp.Write("data/applications/org.example.Desk.desktop",
               "[Desktop Entry]\nType=Application\nName=Desk\nExec=" + program + " %U\n");
    ::setenv("XDG_DATA_HOME", (temp.Path() / "data").c_str(), 1);
    ChildProcess child = Sleeper(program);
    ASSERT_TRUE(child.Started()) << child.Failure();
    const auto app = Find(child.Pid());
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(app);
    // The identifier is the desktop file's name without its extension.
    EXPECT_EQ(app->identifier, "org.example.Desk");
    EXPECT_EQ(app->name, "Desk");
    EXPECT_EQ(app->bundlePath, "");
}

TEST_F(RunningApplicationsTest, TerminateAndForceTerminate)
{
    ChildProcess polite = Sleeper(executable);
    ASSERT_TRUE(polite.Started()) << polite.Failure();
    auto app = Find(polite.Pid());
    ASSERT_TRUE(app);
    EXPECT_TRUE(SystemApplications().Terminate(*app));
    EXPECT_EQ(polite.EndingSignal(), SIGTERM);

    ChildProcess stubborn = Sleeper(executable, true);
    ASSERT_TRUE(stubborn.Started()) << stubborn.Failure();
    app = Find(stubborn.Pid());
    ASSERT_TRUE(app);
    // True says that the signal was sent, not that the process ended: this child ignores it and
    // runs on.
    EXPECT_TRUE(SystemApplications().Terminate(*app));
    EXPECT_TRUE(stubborn.StillRuns()) << "SIGTERM is ignored";
    EXPECT_TRUE(SystemApplications().ForceTerminate(*app));
    // SIGKILL cannot be ignored, so the forced way ends the same child.
    EXPECT_EQ(stubborn.EndingSignal(), SIGKILL);
}

TEST_F(RunningApplicationsTest, NeverSignalsAnotherProcess)
{
    ChildProcess child = Sleeper(executable);
    ASSERT_TRUE(child.Started()) << child.Failure();
    auto app = Find(child.Pid());
    ASSERT_TRUE(app);
    // The system gives process IDs out again, so the start time must match as well before a signal
    // is sent.
    RunningApplication reused = *app;
    reused.startTime += 1;  // the same ID, another process
    EXPECT_FALSE(SystemApplications().Terminate(reused));
    EXPECT_FALSE(SystemApplications().ForceTerminate(reused));
    // The start time is right here, so only the user can be the reason for the refusal.
    ProcessIdentity otherUser{CurrentUserID() + 1, app->startTime};
    EXPECT_FALSE(SignalSameProcess(child.Pid(), otherUser, ProcessSignal::Kill));
    // To kill, 0 means the caller's whole process group and -1 every process it may signal, the
    // test itself among them. Such IDs must be refused before the system call.
    EXPECT_FALSE(SignalSameProcess(0, ProcessIdentity{}, ProcessSignal::Kill));
    EXPECT_FALSE(SignalSameProcess(-1, ProcessIdentity{}, ProcessSignal::Kill));
    EXPECT_TRUE(child.StillRuns());
}

TEST_F(RunningApplicationsTest, AnEndedProcessIsNotSignalled)
{
    ChildProcess child = Sleeper(executable);
    ASSERT_TRUE(child.Started()) << child.Failure();
    const auto app = Find(child.Pid());
    ASSERT_TRUE(app);
    ::kill(child.Pid(), SIGKILL);
    // Called so that the child has ended before Terminate is tried; the answer itself is not
    // needed.
    child.EndingSignal();
    EXPECT_FALSE(SystemApplications().Terminate(*app));
}

}  // namespace
}  // namespace vemo::platform

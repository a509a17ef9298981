// The system's registry of running applications on the real /proc, with
// child processes started here.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/Processes.h"
#include "platform/plugins/RunningApplications.h"
#include "tests/support/TempFolder.h"

namespace vemo::platform {
namespace {

namespace fs = std::filesystem;

std::string SleepProgram()
{
    for (const char* candidate : {"/usr/bin/sleep", "/bin/sleep"})
        if (fs::exists(candidate))
            return candidate;
    return {};
}

// A child running a copy of sleep at path; SIGTERM ignored when asked.
class Child {
public:
    Child(const std::string& program, bool ignoreTerminate)
    {
        fPid = ::fork();
        if (fPid == 0) {
            if (ignoreTerminate)
                ::signal(SIGTERM, SIG_IGN);
            ::execl(program.c_str(), program.c_str(), "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Wait until the child runs the program, not the fork of this test.
        for (int i = 0; i < 500; ++i) {
            std::string exe;
            if (ReadProcessExecutable(fPid, exe) && exe == program)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~Child()
    {
        if (fPid > 0 && !fReaped) {
            ::kill(fPid, SIGKILL);
            ::waitpid(fPid, nullptr, 0);
        }
    }
    int Pid() const { return fPid; }
    // The signal that ended the child, waiting for it; 0 when it exited.
    int EndingSignal()
    {
        int status = 0;
        ::waitpid(fPid, &status, 0);
        fReaped = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    bool Running() const { return ::kill(fPid, 0) == 0; }

private:
    int fPid = -1;
    bool fReaped = false;
};

class RunningApplicationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string sleep = SleepProgram();
        if (sleep.empty())
            GTEST_SKIP() << "no sleep program";
        identifier = "org.example.sleeper" + std::to_string(::getpid());
        temp.Write("Sleeper.app/Contents/Info.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>CFBundleIdentifier</key><string>" +
                       identifier +
                       "</string>"
                       "<key>CFBundleName</key><string>Sleeper</string>"
                       "<key>CFBundleExecutable</key><string>Sleeper</string></dict></plist>\n");
        executable = (temp.Path() / "Sleeper.app/Contents/MacOS/Sleeper").string();
        fs::create_directories(fs::path(executable).parent_path());
        fs::copy_file(sleep, executable);
    }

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
    Child child(executable, false);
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
    fs::copy_file(SleepProgram(), program);
    temp.Write("data/applications/org.example.Desk.desktop",
               "[Desktop Entry]\nType=Application\nName=Desk\nExec=" + program + " %U\n");
    ::setenv("XDG_DATA_HOME", (temp.Path() / "data").c_str(), 1);
    Child child(program, false);
    const auto app = Find(child.Pid());
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(app);
    EXPECT_EQ(app->identifier, "org.example.Desk");
    EXPECT_EQ(app->name, "Desk");
    EXPECT_EQ(app->bundlePath, "");
}

TEST_F(RunningApplicationsTest, TerminateAndForceTerminate)
{
    Child polite(executable, false);
    auto app = Find(polite.Pid());
    ASSERT_TRUE(app);
    EXPECT_TRUE(SystemApplications().Terminate(*app));
    EXPECT_EQ(polite.EndingSignal(), SIGTERM);

    Child stubborn(executable, true);
    app = Find(stubborn.Pid());
    ASSERT_TRUE(app);
    EXPECT_TRUE(SystemApplications().Terminate(*app));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(stubborn.Running()) << "SIGTERM is ignored";
    EXPECT_TRUE(SystemApplications().ForceTerminate(*app));
    EXPECT_EQ(stubborn.EndingSignal(), SIGKILL);
}

TEST_F(RunningApplicationsTest, NeverSignalsAnotherProcess)
{
    Child child(executable, false);
    auto app = Find(child.Pid());
    ASSERT_TRUE(app);
    RunningApplication reused = *app;
    reused.startTime += 1;  // the same ID, another process
    EXPECT_FALSE(SystemApplications().Terminate(reused));
    EXPECT_FALSE(SystemApplications().ForceTerminate(reused));
    ProcessIdentity otherUser{CurrentUserID() + 1, app->startTime};
    EXPECT_FALSE(SignalSameProcess(child.Pid(), otherUser, ProcessSignal::Kill));
    EXPECT_FALSE(SignalSameProcess(0, ProcessIdentity{}, ProcessSignal::Kill));
    EXPECT_FALSE(SignalSameProcess(-1, ProcessIdentity{}, ProcessSignal::Kill));
    EXPECT_TRUE(child.Running());
}

TEST_F(RunningApplicationsTest, AnEndedProcessIsNotSignalled)
{
    Child child(executable, false);
    const auto app = Find(child.Pid());
    ASSERT_TRUE(app);
    ::kill(child.Pid(), SIGKILL);
    child.EndingSignal();
    EXPECT_FALSE(SystemApplications().Terminate(*app));
}

}  // namespace
}  // namespace vemo::platform

// The commands on the system's registry: a bundled child started here is
// listed, described and terminated through the test host.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/Processes.h"
#include "platform/plugins/RunningApplications.h"
#include "taskroster/Commands.h"
#include "tests/plugin_api/PluginMainProbe.h"
#include "tests/support/TempFolder.h"

using vemo::testhost::Record;
using vemo::testhost::TestHost;

namespace {

namespace fs = std::filesystem;

class SystemCommandsTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        std::string sleep;
        for (const char* candidate : {"/usr/bin/sleep", "/bin/sleep"})
            if (fs::exists(candidate))
                sleep = candidate;
        if (sleep.empty())
            GTEST_SKIP() << "no sleep program";
        identifier = "org.example.roster" + std::to_string(::getpid());
        temp.Write("Roster Test.app/Contents/Info.plist",
                   "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>" +
                       identifier + "</string><key>CFBundleName</key><string>Roster</string></dict></plist>\n");
        const fs::path exe = temp.Path() / "Roster Test.app/Contents/MacOS/roster";
        fs::create_directories(exe.parent_path());
        fs::copy_file(sleep, exe);
        child = ::fork();
        if (child == 0) {
            ::execl(exe.c_str(), exe.c_str(), "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            std::string path;
            if (vemo::platform::ReadProcessExecutable(child, path) && path == exe.string())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void TearDown() override
    {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }

    void Run(int32_t selector, int64_t* slot)
    {
        text = host.NewUnistring(std::u16string(identifier.begin(), identifier.end()));
        void* params[1] = {&text};
        PluginBlock block{params, slot, nullptr};
        RunCommand(selector, &block, vemo::platform::SystemApplications());
    }

    vemo::test::TempFolder temp;
    std::string identifier;
    int child = -1;
    PA_Unistring text{};
};

TEST_F(SystemCommandsTest, ListPathAndTerminate)
{
    PA_Variable names = Record(eVK_Undefined), identifiers = Record(eVK_Undefined), pids = Record(eVK_Undefined);
    void* lists[3] = {&names, &identifiers, &pids};
    int64_t unused = 0;
    PluginBlock block{lists, &unused, nullptr};
    RunCommand(1, &block, vemo::platform::SystemApplications());
    bool found = false;
    for (int32_t i = 1; i <= PA_GetArrayNbElements(pids); ++i) {
        if (PA_GetLongintInArray(pids, i) != child)
            continue;
        found = true;
        EXPECT_EQ(TestHost::Text(PA_GetStringInArray(names, i)), u"Roster");
        EXPECT_EQ(TestHost::Text(PA_GetStringInArray(identifiers, i)),
                  std::u16string(identifier.begin(), identifier.end()));
    }
    EXPECT_TRUE(found) << "the child is listed";

    PA_Unistring path = host.NewUnistring(u"");
    PA_Unistring* where = &path;
    int64_t slot;
    std::memcpy(&slot, &where, sizeof where);
    Run(10, &slot);
    std::string hfs = "Root" + temp.Path().string() + "/Roster Test.app";
    for (char& c : hfs)
        c = c == '/' ? ':' : c;
    EXPECT_EQ(TestHost::Text(path), std::u16string(hfs.begin(), hfs.end()));

    Run(2, &slot);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    child = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

}  // namespace

// The commands on the system's registry: a bundled child started here is
// listed, described and terminated through the test host.
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/plugins/RunningApplications.h"
#include "taskroster/Commands.h"
#include "tests/plugin_api/PluginMainProbe.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestBundle.h"

using vemo::testhost::Record;
using vemo::testhost::TestHost;

namespace {

namespace fs = std::filesystem;

// Each test gets a running child of its own: a copy of the sleep program inside a bundle in a
// temporary folder, so that the system's registry has an application with known name, identifier
// and path. The process id in the identifier keeps test programs that run at the same time from
// finding each other's child.
class SystemCommandsTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        const std::string sleep = vemo::test::SleepProgram();
        // A skip in SetUp also keeps the test body from running, so the bodies may use `child`
        // without checking that it is there.
        if (sleep.empty())
            GTEST_SKIP() << "no sleep program";
        identifier = "org.example.roster" + std::to_string(::getpid());
        const fs::path exe = vemo::test::MakeBundle(temp.Path() / "Roster Test.app", Info(""), "roster", sleep);
        // The child sleeps for 30 seconds, which bounds its life even if nothing terminates it.
        child.emplace(std::vector<std::string>{exe.string(), "30"});
        ASSERT_TRUE(child->Started()) << child->Failure();
    }

    // The child's Info.plist keys, with more (already XML).
    std::string Info(const std::string& more) const
    {
        return vemo::test::PlistString("CFBundleIdentifier", identifier) +
               vemo::test::PlistString("CFBundleName", "Roster") + more;
    }

    // Writes the child's Info.plist again with more keys.
    void WriteInfo(const std::string& more)
    {
        temp.Write("Roster Test.app/Contents/Info.plist", vemo::test::InfoPlist(Info(more)));
    }

    // App_Get_icon on the child: whether it set a result.
    bool GetIcon()
    {
        // The command leaves the slot alone when it has no icon, so a slot that is still 0 means
        // no result.
        int64_t slot = 0;
        Run(6, &slot);
        return slot != 0;
    }

    void Run(int32_t selector, int64_t* slot)
    {
        // Copying char by char into UTF-16 is right only because the identifier is plain ASCII.
        text = host.NewUnistring(std::u16string(identifier.begin(), identifier.end()));
        void* params[1] = {&text};
        PluginBlock block{params, slot, nullptr};
        RunCommand(selector, &block, vemo::platform::SystemApplications());
    }

    // Declared before `child`, so it is destroyed after it: the folder with the executable
    // outlives the child object.
    vemo::test::TempFolder temp;
    std::string identifier;
    std::optional<vemo::test::ChildProcess> child;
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
    // Array elements count from 1, so the last index is the count itself. The system's other
    // applications are listed too; the process id picks out the child.
    for (int32_t i = 1; i <= PA_GetArrayNbElements(pids); ++i) {
        if (PA_GetLongintInArray(pids, i) != child->Pid())
            continue;
        found = true;
        // The name comes from CFBundleName: the folder is called "Roster Test.app" and the
        // executable "roster".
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
    // The expected path has the volume name in front and colons for slashes: /tmp/x/Roster
    // Test.app becomes Root:tmp:x:Roster Test.app.
    std::string hfs = "Root" + temp.Path().string() + "/Roster Test.app";
    for (char& c : hfs)
        c = c == '/' ? ':' : c;
    EXPECT_EQ(TestHost::Text(path), std::u16string(hfs.begin(), hfs.end()));

    Run(2, &slot);
    // The signal tells a requested end from the child's own exit after 30 seconds, and from a
    // forced kill, which would show SIGKILL.
    EXPECT_EQ(child->EndingSignal(), SIGTERM);
}

// A FIFO where the commands read an icon, an Info.plist or a desktop entry
// holds no command: each answers within a second, as for a missing file.
TEST_F(SystemCommandsTest, FifosAnswerInTime)
{
    const fs::path contents = temp.Path() / "Roster Test.app/Contents";
    const fs::path icon = contents / "Resources/roster.icns";
    const fs::path entry = temp.Path() / "data/applications/roster.desktop";
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. A command that simply opened the file would hang.
    ASSERT_TRUE(vemo::test::MakeFifo(icon));
    ASSERT_TRUE(vemo::test::MakeFifo(entry));
    // The key names the icon without its extension; the FIFO stands at Resources/roster.icns.
    WriteInfo("<key>CFBundleIconFile</key><string>roster</string>");
    ::setenv("XDG_DATA_HOME", (temp.Path() / "data").c_str(), 1);
    // Info.plist is still a regular file for the first two checks, since the icon's name has to be
    // read from it; it becomes a FIFO further down.
    const std::vector<fs::path> fifos = {icon, entry, contents / "Info.plist"};

    // Starts true so that the false expected below has to come from GetIcon.
    bool iconSet = true;
    EXPECT_TRUE(vemo::test::AnswersInTime([&] { iconSet = GetIcon(); }, fifos)) << "a FIFO icon";
    EXPECT_FALSE(iconSet);

    PA_Variable names = Record(eVK_Undefined), identifiers = Record(eVK_Undefined), pids = Record(eVK_Undefined);
    void* lists[3] = {&names, &identifiers, &pids};
    int64_t unused = 0;
    PluginBlock block{lists, &unused, nullptr};
    EXPECT_TRUE(vemo::test::AnswersInTime([&] { RunCommand(1, &block, vemo::platform::SystemApplications()); }, fifos))
        << "a FIFO desktop entry";
    // The list must still have entries: answering in time by giving up on the whole list would not
    // do.
    EXPECT_GT(PA_GetArrayNbElements(pids), 0);

    // A FIFO cannot be made under a name that exists, so the regular file goes first.
    fs::remove(contents / "Info.plist");
    ASSERT_TRUE(vemo::test::MakeFifo(contents / "Info.plist"));
    EXPECT_TRUE(vemo::test::AnswersInTime([&] { iconSet = GetIcon(); }, fifos)) << "a FIFO Info.plist";
    EXPECT_FALSE(iconSet);
    ::unsetenv("XDG_DATA_HOME");
    for (PA_Variable* list : {&names, &identifiers, &pids})
        PA_ClearVariable(list);
}

// An Info.plist far beyond any real one, and an icon linked to /dev/zero,
// are refused without reading them: the command ends well under a memory
// limit.
TEST_F(SystemCommandsTest, HugeFilesUnderAMemoryLimit)
{
#ifdef VEMO_TEST_NO_MEMORY_LIMIT
    // Sanitizers such as AddressSanitizer reserve far more address space than they use, so a limit
    // on it would stop the program itself.
    GTEST_SKIP() << "the sanitizers do not run under an address-space limit";
#else
    const fs::path contents = temp.Path() / "Roster Test.app/Contents";
    // /dev/zero never comes to an end, so reading the icon whole would take memory until the limit
    // is hit.
    ASSERT_TRUE(vemo::test::MakeLink(contents / "Resources/roster.icns", "/dev/zero"));
    WriteInfo("<key>CFBundleIconFile</key><string>roster</string>");
    EXPECT_TRUE(vemo::test::SucceedsUnderMemoryLimit([&] { return !GetIcon(); })) << "an icon linked to /dev/zero";

    // 1 << 30 is 1073741824 bytes. The file is sparse, so it has that size while taking up hardly
    // any disk space.
    ASSERT_TRUE(vemo::test::MakeSparseFile(contents / "Info.plist", std::uint64_t{1} << 30));
    EXPECT_TRUE(vemo::test::SucceedsUnderMemoryLimit([&] {
        PA_Variable names = Record(eVK_Undefined), identifiers = Record(eVK_Undefined), pids = Record(eVK_Undefined);
        void* lists[3] = {&names, &identifiers, &pids};
        int64_t unused = 0;
        PluginBlock block{lists, &unused, nullptr};
        RunCommand(1, &block, vemo::platform::SystemApplications());
        // One oversized Info.plist must not cost the whole list: some application still has to be
        // in it.
        return PA_GetArrayNbElements(pids) > 0;
    })) << "an Info.plist of 1 GiB";
#endif
}

}  // namespace

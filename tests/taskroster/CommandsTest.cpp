// The twelve commands through the test host, on a scripted registry.
#include <cstring>

#include "taskroster/Commands.h"
#include "tests/plugin_api/PluginMainProbe.h"
#include "tests/taskroster/FakeApplications.h"

using vemo::testhost::Record;
using vemo::testhost::TestHost;

namespace {

// Empty strings mean that the application has no identifier or no bundle, as with the plain
// program `sleep` in SetUp.
FakeApplications::App App(int pid, const char* identifier, const char* name, const char* bundle, const char* exe)
{
    FakeApplications::App app;
    app.pid = pid;
    app.identifier = identifier;
    app.name = name;
    app.bundlePath = bundle;
    app.executablePath = exe;
    return app;
}

// Holds what a plugin call consists of: the parameter pointers in `params` and the result in
// `slot`. Run serves the commands that answer a text or nothing, RunLongint those that answer a
// number; the icon and list tests build their own blocks. Each call goes to `apps`, so a test
// reads the effect from `result`, from the slot or from `apps.fActions`.
class CommandsTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // Applications 10 and 12 share an identifier, which shows that the first match wins.
        // Application 11 has neither identifier nor bundle.
        apps.fApps = {
            App(10, "org.example.Editor", "Éditeur", "/Applications/Editor.app",
                "/Applications/Editor.app/Contents/MacOS/Editor"),
            App(11, "", "sleep", "", "/usr/bin/sleep"),
            App(12, "org.example.Editor", "Second", "/opt/Editor.app", "/opt/Editor.app/Contents/MacOS/Editor"),
        };
        // Process 99 is not in `fApps`, so an action on 99 can only have come through Current().
        apps.fCurrent =
            App(99, "org.example.Host", "Host", "/Applications/Host.app", "/Applications/Host.app/Contents/MacOS/Host");
        id = host.NewUnistring(u"org.example.Editor");
        result = host.NewUnistring(u"");
    }

    // Runs a command with one text parameter; text results land in result.
    void Run(int32_t selector, const char16_t* identifier)
    {
        // The text of the previous call is released before `id` takes the new one; `params[0]`
        // points at `id` itself, not at a copy.
        PA_DisposeUnistring(&id);
        id = host.NewUnistring(identifier);
        params[0] = &id;
        PA_Unistring* where = &result;
        // For a text result the slot holds the address of a PA_Unistring, copied in as bytes. The
        // command writes its text through that address into `result`.
        std::memcpy(&slot, &where, sizeof where);
        PluginBlock block{params, &slot, nullptr};
        RunCommand(selector, &block, apps);
    }

    int32_t RunLongint(int32_t selector, const char16_t* identifier)
    {
        PA_DisposeUnistring(&id);
        id = host.NewUnistring(identifier);
        params[0] = &id;
        // The upper half is a marker and the lower half starts at 5, so a 0 has to be written by
        // the command. An answer of 0 leaves 0x7777777700000000: the shift gives back 0x77777777
        // and the mask gives 0. A command that wrote eight bytes would wipe the marker.
        slot = 0x7777777700000005;
        PluginBlock block{params, &slot, nullptr};
        RunCommand(selector, &block, apps);
        EXPECT_EQ(int32_t(slot >> 32), 0x77777777) << "only four bytes are written";
        return int32_t(slot & 0xFFFFFFFF);
    }

    FakeApplications apps;
    PA_Unistring id{};
    PA_Unistring result{};
    // The list command takes three parameters; the other commands run here use the first alone.
    void* params[3] = {};
    int64_t slot = 0;
};

TEST_F(CommandsTest, SelectorsOutsideTheTableDoNothing)
{
    // 0 and 13 lie just outside the selectors 1 to 12. The parameters are still null pointers
    // here, and neither the registry's log nor the host's may show a call.
    for (int32_t selector : {0, 13, -1, -200}) {
        slot = 42;
        PluginBlock block{params, &slot, nullptr};
        RunCommand(selector, &block, apps);
        EXPECT_EQ(slot, 42) << selector;
    }
    EXPECT_TRUE(apps.fActions.empty());
    EXPECT_TRUE(host.Calls().empty());
}

TEST_F(CommandsTest, ActionsReachTheFirstApplicationWithTheIdentifier)
{
    const struct {
        int32_t selector;
        const char* action;
    } rows[] = {{2, "terminate 10"}, {3, "force 10"}, {5, "activate 10"}, {7, "hide 10"}, {8, "show 10"}};
    for (const auto& row : rows) {
        // The log grows from call to call, so it is emptied for each row. Comparing the whole
        // vector then also fails on a second action, such as one on application 12.
        apps.fActions.clear();
        Run(row.selector, u"org.example.Editor");
        EXPECT_EQ(apps.fActions, std::vector<std::string>{row.action}) << row.selector;
    }
    apps.fActions.clear();
    Run(2, u"__CURRENT__");
    EXPECT_EQ(apps.fActions, std::vector<std::string>{"terminate 99"});
}

TEST_F(CommandsTest, AnUnknownIdentifierDoesNothingAndAnswersTheDefault)
{
    // Selector 6, the icon, is among them: IconTiff would log "icon 10", so the empty log below
    // also shows that no icon was asked for.
    for (int32_t selector : {2, 3, 5, 6, 7, 8})
        Run(selector, u"org.example.None");
    // Application 11 has an empty identifier, so a plain comparison would match it and log
    // "terminate 11".
    Run(2, u"");
    EXPECT_TRUE(apps.fActions.empty()) << "an application without identifier is never matched by \"\"";
    EXPECT_EQ(RunLongint(4, u"org.example.None"), 0);
    EXPECT_EQ(RunLongint(9, u"org.example.None"), 0);
    Run(10, u"org.example.None");
    EXPECT_EQ(TestHost::Text(result), u"");
    Run(11, u"org.example.None");
    EXPECT_EQ(TestHost::Text(result), u"");
}

TEST_F(CommandsTest, ActiveAndHidden)
{
    // The fake gives the same flag for whichever application is asked about, so the logged
    // "active? 99" is what proves the right one was asked.
    apps.fActive = true;
    EXPECT_EQ(RunLongint(4, u"__CURRENT__"), 1);
    EXPECT_EQ(apps.fActions.back(), "active? 99");
    EXPECT_EQ(RunLongint(9, u"org.example.Editor"), 0);
    apps.fHidden = true;
    EXPECT_EQ(RunLongint(9, u"org.example.Editor"), 1);
}

TEST_F(CommandsTest, PathsAndNames)
{
    Run(10, u"org.example.Editor");
    EXPECT_EQ(TestHost::Text(result), u"Root:Applications:Editor.app");
    // List() hands out `fApps` as it stands at each call, so the next command sees the change.
    apps.fApps[0].bundlePath.clear();
    Run(10, u"org.example.Editor");
    EXPECT_EQ(TestHost::Text(result), u"Root:Applications:Editor.app:Contents:MacOS:Editor")
        << "without a bundle, the executable's path";
    Run(11, u"org.example.Editor");
    EXPECT_EQ(TestHost::Text(result), u"Éditeur");

    // Selector 12 asks FindBundle instead of searching the list: org.example.Tool is in no entry
    // of `fApps` and is still found.
    apps.fBundle = "/Applications/Tool.app";
    Run(12, u"org.example.Tool");
    EXPECT_EQ(apps.fActions.back(), "find org.example.Tool");
    EXPECT_EQ(TestHost::Text(result), u"Root:Applications:Tool.app");
    apps.fBundle.reset();
    // `result` still holds the path from the run before, so an empty text here has to be written
    // by the command.
    Run(12, u"org.example.Tool");
    EXPECT_EQ(TestHost::Text(result), u"") << "the result is set in every case";
}

TEST_F(CommandsTest, Icons)
{
    // The length is given because the data ends in a zero byte; built from the literal alone, the
    // string would stop after three bytes.
    apps.fIcon = std::string("II*\0", 4);
    params[0] = &id;
    // The picture comes back in the slot itself, unlike a text. The 5 is a value the command has
    // to overwrite, or leave alone when there is no icon.
    int64_t pictureSlot = 5;
    PluginBlock block{params, &pictureSlot, nullptr};
    RunCommand(6, &block, apps);
    auto picture = reinterpret_cast<PA_Picture>(pictureSlot);
    EXPECT_EQ(host.PictureBytes(picture), std::string("II*\0", 4));

    apps.fIcon.reset();
    pictureSlot = 5;
    RunCommand(6, &block, apps);
    EXPECT_EQ(pictureSlot, 5) << "no icon leaves the result slot";
    PA_Unistring other = host.NewUnistring(u"org.example.None");
    params[0] = &other;
    // An icon is available again, so the untouched slot is now due to the unknown identifier
    // alone.
    apps.fIcon = "x";
    RunCommand(6, &block, apps);
    EXPECT_EQ(pictureSlot, 5);
}

TEST_F(CommandsTest, ListMakesThreeArraysInStep)
{
    // The variables start undefined: the command itself has to turn them into arrays of the right
    // kind.
    PA_Variable names = Record(eVK_Undefined);
    PA_Variable identifiers = Record(eVK_Undefined);
    PA_Variable pids = Record(eVK_Undefined);
    void* lists[3] = {&names, &identifiers, &pids};
    PluginBlock block{lists, &slot, nullptr};
    RunCommand(1, &block, apps);
    ASSERT_EQ(names.kind, eVK_ArrayText);
    ASSERT_EQ(identifiers.kind, eVK_ArrayText);
    ASSERT_EQ(pids.kind, eVK_ArrayLongint);
    EXPECT_EQ(+names.value.array.count, 3);
    EXPECT_EQ(+pids.value.array.count, 3);
    // A count of 3 means elements 1 to 3; element 0 exists besides them and keeps its default. The
    // first application is therefore at 1 and process 12 at 3.
    EXPECT_EQ(TestHost::Text(PA_GetStringInArray(names, 0)), u"");
    EXPECT_EQ(PA_GetLongintInArray(pids, 0), 0);
    EXPECT_EQ(TestHost::Text(PA_GetStringInArray(names, 1)), u"Éditeur");
    EXPECT_EQ(TestHost::Text(PA_GetStringInArray(identifiers, 2)), u"") << "no identifier, empty text";
    EXPECT_EQ(PA_GetLongintInArray(pids, 3), 12);

    // Again on the filled arrays, with fewer applications.
    apps.fApps.resize(1);
    // The same variables are passed again, so the arrays have to shrink from 3 elements to 1 and
    // not be appended to.
    RunCommand(1, &block, apps);
    EXPECT_EQ(+names.value.array.count, 1);
    EXPECT_EQ(+identifiers.value.array.count, 1);
    EXPECT_EQ(PA_GetLongintInArray(pids, 1), 10);

    apps.fApps.clear();
    RunCommand(1, &block, apps);
    EXPECT_EQ(+names.value.array.count, 0) << "an empty list";
    for (PA_Variable* v : {&names, &identifiers, &pids})
        PA_ClearVariable(v);
    // The arrays were made three times over. A handle left from an earlier round would be counted
    // here, and one released twice would show as a bad release.
    EXPECT_EQ(host.LiveHandles(), 0u);
    EXPECT_EQ(host.fBadReleases, 0);
}

TEST_F(CommandsTest, AFailingCommandReachesNoFurther)
{
    PA_Unistring bad{};
    // No text can have a negative length, so reading the parameter fails before the registry is
    // asked whether anything is active.
    bad.length = -5;
    params[0] = &bad;
    slot = 3;
    PluginBlock block{params, &slot, nullptr};
    RunCommand(4, &block, apps);
    EXPECT_EQ(slot, 3) << "the length error ends the command quietly";
    EXPECT_TRUE(apps.fActions.empty());
}

}  // namespace

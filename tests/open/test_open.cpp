/*
 * Runs the built open program as a real child process and checks what it starts, how it exits and
 * what it prints. The fixture builds a bundle around a recorder executable and passes the record's
 * path through the environment; Run gives open's exit status, and Recorded then waits for the file
 * the recorder leaves. Other tests go through VProcessLauncher with an "open -a" command line, or
 * spawn open on unreadable Info.plist files. The last one checks how the path of open itself is
 * resolved.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Processes.h"
#include "platform/PropertyList.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestBundle.h"
#include "tests/support/WaitUntil.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VProcessLauncher.h"

namespace vemo {
namespace {

VString Text(const std::string& utf8)
{
    VString text;
    text.FromBlock(utf8.data(), utf8.size(), VTC_UTF_8);
    return text;
}

// A path in double quotes for a command line, its quotes and backslashes
// escaped.
std::string Quoted(const std::filesystem::path& path)
{
    std::string quoted = "\"";
    for (const char c : path.string()) {
        // A path a"b\c becomes "a\"b\\c"; an unescaped quote would end the quoted argument early.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A bundle in a temporary folder whose executable records its arguments.
class OpenProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Blanks, accents, a Greek letter and double quotes in the name make the tests that use
        // this bundle exercise quoting and UTF-8 as well.
        fBundle = fTemp.Path() / "Appli d'été \"β\".app";
        fRecord = fTemp.Path() / "record";
        test::MakeBundle(fBundle, test::PlistString("CFBundleExecutable", "Relance é"), "Relance é",
                         VEMO_TEST_RECORDER);
        ::setenv("VEMO_OPEN_TEST_RECORD", fRecord.c_str(), 1);
        ::setenv("VEMO_OPEN_PROGRAM", VEMO_TEST_OPEN_PROGRAM, 1);
    }
    void TearDown() override
    {
        ::unsetenv("VEMO_OPEN_TEST_RECORD");
        ::unsetenv("VEMO_OPEN_PROGRAM");
    }

    // Runs the open program with these arguments; its exit status.
    static int Run(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> all = {VEMO_TEST_OPEN_PROGRAM};
        all.insert(all.end(), arguments.begin(), arguments.end());
        platform::SpawnRequest request;
        request.binary = VEMO_TEST_OPEN_PROGRAM;
        request.arguments = all;
        int pid = 0;
        // -1 stands for a failed spawn and, below, for an end by signal; it can't be mistaken for
        // an exit status, which is 0 to 255.
        if (platform::SpawnProcess(request, pid) != 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What the bundle's executable recorded: its arguments, then
    // "detached" or "attached".
    std::vector<std::string> Recorded() const
    {
        // open can return before the application has written anything, so the record is polled
        // for. It appears by rename, so once it exists it is complete.
        if (!test::WaitUntil([&] { return std::filesystem::exists(fRecord); }))
            return {"(nothing recorded)"};
        const std::string content = test::ReadWholeFile(fRecord);
        std::vector<std::string> parts;
        size_t start = 0;
        // Each NUL closes one argument, so empty arguments survive: "a", NUL, NUL, "detached"
        // gives "a", "" and "detached". The session state has no NUL and is what remains after the
        // last one.
        for (size_t nul; (nul = content.find('\0', start)) != std::string::npos; start = nul + 1)
            parts.push_back(content.substr(start, nul - start));
        parts.push_back(content.substr(start));
        return parts;
    }

    test::TempFolder fTemp;
    std::filesystem::path fBundle;
    std::filesystem::path fRecord;
};

TEST_F(OpenProgram, StartsTheBundleDetachedWithItsArguments)
{
    // The list ends with open's own option names: after the first --args they must reach the
    // application as plain text. The empty string and the doubled blanks would be lost if the
    // arguments were joined and split again at blanks.
    const std::vector<std::string> arguments = {
        "/a folder/with \"quotes\" and 'apostrophes'", "été ñ 日本 😀", "", "  two  blanks ", "--args", "-a"};
    std::vector<std::string> command = {"-a", fBundle.string(), "--args"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(Run(command), 0);
    std::vector<std::string> expected = arguments;
    expected.push_back("detached");
    EXPECT_EQ(Recorded(), expected);
}

TEST_F(OpenProgram, WithoutArguments)
{
    EXPECT_EQ(Run({"-a", fBundle.string()}), 0);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"detached"}));
    // The earlier record must go, or Recorded would find it at once and pass without a second
    // start.
    std::filesystem::remove(fRecord);
    EXPECT_EQ(Run({"-a", fBundle.string(), "--args"}), 0);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"detached"}));
}

TEST_F(OpenProgram, RelaunchThroughTheLauncher)
{
    // As the updater relaunches: "open -a" with the bundle in quotes, the
    // arguments handed whole beside the command line.
    const std::vector<VString> extra = {Text("--args"), Text("/chemin/à bord/fichier \"x\".txt"), Text("it's")};
    int32 status = -1;
    EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(Text("open -a " + Quoted(fBundle)), 0, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, &status, nullptr, &extra),
              0);
    EXPECT_EQ(status, 0);
    // The leading --args is consumed by open, so only the two values after it are recorded.
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"/chemin/à bord/fichier \"x\".txt", "it's", "detached"}));
}

TEST_F(OpenProgram, RelaunchDoesNotWaitForTheApplication)
{
    // The application keeps running; the call returns once open has started
    // it, even when the output is collected.
    std::filesystem::path bundle = fTemp.Path() / "Lente.app";
    test::MakeBundle(bundle, test::PlistString("CFBundleExecutable", "lente"));
    const std::filesystem::path pidFile = fTemp.Path() / "lente.pid";
    // The script writes "busy" to its standard output, which must not end up in the caller's
    // buffer, then publishes its process id by rename so that the test can't read half a file.
    // exec replaces the shell with sleep, so the recorded id stays that of the running process.
    test::WriteWholeFile(bundle / "Contents" / "MacOS" / "lente",
                         "#!/bin/sh\necho busy\necho $$ > '" + pidFile.string() + ".part'\nmv '" + pidFile.string() +
                             ".part' '" + pidFile.string() + "'\nexec sleep 30\n");
    std::filesystem::permissions(bundle / "Contents" / "MacOS" / "lente", std::filesystem::perms::owner_all);
    VMemoryBuffer<> output;
    int32 status = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(Text("open -a " + Quoted(bundle)), 0, nullptr, &output, nullptr,
                                                   nullptr, nullptr, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output.GetDataSize(), 0u);
    // Below the 30 seconds of the sleep, so a call that waited for the application to end would
    // fail here.
    EXPECT_LT(test::MillisecondsSince(start), 20000);
    ASSERT_TRUE(test::WaitUntil([&] { return std::filesystem::exists(pidFile); }));
    const int pid = std::atoi(test::ReadWholeFile(pidFile).c_str());
    // atoi gives 0 for text without a number, and kill with 0 would signal the test's own process
    // group.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, SIGKILL), 0);  // it was still running
}

struct FailureRow {
    const char* text;
    std::vector<std::string> arguments;
    int status;
};

TEST_F(OpenProgram, RefusesWhatItCannotStart)
{
    test::MakeBundle(fTemp.Path() / "NoKey.app", test::PlistString("CFBundleName", "x"));
    test::MakeBundle(fTemp.Path() / "Escape.app", test::PlistString("CFBundleExecutable", "../../x"));
    test::MakeBundle(fTemp.Path() / "Missing.app", test::PlistString("CFBundleExecutable", "gone"));
    // Status 1 is for a command line open can't accept, 2 for a well-formed one whose bundle can't
    // be started.
    const FailureRow rows[] = {
        {"no arguments", {}, 1},
        {"no bundle", {"-a"}, 1},
        {"unknown option", {"-b", fBundle.string()}, 1},
        {"stray argument", {"-a", fBundle.string(), "x"}, 1},
        {"no such folder", {"-a", (fTemp.Path() / "none.app").string()}, 2},
        {"no CFBundleExecutable", {"-a", (fTemp.Path() / "NoKey.app").string()}, 2},
        {"executable outside the bundle", {"-a", (fTemp.Path() / "Escape.app").string()}, 2},
        {"executable missing", {"-a", (fTemp.Path() / "Missing.app").string()}, 2},
    };
    for (const FailureRow& row : rows)
        EXPECT_EQ(Run(row.arguments), row.status) << row.text;
    // Two rows name the working bundle; a record would mean open started it despite the bad
    // command line.
    EXPECT_FALSE(std::filesystem::exists(fRecord));
}

// An Info.plist that is a FIFO, a device or far larger than any real one
// is named with the reason at once; open neither waits nor reads it whole,
// and ends well under a memory limit.
TEST_F(OpenProgram, AnUnreadableInfoPlistIsNamedAtOnce)
{
    struct Row {
        const char* bundle;
        std::function<bool(const std::filesystem::path&)> make;
        const char* why;
    };
    // Kept in a named string because the last row holds only a pointer into it.
    const std::string tooLarge = "larger than " + std::to_string(platform::kPropertyListLimit) + " bytes";
    // The last file has a length of 1 GiB, four times the 256 MiB limit set below, so under that
    // limit it can't be held in memory whole.
    const Row rows[] = {
        {"Fifo.app", [](const auto& info) { return test::MakeFifo(info); }, "not a regular file"},
        {"Zero.app", [](const auto& info) { return test::MakeLink(info, "/dev/zero"); }, "not a regular file"},
        {"Huge.app", [](const auto& info) { return test::MakeSparseFile(info, std::uint64_t{1} << 30); },
         tooLarge.c_str()},
    };
    std::vector<std::filesystem::path> fifos;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bundle);
        const std::filesystem::path info = fTemp.Path() / row.bundle / "Contents" / "Info.plist";
        ASSERT_TRUE(row.make(info));
        fifos.push_back(info);
        const std::filesystem::path messages = fTemp.Path() / "messages";
        // O_TRUNC empties the file left by the previous row, so the exact comparison below sees
        // one run's message.
        const int error = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(error, 0);
        platform::SpawnRequest request;
        request.standardError = error;
#ifdef VEMO_TEST_NO_MEMORY_LIMIT
        request.binary = VEMO_TEST_OPEN_PROGRAM;
        request.arguments = {VEMO_TEST_OPEN_PROGRAM, "-a", (fTemp.Path() / row.bundle).string()};
#else
        // 256 MiB of address space: plenty for open, far less than the file.
        request.binary = "/bin/sh";
        // With sh -c, the argument after the script becomes $0 and the rest $@, so the bundle's
        // path needs no quoting. ulimit -v counts in KiB, and 262144 KiB is 256 MiB. exec keeps
        // the process id, so the wait below sees open's own exit status.
        request.arguments = {"/bin/sh",
                             "-c",
                             "ulimit -v 262144 && exec \"$0\" \"$@\"",
                             VEMO_TEST_OPEN_PROGRAM,
                             "-a",
                             (fTemp.Path() / row.bundle).string()};
#endif
        int pid = 0;
        ASSERT_EQ(platform::SpawnProcess(request, pid), 0);
        ::close(error);
        int status = 0;
        EXPECT_TRUE(test::EndsInTime(pid, fifos, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_EQ(test::ReadWholeFile(messages), "open: cannot read " + info.string() + ": " + row.why + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(fRecord));
}

TEST(OpenProgramPath, SettingOrBesideTheExecutable)
{
    ::setenv("VEMO_OPEN_PROGRAM", "/opt/somewhere/open", 1);
    // The path comes back as set, although the test creates no such file there.
    EXPECT_EQ(platform::OpenProgramPath(), "/opt/somewhere/open");
    // A relative setting would depend on the current folder: not taken.
    ::setenv("VEMO_OPEN_PROGRAM", "open", 1);
    EXPECT_EQ(platform::OpenProgramPath(), platform::ExecutableFolder() + "/open");
    ::unsetenv("VEMO_OPEN_PROGRAM");
    EXPECT_EQ(platform::OpenProgramPath(), platform::ExecutableFolder() + "/open");
}

}  // namespace
}  // namespace vemo

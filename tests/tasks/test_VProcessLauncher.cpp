/*
 * Runs real system programs as children and checks what comes back through pipes, exit statuses
 * and the process table. A launcher is used in a fixed order: arguments, environment and time
 * limit first, then Start, then writing and reading, then Shutdown, after which the exit status
 * can be read. ExecuteCommandLine goes through the same path in one call, and a result of 0 from
 * it speaks of the launch, not of the child's own status. Where timing matters, the tests poll the
 * child's state until it is reached instead of sleeping for a guessed time.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ProcessState.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/tasks/VProcessLauncher.h"

namespace vemo {
namespace {

// Converts from UTF-8 by byte length, for texts with letters outside ASCII or bytes that come from
// the file system.
VString Text(const std::string& utf8)
{
    VString text;
    text.FromBlock(utf8.data(), utf8.size(), VTC_UTF_8);
    return text;
}

// Uses the stored size and not a terminator, so zero bytes in a child's output are kept and
// compared.
std::string Bytes(const VMemoryBuffer<>& buffer)
{
    return std::string(static_cast<const char*>(buffer.GetDataPtr()), static_cast<size_t>(buffer.GetDataSize()));
}

using test::ProcessState;

struct SplitRow {
    const char* line;
    // Arguments as UTF-8 text; an empty list means that the line holds none.
    std::vector<std::string> arguments;
};

// A quote opens a quoted part only at the beginning of an argument: a"b c" splits into a"b and c".
// The character right after a closing quote is skipped whole, so "ab"xcd gives ab and cd. The
// other kind of quote is plain text inside a quoted part, an unclosed quote runs to the end of the
// line, and a tab does not separate.
TEST(VProcessLauncher, SplitsCommandLines)
{
    const SplitRow rows[] = {
        {"", {}},
        {"   ", {}},
        {"open -a \"/tmp/My Folder/App.app\"", {"open", "-a", "/tmp/My Folder/App.app"}},
        {"  a   b  ", {"a", "b"}},
        {"\"ab\"xcd e", {"ab", "cd", "e"}},
        {"a\\ b c", {"a b", "c"}},
        {"\"\" x", {"", "x"}},
        {"'' x", {"", "x"}},
        {"\"a\\\"b\" c", {"a\"b", "c"}},
        {"'it\\'s' ok", {"it's", "ok"}},
        {"\"a 'b' c\"", {"a 'b' c"}},
        {"'unclosed text", {"unclosed text"}},
        {"a\tb c", {"a\tb", "c"}},
        {"\\x y", {"\\x", "y"}},
        {"\"\\x\" y", {"\\x", "y"}},
        {"a\"b c\"", {"a\"b", "c\""}},
        {"trailing\\", {"trailing"}},
        // Letters of several bytes stay whole, also where one character is
        // skipped or taken as it is.
        {"\"été à Noël\" ñ", {"été à Noël", "ñ"}},
        {"\"x\"é rest", {"x", "rest"}},
        {"\"x\"日本 語", {"x", "本", "語"}},
        {"a\\é \\ü", {"aé", "\\ü"}},
        {"'😀 two' 😀", {"😀 two", "😀"}},
        {"/chemin/à\\ bord/пример --args Ωmega", {"/chemin/à bord/пример", "--args", "Ωmega"}},
    };
    for (const SplitRow& row : rows) {
        VProcessLauncher launcher;
        // Must be gone after the parse, which replaces the arguments instead of adding to them;
        // the empty line has to leave none at all.
        launcher.AddArgument(VString("stale"));
        launcher.CreateArgumentsFromFullCommandLine(Text(row.line));
        std::vector<std::string> got;
        for (const VString& argument : launcher.GetArguments())
            got.push_back(to_string(argument));
        EXPECT_EQ(got, row.arguments) << "line: [" << row.line << "]";
    }
}

TEST(VProcessLauncher, AddsQuotedAndSkipsEmptyArguments)
{
    VProcessLauncher launcher;
    launcher.SetBinaryPath(VString("/bin/echo"));
    launcher.AddArgument(VString(""));
    // The true puts literal quote marks around the text, and they become part of the argument.
    launcher.AddArgument(VString("a b"), true);
    launcher.AddArgument(VString("c"));
    // The binary path is argument 0. Setting it again replaces that entry and leaves the arguments
    // added in between where they are.
    launcher.SetBinaryPath(VString("/bin/printf"));
    std::vector<std::string> got;
    for (const VString& argument : launcher.GetArguments())
        got.push_back(to_string(argument));
    EXPECT_EQ(got, (std::vector<std::string>{"/bin/printf", "\"a b\"", "c"}));
}

struct StatusRow {
    const char* command;
    // What the child passed to exit, 0 to 255, or -127 when a signal ended it. KILL and TERM give
    // the same value, so the signal cannot be told from it.
    int32 status;
};

TEST(VProcessLauncher, ExitStatusesAndSignals)
{
    const StatusRow rows[] = {
        {"/bin/true", 0},
        {"/bin/false", 1},
        {"/bin/sh -c 'exit 3'", 3},
        {"/bin/sh -c 'exit 255'", 255},
        {"sh -c 'exit 4'", 4},  // a bare name goes through PATH
        {"/bin/sh -c 'kill -KILL $$'", -127},
        {"/bin/sh -c 'kill -TERM $$'", -127},
    };
    for (const StatusRow& row : rows) {
        // A value no row expects, so a status that was never written fails the comparison.
        int32 status = 12345;
        EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(VString(row.command), 0, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, &status),
                  0)
            << row.command;
        EXPECT_EQ(status, row.status) << row.command;
    }
}

TEST(VProcessLauncher, ArgumentZeroKeepsTheWrittenName)
{
    VMemoryBuffer<> output;
    // The program is found through PATH, yet the shell prints its own name as "sh": the child gets
    // the name as written, not the path that was found.
    EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(VString("sh -c 'echo $0'"), 0, nullptr, &output), 0);
    EXPECT_EQ(Bytes(output), "sh\n");
}

TEST(VProcessLauncher, ExtraArgumentsArriveWhole)
{
    // These texts go past the splitting of the command line, so quotes, an apostrophe and a text
    // of blanks need no escaping and arrive unchanged.
    const std::vector<VString> extra = {Text("/a folder/with \"quotes\"/été"), Text("it's"), Text("  ")};
    VMemoryBuffer<> output;
    int32 status = -1;
    // The launcher sees two backslashes before the n, and splitting leaves one, so printf receives
    // [%s]\n and makes the line break itself. printf repeats its format for each argument, which
    // gives one bracketed line per text.
    EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(VString("/usr/bin/printf [%s]\\\\n"), 0, nullptr, &output, nullptr,
                                                   nullptr, nullptr, &status, nullptr, &extra),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Bytes(output), "[/a folder/with \"quotes\"/été]\n[it's]\n[  ]\n");
}

TEST(VProcessLauncher, NeverStartsABareNameFromTheCurrentFolder)
{
    test::TempFolder temp;
    const std::string program = temp.Write("vemo-only-here", "#!/bin/sh\nexit 0\n").string();
    ::chmod(program.c_str(), 0755);
    // The current folder belongs to the whole test program; it is put back at the end so that
    // later tests do not run in a removed folder.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    VProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(VString("vemo-only-here"));
    // The file is executable and lies in the current folder, but a bare name is looked up through
    // PATH alone, so the start fails.
    EXPECT_NE(launcher.Start(), 0);
    EXPECT_FALSE(launcher.IsRunning());
    // Written with a folder, the same file is the caller's own choice.
    VProcessLauncher explicitly;
    explicitly.CreateArgumentsFromFullCommandLine(VString("./vemo-only-here"));
    EXPECT_EQ(explicitly.Start(), 0);
    EXPECT_EQ(explicitly.Shutdown(), 0);
    EXPECT_EQ(explicitly.GetExitStatus(), 0);
    std::filesystem::current_path(saved);
}

TEST(VProcessLauncher, TenMebibytesEachWay)
{
    // cat writes while it reads: input and output go together.
    std::string data(10 * 1024 * 1024, '\0');
    // The bytes vary with their position (0 for i = 0, 221 for i = 1), so a piece that is lost,
    // doubled or out of order changes the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>((i * 7919) >> 3);
    VMemoryBuffer<> input;
    ASSERT_TRUE(input.AddData(data.data(), data.size()));
    VMemoryBuffer<> output, error;
    int32 status = -1;
    // tee copies its input to both outputs. All three streams are far larger than a pipe holds, so
    // writing the whole input before reading would leave parent and child waiting for each other.
    EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(VString("/bin/sh -c 'tee /dev/stderr'"), 0, &input, &output, &error,
                                                   nullptr, nullptr, &status),
              0);
    EXPECT_EQ(status, 0);
    // Compared inside EXPECT_TRUE so that a failure reports the size and does not print ten
    // mebibytes.
    EXPECT_TRUE(Bytes(output) == data) << "output of " << output.GetDataSize() << " bytes";
    EXPECT_TRUE(Bytes(error) == data) << "error output of " << error.GetDataSize() << " bytes";
}

TEST(VProcessLauncher, MuchErrorOutputBeforeTheOutputEnds)
{
    // Only the output is asked for; the error pipe is served all the same.
    VMemoryBuffer<> output;
    int32 status = -1;
    // The child writes 4 MiB of errors before its one line of output. If nobody emptied the error
    // pipe, the child would hang in head and "done" would never come.
    EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(VString("/bin/sh -c 'head -c 4194304 /dev/zero >&2; echo done'"), 0,
                                                   nullptr, &output, nullptr, nullptr, nullptr, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Bytes(output), "done\n");

    VProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(VString("/bin/sh -c 'head -c 1048576 /dev/zero >&2; echo done'"));
    ASSERT_EQ(launcher.Start(), 0);
    VMemoryBuffer<> first, second;
    // The same order of output through a started launcher: ReadStd has to empty both pipes side by
    // side until both end.
    launcher.ReadStd(&first, &second);
    EXPECT_EQ(Bytes(first), "done\n");
    EXPECT_EQ(second.GetDataSize(), 1048576u);
    EXPECT_EQ(launcher.Shutdown(), 0);
}

TEST(VProcessLauncher, DestroyingALauncherOfAChattyChildEnds)
{
    // Nobody reads: the child fills its output pipe and waits on it.
    VProcessLauncher* launcher = new VProcessLauncher();
    launcher->CreateArgumentsFromFullCommandLine(VString("/bin/sh -c 'head -c 1048576 /dev/zero; exit 0'"));
    ASSERT_EQ(launcher->Start(), 0);
    const int pid = launcher->GetPid();
    // 'S' is the child asleep, waiting on its full pipe; 'Z' is a child that has ended and is not
    // yet reaped. Either way the destructor now meets the case to be tested.
    ASSERT_TRUE(test::WaitUntil([&] { return ProcessState(pid) == 'S' || ProcessState(pid) == 'Z'; }));
    delete launcher;
    // A state of 0 means that the process no longer exists, so the destructor has ended the child
    // and reaped it as well.
    EXPECT_EQ(ProcessState(pid), 0);
}

TEST(VProcessLauncher, WritingToAChildThatIsGoneIsAnError)
{
    VProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(VString("/bin/true"));
    ASSERT_EQ(launcher.Start(), 0);
    const int pid = launcher.GetPid();
    // Once the child is a zombie its end of the input pipe is closed, so the write below is sure
    // to fail instead of landing in the pipe's buffer.
    ASSERT_TRUE(test::WaitUntil([&] { return ProcessState(pid) == 'Z'; }));
    const std::string data(1 << 20, 'x');
    // No SIGPIPE ends this process.
    EXPECT_EQ(launcher.WriteToChild(data.data(), static_cast<uint32>(data.size()), true), -1);
    EXPECT_EQ(launcher.WriteToChild(data.data(), 1, false), -1);  // closed
    EXPECT_EQ(launcher.Shutdown(), 0);
    EXPECT_EQ(launcher.GetExitStatus(), 0);
}

TEST(VProcessLauncher, ReadsPieceByPiece)
{
    VProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(VString("/bin/sh -c 'read line; echo got $line; echo oops >&2'"));
    ASSERT_EQ(launcher.Start(), 0);
    // Answers the number of bytes written. Closing the input here tells the child that nothing
    // more will come.
    EXPECT_EQ(launcher.WriteToChild("hello\n", 6, true), 6);
    std::string output, error;
    char buffer[64];
    bool outputOpen = true, errorOpen = true;
    while (outputOpen || errorOpen) {
        // A set of bits: 1 for output ready, 2 for error output ready. Both can be set at once, so
        // both are served in one round.
        const int32 ready = launcher.WaitForData();
        if (ready & 1) {
            const int32 count = launcher.ReadFromChild(buffer, sizeof buffer);
            if (count > 0)
                output.append(buffer, static_cast<size_t>(count));
            // A negative count means the end of that pipe. A count of 0 does not: the pipe stays
            // open and is asked again.
            outputOpen = count >= 0;
        }
        if (ready & 2) {
            const int32 count = launcher.ReadErrorFromChild(buffer, sizeof buffer);
            if (count > 0)
                error.append(buffer, static_cast<size_t>(count));
            errorOpen = count >= 0;
        }
        if (ready == 4)
            break;
    }
    EXPECT_EQ(output, "got hello\n");
    EXPECT_EQ(error, "oops\n");
    // A null buffer or a length of 0 is refused with -1, the same answer as at the end of the
    // pipe.
    EXPECT_EQ(launcher.ReadFromChild(nullptr, 10), -1);
    EXPECT_EQ(launcher.ReadFromChild(buffer, 0), -1);
    EXPECT_EQ(launcher.Shutdown(), 0);
}

TEST(VProcessLauncher, ReadsThroughHandlersUntilTheEnd)
{
    VProcessLauncher launcher;
    // The child closes nothing early and sleeps before it exits, so the call has to wait for the
    // end itself to learn the status 6.
    launcher.CreateArgumentsFromFullCommandLine(
        VString("/bin/sh -c 'head -c 300000 /dev/zero; echo err >&2; sleep 0.1; exit 6'"));
    ASSERT_EQ(launcher.Start(), 0);
    size_t outputBytes = 0;
    std::string error;
    EXPECT_EQ(launcher.ReadFromChildAndShutdown(
                  [&](const void*, size_t length) { outputBytes += length; },
                  [&](const void* data, size_t length) { error.append(static_cast<const char*>(data), length); }),
              0);
    EXPECT_EQ(outputBytes, 300000u);
    EXPECT_EQ(error, "err\n");
    EXPECT_EQ(launcher.GetExitStatus(), 6);
    EXPECT_FALSE(launcher.IsRunning());
}

TEST(VProcessLauncher, EnvironmentOfTheChild)
{
    VMemoryBuffer<> only;
    VProcessEnvironment one;
    one[VString("ONLY")] = Text("é 1");
    // An environment with entries replaces the inherited one completely: env prints this single
    // line and not even PATH.
    EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(VString("/usr/bin/env"), 0, nullptr, &only, nullptr, &one), 0);
    EXPECT_EQ(Bytes(only), "ONLY=é 1\n");

    ::setenv("VEMO_LAUNCHER_INHERITED", "yes", 1);
    VMemoryBuffer<> inherited;
    // An empty environment does not mean a child without variables; the child then inherits those
    // of this program.
    VProcessEnvironment none;
    EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(VString("/usr/bin/env"), 0, nullptr, &inherited, nullptr, &none), 0);
    EXPECT_NE(Bytes(inherited).find("VEMO_LAUNCHER_INHERITED=yes\n"), std::string::npos);
    ::unsetenv("VEMO_LAUNCHER_INHERITED");

    VProcessLauncher launcher;
    // A variable without a name is ignored. It must not reach the child as "=ignored".
    launcher.SetEnvironmentVariable(VString(""), VString("ignored"));
    launcher.SetEnvironmentVariable(VString("B"), VString("2"));
    launcher.SetEnvironmentVariable(VString("A"), VString("1"));
    launcher.SetEnvironmentVariable(VString("B"), VString("3"));
    launcher.CreateArgumentsFromFullCommandLine(VString("/usr/bin/env"));
    ASSERT_EQ(launcher.Start(), 0);
    VMemoryBuffer<> output;
    launcher.ReadStd(&output, nullptr);
    // B was set first but comes second, as the variables are passed in the order of their names.
    // The later value 3 has replaced 2.
    EXPECT_EQ(Bytes(output), "A=1\nB=3\n");
    EXPECT_EQ(launcher.Shutdown(), 0);
}

TEST(VProcessLauncher, DefaultFolder)
{
    test::TempFolder temp;
    // The blank and the accented letter check that the path reaches the child without splitting or
    // loss.
    const std::filesystem::path folder = temp.Path() / "dé part";
    std::filesystem::create_directories(folder);
    VFilePath path(Text(folder.string() + "/"), FPS_POSIX);
    VMemoryBuffer<> output;
    EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(VString("/bin/pwd"), 0, nullptr, &output, nullptr, nullptr, &path),
              0);
    // pwd reports the folder with links resolved, so the expected path is resolved as well, in
    // case the temporary folder is reached through a link.
    EXPECT_EQ(Bytes(output), std::filesystem::canonical(folder).string() + "\n");
}

TEST(VProcessLauncher, TimeOutKillsTheChild)
{
    VProcessLauncher launcher;
    // The limit is in milliseconds and starts to count in Shutdown.
    launcher.SetWaitClosingChildProcess(200);
    launcher.CreateArgumentsFromFullCommandLine(VString("/bin/sleep 30"));
    ASSERT_EQ(launcher.Start(), 0);
    const auto start = std::chrono::steady_clock::now();
    StErrorContextInstaller errors(true, true);
    // Still 0, although the child had to be killed. The time-out shows in the status -127 and in
    // the recorded error.
    EXPECT_EQ(launcher.Shutdown(), 0);
    // Well below the child's 30 seconds, so the test cannot pass by the child's ending by itself.
    EXPECT_LT(test::MillisecondsSince(start), 10000);
    EXPECT_EQ(launcher.GetExitStatus(), -127);
    EXPECT_EQ(errors.GetLastError(), MakeVError(kSIGNATURE_VEMO, 8));
}

TEST(VProcessLauncher, QuickChildIsNotTimedOut)
{
    VProcessLauncher launcher;
    launcher.SetWaitClosingChildProcess(20000);
    launcher.CreateArgumentsFromFullCommandLine(VString("/bin/sh -c 'exit 2'"));
    ASSERT_EQ(launcher.Start(), 0);
    StErrorContextInstaller errors(true, true);
    EXPECT_EQ(launcher.Shutdown(), 0);
    EXPECT_EQ(launcher.GetExitStatus(), 2);
    // With a limit set but not reached, no error may be recorded and the child's own status must
    // come through.
    EXPECT_EQ(errors.GetLastError(), VE_OK);
}

TEST(VProcessLauncher, DetachedChildIsReapedByALaterStart)
{
    VProcessLauncher* launcher = nullptr;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(VProcessLauncher::ExecuteCommandLine(VString("/bin/sleep 0.3"), VProcessLauncher::kDoNotWait, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr, nullptr, &launcher),
              0);
    // The child sleeps for 300 ms, so a call that waited for it could not return in under 250.
    EXPECT_LT(test::MillisecondsSince(start), 250);
    ASSERT_NE(launcher, nullptr);
    // Read before the launcher is deleted; afterwards the id is the only way to follow the child.
    const int pid = launcher->GetPid();
    EXPECT_TRUE(launcher->IsRunning());
    delete launcher;  // the child is left running and watched
    EXPECT_NE(ProcessState(pid), 0);
    // The child has ended but stays a zombie, because nothing has waited for it since its launcher
    // went away.
    ASSERT_TRUE(test::WaitUntil([&] { return ProcessState(pid) == 'Z'; }));
    VProcessLauncher next;
    next.CreateArgumentsFromFullCommandLine(VString("/bin/true"));
    ASSERT_EQ(next.Start(), 0);
    // Start itself collects detached children that have ended, so the zombie is gone before
    // Shutdown is called.
    EXPECT_EQ(ProcessState(pid), 0);
    EXPECT_EQ(next.Shutdown(), 0);

    // Without a launcher asked back, the call returns at once too.
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(VProcessLauncher::ExecuteCommandLine(VString("/bin/sleep 0.3"), VProcessLauncher::kDoNotWait), 0);
    EXPECT_LT(test::MillisecondsSince(again), 250);
}

TEST(VProcessLauncher, StoppedChildHasNotEnded)
{
    VProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(VString("/bin/sh -c 'kill -STOP $$; exit 5'"));
    ASSERT_EQ(launcher.Start(), 0);
    const int pid = launcher.GetPid();
    ASSERT_TRUE(test::WaitUntil([&] { return ProcessState(pid) == 'T'; }));
    // A child in state 'T' is stopped, not ended. Taking the stop for an exit would lose its id
    // and later its real status 5.
    EXPECT_TRUE(launcher.IsRunning());
    EXPECT_EQ(launcher.GetPid(), pid);
    ::kill(pid, SIGCONT);
    EXPECT_EQ(launcher.Shutdown(), 0);
    EXPECT_EQ(launcher.GetExitStatus(), 5);
}

TEST(VProcessLauncher, ShutdownWithKillEscalates)
{
    // SIGTERM is ignored; SIGQUIT, 5 seconds later, ends it.
    VProcessLauncher launcher;
    launcher.SetWaitClosingChildProcess(0);
    launcher.CreateArgumentsFromFullCommandLine(
        VString("/bin/sh -c 'trap \"\" TERM; echo ready; while :; do sleep 0.05; done'"));
    ASSERT_EQ(launcher.Start(), 0);
    const int pid = launcher.GetPid();
    char buffer[16];
    // Waits for "ready", which the shell prints after setting its trap. A SIGTERM sent earlier
    // would end the child at once, and the escalation would not be seen.
    while ((launcher.WaitForData() & 1) == 0) {
    }
    ASSERT_GT(launcher.ReadFromChild(buffer, sizeof buffer), 0);  // the trap is set
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(launcher.Shutdown(true, false), 0);
    // A little under the 5 seconds between the two signals, to leave room for timer rounding.
    EXPECT_GE(test::MillisecondsSince(start), 4900);
    EXPECT_FALSE(launcher.IsRunning());
    EXPECT_EQ(ProcessState(pid), 0);
}

TEST(VProcessLauncher, KillsTheProcessTree)
{
    VMemoryBuffer<> output;
    int32 status = -1;
    // The shell ends at once and leaves a sleep behind, whose id it prints. The sleep's outputs go
    // to /dev/null; otherwise it would hold the output pipe open and the read would last 30
    // seconds.
    EXPECT_EQ(
        VProcessLauncher::ExecuteCommandLine(VString("/bin/sh -c 'sleep 30 >/dev/null 2>&1 & echo $!'"), 0, nullptr,
                                             &output, nullptr, nullptr, nullptr, &status, nullptr, nullptr, true, true),
        0);
    EXPECT_EQ(status, 0);
    const int grandchild = std::atoi(Bytes(output).c_str());
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(test::WaitUntil([&] {
        const char state = ProcessState(grandchild);
        // After the shell's end the sleep belongs to another parent, which may not have reaped it
        // yet, so a zombie counts as killed too.
        return state == 0 || state == 'Z';
    }));
}

// For kill(2) the id 0 means the caller's own process group and -1 every process it may signal, so
// passing these on would hit the test program itself.
TEST(VProcessLauncher, KillProcessRefusesGroups)
{
    EXPECT_FALSE(VProcessLauncher::KillProcess(0));
    EXPECT_FALSE(VProcessLauncher::KillProcess(-1));
    VProcessLauncher launcher;
    launcher.CreateArgumentsFromFullCommandLine(VString("/bin/sleep 30"));
    ASSERT_EQ(launcher.Start(), 0);
    EXPECT_TRUE(VProcessLauncher::KillProcess(launcher.GetPid()));
    EXPECT_EQ(launcher.Shutdown(), 0);
    EXPECT_EQ(launcher.GetExitStatus(), -127);
}

TEST(VProcessLauncher, StartFailures)
{
    VProcessLauncher empty;
    EXPECT_NE(empty.Start(), 0);
    VProcessLauncher missing;
    missing.CreateArgumentsFromFullCommandLine(VString("/no/such/binary"));
    // The failure to run the binary must come back from Start itself and not appear later as an
    // exit status of a child.
    EXPECT_NE(missing.Start(), 0);
    EXPECT_FALSE(missing.IsRunning());
    // Shutdown after a failed start has nothing to wait for and still answers 0.
    EXPECT_EQ(missing.Shutdown(), 0);
    VProcessLauncher nowhere;
    nowhere.CreateArgumentsFromFullCommandLine(VString("vemo-no-such-command-anywhere"));
    EXPECT_NE(nowhere.Start(), 0);
}

}  // namespace
}  // namespace vemo

// The process with command line and signals, through a program on it
// (process_probe) that the tests start as a child, signal and read.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Child {
    pid_t pid = -1;
    int out = -1;
    std::string text;
};

Child Start(const std::vector<std::string>& arguments, bool withFileSystemNotifier = false)
{
    Child child;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<std::string> all{VEMO_PROCESS_PROBE};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    if (withFileSystemNotifier)
        env.emplace_back("PROBE_FS_NOTIFIER=1");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The child starts with no signal blocked and the default actions,
    // whatever this test program's threads block at the moment.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, terminations;
    sigemptyset(&none);
    sigemptyset(&terminations);
    for (const int signal : {SIGTERM, SIGINT, SIGQUIT})
        sigaddset(&terminations, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &terminations);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (::posix_spawn(&child.pid, VEMO_PROCESS_PROBE, &actions, &attributes, argv.data(), envp.data()) != 0)
        child.pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    child.out = fds[0];
    return child;
}

// Reads until the text holds `wanted` or the output ends; false after 20 s.
bool ReadUntil(Child& child, const std::string& wanted)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (child.text.find(wanted) == std::string::npos) {
        pollfd fd{child.out, POLLIN, 0};
        if (std::chrono::steady_clock::now() > giveUp || ::poll(&fd, 1, 100) < 0)
            return false;
        if ((fd.revents & (POLLIN | POLLHUP)) == 0)
            continue;
        char buffer[512];
        const ssize_t got = ::read(child.out, buffer, sizeof buffer);
        if (got <= 0)
            return child.text.find(wanted) != std::string::npos;
        child.text.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// The exit status, or -1 when the child did not end within the time.
int WaitForExit(Child& child, int milliseconds)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) {
            ReadUntil(child, "\x01");  // the rest of the output
            ::close(child.out);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            ::close(child.out);
            return -1;
        }
        ::usleep(5000);
    }
}

// The signal goes to the child's main thread: a sanitizer's helper thread
// that took a process-wide signal would hold it back from the program.
void SendToMainThread(const Child& child, int signal)
{
    ::syscall(SYS_tgkill, child.pid, child.pid, signal);
}

// Under ThreadSanitizer the child's signal handlers run when the sanitizer
// decides to deliver them, which can be never while the thread waits: the
// signal tests only run in the other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEMO_SIGNALS_HELD_BACK 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VEMO_SIGNALS_HELD_BACK 1
#endif

#ifdef VEMO_SIGNALS_HELD_BACK
constexpr bool kSignalsHeldBack = true;
#else
constexpr bool kSignalsHeldBack = false;
#endif

TEST(VProcessIPC, CommandLineResultGivesInitResultAndExitStatus)
{
    struct Row {
        const char* result;
        int status;
    };
    const Row rows[] = {{"2", 0}, {"1", 1}, {"7", 1}, {"-1", 1}};
    for (const Row& row : rows) {
        Child child = Start({row.result});
        ASSERT_GT(child.pid, 0);
        EXPECT_EQ(WaitForExit(child, 20000), row.status) << row.result;
        EXPECT_EQ(child.text.find("ready"), std::string::npos) << row.result << ": Init went on";
    }
}

TEST(VProcessIPC, ArgumentsBeginningWithPsnNeverReachTheParser)
{
    Child child = Start({"2", "-psn_0_12345", "first", "-psn_", "second"});
    ASSERT_GT(child.pid, 0);
    EXPECT_EQ(WaitForExit(child, 20000), 0);
    EXPECT_EQ(child.text, "arg 2\narg first\narg second\n");
}

TEST(VProcessIPC, TerminationSignalsEndTheRunLoop)
{
    struct Row {
        int signal;
        bool ctrlCLine;
    };
    if (kSignalsHeldBack)
        GTEST_SKIP() << "ThreadSanitizer holds signals back from the child";
    const Row rows[] = {{SIGTERM, false}, {SIGINT, true}, {SIGQUIT, false}};
    for (const Row& row : rows) {
        Child child = Start({"0"});
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(ReadUntil(child, "ready\n")) << child.text;
        const auto sent = std::chrono::steady_clock::now();
        SendToMainThread(child, row.signal);
        EXPECT_EQ(WaitForExit(child, 20000), 0) << strsignal(row.signal) << ": " << child.text;
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
        EXPECT_LT(took, 5000) << strsignal(row.signal);
        EXPECT_NE(child.text.find("ready\n"), std::string::npos);
        EXPECT_NE(child.text.find("quit\n"), std::string::npos) << strsignal(row.signal) << ": DoQuit did not run";
        EXPECT_EQ(child.text.find("(ctrl-c has been received - quit)") != std::string::npos, row.ctrlCLine)
            << strsignal(row.signal) << ": " << child.text;
    }
}

TEST(VProcessIPC, NotifiersMadeByInit)
{
    if (kSignalsHeldBack)
        GTEST_SKIP() << "ThreadSanitizer holds signals back from the child";
    for (const bool withFileSystem : {false, true}) {
        Child child = Start({"0"}, withFileSystem);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(ReadUntil(child, "ready\n")) << child.text;
        SendToMainThread(child, SIGTERM);
        EXPECT_EQ(WaitForExit(child, 20000), 0);
        EXPECT_NE(child.text.find(withFileSystem ? "fs-notifier yes\n" : "fs-notifier no\n"), std::string::npos)
            << child.text;
        EXPECT_NE(child.text.find("sleep-notifier yes\n"), std::string::npos) << child.text;
    }
}

}  // namespace

#pragma once
// Children of the test, for what must happen in another process. A test
// body run in a child (fork): what it does to the process (its identity,
// its memory) stays there, and the parent gets its answer and peak memory.
// A program run as a child, for tests that look at it from outside: its
// entries in /proc, the signals it gets; the constructor answers once the
// child runs the program: past its exec, with the program's command line in
// place, so that what the test looks at next is the program and never the
// fork of the test that is about to become it.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/FileContent.h"
#include "tests/support/WaitUntil.h"

namespace vemo::test {

// The system's sleep program, empty when it has none.
inline std::string SleepProgram()
{
    for (const char* candidate : {"/usr/bin/sleep", "/bin/sleep"})
        if (std::filesystem::exists(candidate))
            return candidate;
    return {};
}

class ChildProcess {
public:
    // Runs `arguments`, the program's path first. `prepare`, when given,
    // runs in the child just before the exec, and may only make calls that
    // are safe after a fork (the test may have other threads): a signal's
    // disposition, a file descriptor.
    explicit ChildProcess(std::vector<std::string> arguments, void (*prepare)() = nullptr)
    {
        if (arguments.empty()) {
            fFailure = "no program";
            return;
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // The child writes why its exec failed; the system closes the
        // channel when the exec succeeds.
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0) {
            fFailure = std::string("pipe: ") + std::strerror(errno);
            return;
        }
        fPid = ::fork();
        if (fPid == 0) {
            ::close(channel[0]);
            if (prepare != nullptr)
                prepare();
            ::execv(argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(channel[1], &error, sizeof error);
            ::_exit(127);
        }
        const int forkError = errno;
        ::close(channel[1]);
        if (fPid < 0) {
            ::close(channel[0]);
            fFailure = std::string("fork: ") + std::strerror(forkError);
            return;
        }
        int error = 0;
        ssize_t got;
        do {
            got = ::read(channel[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        ::close(channel[0]);
        if (got > 0) {
            Reap(0);
            fFailure = "cannot run " + arguments[0] + ": " + std::strerror(error);
            return;
        }
        // The system closes the channel before it sets up the program's
        // command line (its name and credentials come in between): until
        // then the command line reads empty. A program that ends at once
        // has started all the same.
        const std::string procFile = "/proc/" + std::to_string(fPid) + "/cmdline";
        if (!WaitUntil([&] { return !ReadWholeFile(procFile).empty() || Ended(); }))
            fFailure = arguments[0] + " shows no command line";
    }

    ~ChildProcess()
    {
        if (fPid > 0 && !fReaped) {
            ::kill(fPid, SIGKILL);
            Reap(0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether the child came to run the program; Failure() says why not.
    bool Started() const { return fFailure.empty(); }
    const std::string& Failure() const { return fFailure; }
    int Pid() const { return fPid; }

    // Hands the child over to a caller that reaps it itself (a test of a
    // wait); the object then neither kills nor reaps it. Answers its pid.
    int Release()
    {
        fReaped = true;
        return fPid;
    }

    // Waits for the child's end: the signal that ended it, 0 when it exited.
    int EndingSignal()
    {
        Reap(0);
        return WIFSIGNALED(fStatus) ? WTERMSIG(fStatus) : 0;
    }

    // Whether the child still runs, and no signal sent to it before is
    // ending it: it is stopped and let go on, and a stop never overtakes a
    // signal that ends the process.
    bool StillRuns()
    {
        if (fReaped || ::kill(fPid, SIGSTOP) != 0)
            return false;
        int status = 0;
        if (::waitpid(fPid, &status, WUNTRACED) != fPid)
            return false;
        if (WIFSTOPPED(status)) {
            ::kill(fPid, SIGCONT);
            return true;
        }
        fStatus = status;
        fReaped = true;
        return false;
    }

private:
    // Whether the child ended (it is then reaped).
    bool Ended() { return Reap(WNOHANG); }

    bool Reap(int options)
    {
        if (fReaped || fPid <= 0)
            return true;
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(fPid, &status, options);
        } while (got < 0 && errno == EINTR);
        if (got != fPid)
            return false;
        fStatus = status;
        fReaped = true;
        return true;
    }

    int fPid = -1;
    int fStatus = 0;
    bool fReaped = false;
    std::string fFailure;
};

// A test body run in a child process.
struct ChildOutcome {
    std::string answer;         // the body's, or why the child could not run or end
    bool ended = false;         // the child ran the body and exited with 0
    std::int64_t peakBytes = 0;  // the child's peak resident memory
};

inline ChildOutcome RunInChildProcess(const std::function<std::string()>& body)
{
    ChildOutcome outcome;
    int channel[2];
    if (::pipe(channel) != 0) {
        outcome.answer = "pipe failed";
        return outcome;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        outcome.answer = "fork failed";
        return outcome;
    }
    if (child == 0) {
        ::close(channel[0]);
        const std::string answer = body();
        const ssize_t written = ::write(channel[1], answer.data(), answer.size());
        ::close(channel[1]);
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        outcome.answer.append(buffer, static_cast<size_t>(got));
    ::close(channel[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    outcome.peakBytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
    outcome.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!outcome.ended && outcome.answer.empty())
        outcome.answer = "the child did not end cleanly";
    return outcome;
}

}  // namespace vemo::test

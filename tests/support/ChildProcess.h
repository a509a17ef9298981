#pragma once
// Runs a test body in a child process (fork): what the body does to the
// process (its identity, its memory) stays there. The body answers a text,
// which the parent receives through a pipe, with the child's peak resident
// memory.

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace vemo::test {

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

#pragma once
// Runs a test body as an unprivileged user: the tests run as root, which no
// permission refuses. The body runs in a child process (fork) that gives up
// root for the user and group "nobody" (setgroups, setresgid, setresuid);
// it answers an empty text when all went well, else what went wrong, which
// the parent receives through a pipe.

#include <sys/types.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace vemo::test {

inline constexpr uid_t kUnprivilegedUser = 65534;   // nobody
inline constexpr gid_t kUnprivilegedGroup = 65534;  // nogroup

// The body's answer, or the reason it could not run.
inline std::string RunAsUnprivilegedUser(const std::function<std::string()>& body, uid_t user = kUnprivilegedUser,
                                         gid_t group = kUnprivilegedGroup)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return "fork failed";
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string answer;
        const gid_t groups[] = {group};
        if (::setgroups(1, groups) != 0 || ::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0)
            answer = "cannot become the unprivileged user";
        else
            answer = body();
        const ssize_t written = ::write(channel[1], answer.data(), answer.size());
        ::close(channel[1]);
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return answer.empty() ? "the child did not end cleanly" : answer;
    return answer;
}

}  // namespace vemo::test

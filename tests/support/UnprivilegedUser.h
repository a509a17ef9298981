#pragma once
// Runs a test body as an unprivileged user: the tests run as root, which no
// permission refuses. The body runs in a child process (fork) that gives up
// root for the user and group "nobody" (setgroups, setresgid, setresuid);
// it answers an empty text when all went well, else what went wrong, which
// the parent receives through a pipe.

#include <sys/types.h>
#include <grp.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/ChildProcess.h"

namespace vemo::test {

inline constexpr uid_t kUnprivilegedUser = 65534;   // nobody
inline constexpr gid_t kUnprivilegedGroup = 65534;  // nogroup

// The body's answer, or the reason it could not run.
inline std::string RunAsUnprivilegedUser(const std::function<std::string()>& body, uid_t user = kUnprivilegedUser,
                                         gid_t group = kUnprivilegedGroup)
{
    return RunInChildProcess([&]() -> std::string {
               const gid_t groups[] = {group};
               if (::setgroups(1, groups) != 0 || ::setresgid(group, group, group) != 0 ||
                   ::setresuid(user, user, user) != 0)
                   return "cannot become the unprivileged user";
               return body();
           })
        .answer;
}

}  // namespace vemo::test

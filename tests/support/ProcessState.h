#pragma once
// What the system says a process or one of its threads does now, for tests
// that wait on it: the state letter of its stat file in /proc.

#include <sys/types.h>

#include <string>

#include "tests/support/FileContent.h"

namespace vemo::test {

// The state letter of a stat file of /proc ('R' running, 'S' asleep in a
// wait, 'T' stopped, 'Z' ended but not waited for), or 0 when there is none.
inline char StateInStatFile(const std::string& path)
{
    // "pid (name) state ...", the name holding any character.
    const std::string content = ReadWholeFile(path);
    const size_t close = content.rfind(')');
    if (close == std::string::npos || close + 2 >= content.size())
        return 0;
    return content[close + 2];
}

inline char ProcessState(pid_t pid)
{
    return StateInStatFile("/proc/" + std::to_string(pid) + "/stat");
}

// The state of the thread tid of process pid.
inline char ThreadState(pid_t pid, pid_t tid)
{
    return StateInStatFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
}

}  // namespace vemo::test

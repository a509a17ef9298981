#include "platform/Processes.h"

#include <errno.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <sstream>

#include "platform/SystemFiles.h"

namespace vemo::platform {

namespace {

// The ID spelled by a /proc entry name, or 0 when the name is no ID.
int ParseProcessID(const std::string& name)
{
    int pid = 0;
    const auto result = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (result.ec != std::errc() || result.ptr != name.data() + name.size() || pid <= 0)
        return 0;
    return pid;
}

// A decimal number at the start of a text (never locale-dependent); 0 when
// there is none.
double ParseNumber(const std::string& text)
{
    double value = 0;
    const size_t start = text.find_first_not_of(" \t");
    if (start != std::string::npos)
        std::from_chars(text.data() + start, text.data() + text.size(), value);
    return value;
}

std::string ProcessFolder(int pid)
{
    return "/proc/" + std::to_string(pid);
}

}  // namespace

bool ListProcessIDs(std::vector<int>& pids)
{
    std::vector<std::string> names;
    if (!ListSystemFolder("/proc", names))
        return false;
    std::vector<int> found;
    for (const std::string& name : names) {
        if (const int pid = ParseProcessID(name))
            found.push_back(pid);
    }
    std::sort(found.begin(), found.end());
    pids.insert(pids.end(), found.begin(), found.end());
    return true;
}

bool CanReadProcessTable()
{
    std::vector<std::string> names;
    return ListSystemFolder("/proc", names);
}

bool ReadProcessName(int pid, std::string& name)
{
    if (pid <= 0)
        return false;
    std::string content;
    if (!ReadSystemFile(ProcessFolder(pid) + "/comm", content))
        return false;
    if (!content.empty() && content.back() == '\n')
        content.pop_back();
    name = std::move(content);
    return true;
}

bool ReadProcessExecutable(int pid, std::string& path)
{
    if (pid <= 0)
        return false;
    const std::string link = SystemFilePath(ProcessFolder(pid) + "/exe");
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            break;
        }
        // Possibly cut: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
    if (buffer.empty() || buffer.front() != '/')
        return false;
    path = std::move(buffer);
    return true;
}

bool SendKillSignal(int pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid, SIGKILL) == 0;
}

bool ReadProcessIdentity(int pid, ProcessIdentity& identity)
{
    if (pid <= 0)
        return false;
    std::string status, stat;
    if (!ReadSystemFile(ProcessFolder(pid) + "/status", status) || !ReadSystemFile(ProcessFolder(pid) + "/stat", stat))
        return false;
    // "Uid:" then the real, effective, saved and file-system IDs.
    const size_t uidLine = status.find("\nUid:");
    if (uidLine == std::string::npos)
        return false;
    std::istringstream uidFields(status.substr(uidLine + 5));
    unsigned long uid = 0;
    if (!(uidFields >> uid))
        return false;
    // The fields after the command name begin after the last ')'; the
    // start time is field 22.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int index = 3; index < 22 && fields >> field; ++index) {
    }
    unsigned long long startTime = 0;
    if (!(fields >> startTime))
        return false;
    identity.uid = static_cast<unsigned>(uid);
    identity.startTime = startTime;
    return true;
}

unsigned CurrentUserID()
{
    return static_cast<unsigned>(::getuid());
}

bool SignalSameProcess(int pid, const ProcessIdentity& expected, ProcessSignal signal)
{
    if (pid <= 0)
        return false;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return false;
    ProcessIdentity actual;
    bool sent = false;
    if (ReadProcessIdentity(pid, actual) && actual.uid == expected.uid && actual.startTime == expected.startTime) {
        const int number = signal == ProcessSignal::Kill ? SIGKILL : SIGTERM;
        sent = ::syscall(SYS_pidfd_send_signal, fd, number, nullptr, 0) == 0;
    }
    ::close(fd);
    return sent;
}

ChildWait WaitForChildExit(int pid, bool block)
{
    if (pid <= 0)
        return ChildWait::NotChild;
    for (;;) {
        siginfo_t info{};
        const int options = WEXITED | (block ? 0 : WNOHANG);
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, options) == 0)
            return info.si_pid == 0 ? ChildWait::Running : ChildWait::Reaped;
        if (errno == EINTR)
            continue;
        return errno == ECHILD ? ChildWait::NotChild : ChildWait::Failed;
    }
}

bool ReadOwnProcessTimes(ProcessTimes& times)
{
    std::string stat, uptime;
    if (!ReadSystemFile("/proc/self/stat", stat) || !ReadSystemFile("/proc/uptime", uptime))
        return false;
    // The command name in parentheses may hold spaces and parentheses: the
    // fields that follow begin after the last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> values;
    for (std::string field; fields >> field;)
        values.push_back(field);
    // After the name: state (field 3) ... utime (14), stime (15), starttime (22).
    constexpr size_t kUserTime = 14 - 3, kSystemTime = 15 - 3, kStartTime = 22 - 3;
    if (values.size() <= kStartTime)
        return false;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return false;
    const auto ticks = [&](size_t index) { return ParseNumber(values[index]); };
    times.processorSeconds = (ticks(kUserTime) + ticks(kSystemTime)) / static_cast<double>(ticksPerSecond);
    times.startSeconds = ticks(kStartTime) / static_cast<double>(ticksPerSecond);
    times.nowSeconds = ParseNumber(uptime);
    return true;
}

}  // namespace vemo::platform

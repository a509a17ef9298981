/*
 * Wraps the Linux calls for looking at, starting, signalling and waiting for processes, and for
 * the pipes that connect to them. Facts about a process come from its /proc folder, mostly parsed
 * as text. SpawnProcess checks a request, lets SpawnSetup turn it into file actions and
 * attributes, and hands both to posix_spawn; the child must later be collected through
 * WaitForChildExit or CheckChildProcess. Signalling goes either by plain ID or, when the ID may
 * have been reused, through a process descriptor checked against a recorded identity.
 */
#include "platform/Processes.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <sstream>

#include "platform/Bundle.h"
#include "platform/SystemFiles.h"

extern char** environ;

namespace vemo::platform {

namespace {

// The ID spelled by a /proc entry name, or 0 when the name is no ID.
int ParseProcessID(const std::string& name)
{
    int pid = 0;
    const auto result = std::from_chars(name.data(), name.data() + name.size(), pid);
    // The whole name must be a positive number: "self" and "12ab" give 0, as does a number too
    // large for an int.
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

int SignalNumber(ProcessSignal signal)
{
    switch (signal) {
    case ProcessSignal::Kill:
        return SIGKILL;
    case ProcessSignal::Quit:
        return SIGQUIT;
    case ProcessSignal::Terminate:
        break;
    }
    return SIGTERM;
}

bool HoldsNul(const std::string& text)
{
    // posix_spawn takes C strings, which end at the first NUL; the rest of the text would be
    // dropped without an error.
    return text.find('\0') != std::string::npos;
}

// The spawn's file actions and attributes, destroyed with the object.
class SpawnSetup {
public:
    SpawnSetup()
    {
        // The results are kept because a constructor cannot return them: Prepare reports them, and
        // the destructor frees only what was set up.
        fActionsError = ::posix_spawn_file_actions_init(&fActions);
        fAttributesError = ::posix_spawnattr_init(&fAttributes);
    }
    ~SpawnSetup()
    {
        if (fActionsError == 0)
            ::posix_spawn_file_actions_destroy(&fActions);
        if (fAttributesError == 0)
            ::posix_spawnattr_destroy(&fAttributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Returns 0 or an error number. The child carries out the file actions in the order they are
    // added here: streams first, then closing, then the folder change.
    int Prepare(const SpawnRequest& request)
    {
        if (fActionsError != 0)
            return fActionsError;
        if (fAttributesError != 0)
            return fAttributesError;
        // A negative stream is inherited, or becomes /dev/null for a detached child. Targets are
        // filled in the order 0, 1, 2, so a source below 3 is read after earlier replacements:
        // output 7 with error 1 puts 7 on both.
        const int streams[3] = {request.standardInput, request.standardOutput, request.standardError};
        for (int target = 0; target < 3; ++target) {
            int error = 0;
            if (streams[target] >= 0) {
                // dup2 onto the same number would keep close-on-exec set.
                if (streams[target] == target)
                    error = EINVAL;
                else
                    error = ::posix_spawn_file_actions_adddup2(&fActions, streams[target], target);
            } else if (request.detached) {
                error = ::posix_spawn_file_actions_addopen(&fActions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
            }
            if (error != 0)
                return error;
        }
        // Nothing of this process but the three streams reaches the child.
        if (const int error = ::posix_spawn_file_actions_addclosefrom_np(&fActions, 3))
            return error;
        if (!request.folder.empty()) {
            if (const int error = ::posix_spawn_file_actions_addchdir_np(&fActions, request.folder.c_str()))
                return error;
        }
        // A blocked signal mask and ignored signals survive exec. The child therefore gets an
        // empty mask, whatever the calling thread blocks, and SIGPIPE back at its default.
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        // A session leader already leads its own group, and setpgid on it would fail, so detached
        // wins over newProcessGroup.
        if (request.detached)
            flags |= POSIX_SPAWN_SETSID;
        else if (request.newProcessGroup)
            flags |= POSIX_SPAWN_SETPGROUP;
        sigset_t empty, defaults;
        ::sigemptyset(&empty);
        ::sigemptyset(&defaults);
        ::sigaddset(&defaults, SIGPIPE);
        int error = ::posix_spawnattr_setflags(&fAttributes, flags);
        if (error == 0)
            error = ::posix_spawnattr_setsigmask(&fAttributes, &empty);
        if (error == 0)
            error = ::posix_spawnattr_setsigdefault(&fAttributes, &defaults);
        // Group 0 means the child's own ID, so its pid also serves as the group for
        // SignalProcessGroup.
        if (error == 0 && (flags & POSIX_SPAWN_SETPGROUP) != 0)
            error = ::posix_spawnattr_setpgroup(&fAttributes, 0);
        return error;
    }

    posix_spawn_file_actions_t fActions;
    posix_spawnattr_t fAttributes;

private:
    int fActionsError = 0;
    int fAttributesError = 0;
};

// NULL-terminated array of C strings over texts that outlive it.
std::vector<char*> CStringArray(const std::vector<std::string>& texts)
{
    std::vector<char*> array;
    array.reserve(texts.size() + 1);
    for (const std::string& text : texts)
        array.push_back(const_cast<char*>(text.c_str()));
    array.push_back(nullptr);
    return array;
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
    // One newline ends the file. Just that one goes, since a process may have put a newline in its
    // own name.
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
        // readlink adds no terminator and cuts silently. A result that fills the buffer may be
        // cut, so 256 bytes read into 256 are read again into 512, while 255 are known to be
        // complete.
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
    // To kill, 0 means the caller's own group and negative numbers mean other groups or every
    // process, so they are refused.
    if (pid <= 0)
        return false;
    return ::kill(pid, SIGKILL) == 0;
}

// An ID alone may be reused after its process ends; together with the start time, in clock ticks
// since boot, it tells two holders apart. The output is written only when both files gave their
// value.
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
    // The newline in the pattern ties it to the start of a line, and its 5 characters are skipped.
    // The first number is the real user ID, the one CurrentUserID returns for this process.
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
    // Skips the 19 fields from 3 to 21, so that the next one read is 22.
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
    // The descriptor is opened before the identity is checked, and the signal goes through it.
    // Should the process end and its ID pass to another in between, the signal fails instead of
    // reaching the newcomer.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return false;
    ProcessIdentity actual;
    bool sent = false;
    if (ReadProcessIdentity(pid, actual) && actual.uid == expected.uid && actual.startTime == expected.startTime) {
        const int number = SignalNumber(signal);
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
        // With WNOHANG, waitid also returns 0 when the child is still running; si_pid, zeroed
        // here, then stays 0 and marks that case. Otherwise the child has been collected and its
        // exit status dropped, so a later CheckChildProcess has nothing left to report.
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
    // The first value is field 3, so field 22 sits at index 19 and at least 20 values are needed.
    if (values.size() <= kStartTime)
        return false;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return false;
    const auto ticks = [&](size_t index) { return ParseNumber(values[index]); };
    // At 100 ticks per second, 250 user and 50 system ticks make 3 seconds. Start and now both
    // count from boot, so their difference is the age of the process.
    times.processorSeconds = (ticks(kUserTime) + ticks(kSystemTime)) / static_cast<double>(ticksPerSecond);
    times.startSeconds = ticks(kStartTime) / static_cast<double>(ticksPerSecond);
    times.nowSeconds = ParseNumber(uptime);
    return true;
}

int MakePipe(PipeEnds& pipe)
{
    int fds[2];
    // Close-on-exec keeps the ends out of other children; the dup2 in SpawnSetup clears it on the
    // copy a child is meant to have.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    pipe.read = fds[0];
    pipe.write = fds[1];
    return 0;
}

int SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return errno;
    return 0;
}

void CloseDescriptor(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // With -1 left behind, a second call does nothing and the number cannot be closed again once
    // it names another file.
    fd = -1;
}

long ReadDescriptor(int fd, void* buffer, std::size_t size)
{
    if (fd < 0 || buffer == nullptr || size == 0)
        return kReadFailed;
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0)
            return static_cast<long>(count);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? kNothingYet : kReadFailed;
    }
}

// Writes until everything is out or a non-blocking descriptor is full, and returns the bytes
// taken: 60 of 100 when it fills up there, 0 when it was full at once. An error after some
// progress also returns the count; -1 means nothing was written.
long WriteDescriptor(int fd, const void* data, std::size_t size)
{
    if (fd < 0 || (data == nullptr && size > 0))
        return -1;
    // Hold SIGPIPE back on this thread; a SIGPIPE the write raises is taken
    // off the thread before the mask is given back, unless one was already
    // pending.
    sigset_t pipeSignal, saved, pending;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
    ::sigemptyset(&pending);
    ::sigpending(&pending);
    const bool alreadyPending = ::sigismember(&pending, SIGPIPE) == 1;
    const char* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    bool failed = false;
    while (written < size) {
        const ssize_t count = ::write(fd, bytes + written, size - written);
        if (count > 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (count < 0 && errno == EPIPE && !alreadyPending) {
            const struct timespec noWait = {0, 0};
            while (::sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        // A write that returns 0 ends up here too, so the loop cannot spin without progress.
        failed = true;
        break;
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (failed && written == 0)
        return -1;
    return static_cast<long>(written);
}

int PollDescriptors(std::vector<PollEntry>& entries, int timeoutMs)
{
    std::vector<struct pollfd> fds;
    fds.reserve(entries.size());
    for (PollEntry& entry : entries) {
        entry.readable = entry.writable = false;
        struct pollfd fd = {};
        fd.fd = entry.fd;  // negative descriptors are skipped by poll
        fd.events = static_cast<short>((entry.wantRead ? POLLIN : 0) | (entry.wantWrite ? POLLOUT : 0));
        fds.push_back(fd);
    }
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs < 0 ? -1 : timeoutMs);
    if (ready <= 0)
        return ready < 0 ? -1 : 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const short events = fds[i].revents;
        // A hang-up or error counts as ready, so that the caller's next read or write meets the
        // end or the error rather than waiting on. An entry that wants neither direction gets no
        // flag, though it still counts in the returned number.
        const bool trouble = (events & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        entries[i].readable = entries[i].wantRead && ((events & POLLIN) != 0 || trouble);
        entries[i].writable = entries[i].wantWrite && ((events & POLLOUT) != 0 || trouble);
    }
    return ready;
}

int OpenProcessHandle(int pid)
{
    if (pid <= 0)
        return -1;
    // The kernel opens a process descriptor close-on-exec already: no
    // fcntl afterwards (one system call less on every launch).
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd < 0)
        return -1;
    return static_cast<int>(fd);
}

bool ProcessHandleEnded(int handle)
{
    if (handle < 0)
        return false;
    struct pollfd fd = {};
    fd.fd = handle;
    fd.events = POLLIN;
    // A process descriptor becomes readable when its process ends, even before the parent collects
    // it. The zero timeout makes this a check that does not wait.
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int SpawnProcess(const SpawnRequest& request, int& pid)
{
    if (request.binary.empty() || request.arguments.empty())
        return EINVAL;
    if (HoldsNul(request.binary) || HoldsNul(request.folder))
        return EINVAL;
    for (const std::string& argument : request.arguments) {
        if (HoldsNul(argument))
            return EINVAL;
    }
    for (const std::string& variable : request.environment) {
        if (HoldsNul(variable))
            return EINVAL;
    }
    SpawnSetup setup;
    if (const int error = setup.Prepare(request))
        return error;
    std::vector<char*> argv = CStringArray(request.arguments);
    std::vector<char*> envp;
    if (request.ownEnvironment)
        envp = CStringArray(request.environment);
    pid_t child = 0;
    // The binary is run as given, without a search of PATH. On failure the error number is
    // returned directly, not through errno, and pid stays untouched.
    const int error = ::posix_spawn(&child, request.binary.c_str(), &setup.fActions, &setup.fAttributes, argv.data(),
                                    request.ownEnvironment ? envp.data() : environ);
    if (error != 0)
        return error;
    pid = static_cast<int>(child);
    return 0;
}

ChildStatus CheckChildProcess(int pid, bool block)
{
    ChildStatus status;
    if (pid <= 0) {
        status.state = ChildState::NotChild;
        return status;
    }
    for (;;) {
        int raw = 0;
        // Stops and continuations are reported as well, so even a blocking call can return while
        // the child still lives. Only Exited and Signalled collect it.
        const pid_t answer = ::waitpid(pid, &raw, (block ? 0 : WNOHANG) | WUNTRACED | WCONTINUED);
        if (answer == 0) {
            status.state = ChildState::Running;
            return status;
        }
        if (answer < 0) {
            if (errno == EINTR)
                continue;
            status.state = errno == ECHILD ? ChildState::NotChild : ChildState::Failed;
            return status;
        }
        if (WIFEXITED(raw)) {
            status.state = ChildState::Exited;
            status.value = WEXITSTATUS(raw);
        } else if (WIFSIGNALED(raw)) {
            status.state = ChildState::Signalled;
            status.value = WTERMSIG(raw);
        } else if (WIFSTOPPED(raw)) {
            status.state = ChildState::Stopped;
            status.value = WSTOPSIG(raw);
        } else {
            status.state = ChildState::Continued;
        }
        return status;
    }
}

int SignalProcess(int pid, ProcessSignal signal)
{
    if (pid <= 0)
        return EINVAL;
    return ::kill(pid, SignalNumber(signal)) == 0 ? 0 : errno;
}

int SignalProcessGroup(int group, ProcessSignal signal)
{
    if (group <= 0)
        return EINVAL;
    return ::killpg(group, SignalNumber(signal)) == 0 ? 0 : errno;
}

bool ProcessGroupExists(int group)
{
    if (group <= 0)
        return false;
    // EPERM: the group is there but belongs to someone else.
    return ::killpg(group, 0) == 0 || errno == EPERM;
}

// Affects the calling thread, and threads it starts later inherit the mask; spawned children do
// not, since SpawnSetup empties theirs.
void BlockChildSignal(bool block)
{
    sigset_t childSignal;
    ::sigemptyset(&childSignal);
    ::sigaddset(&childSignal, SIGCHLD);
    ::pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &childSignal, nullptr);
}

std::string OpenProgramPath()
{
    // secure_getenv ignores the variable in a program that runs with raised privileges. A relative
    // setting is passed over too, in favour of "open" beside the executable; whether the file
    // exists is not checked.
    if (const char* setting = ::secure_getenv("VEMO_OPEN_PROGRAM"); setting != nullptr && setting[0] == '/')
        return setting;
    const std::string& folder = ExecutableFolder();
    if (folder.empty())
        return std::string();
    return folder + "/open";
}

}  // namespace vemo::platform

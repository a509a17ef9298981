/*
 * Starts a child process in its own group with pipes to its standard streams, exchanges data with
 * it, waits for it and ends it. The settings are gathered first; Start uses them and keeps the
 * parent's pipe ends, on which the read, write and wait calls then work. The launched child's end
 * is recorded in one place, which clears the running flag and the PID and tells the time-out
 * thread to leave the group alone. A child still alive when Shutdown lets go of it moves to a
 * process-wide set that later starts reap.
 */
#include "toolbox/tasks/mac/XPosixProcessLauncher.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "platform/FileQueries.h"
#include "platform/SystemErrorText.h"
#include "platform/SystemLog.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"

namespace vemo {

// What the time-out timer shares with the launcher. Every look at the child
// that may reap it holds the lock, so the timer signals the child's group
// only while the child is not reaped, when the group's ID cannot belong to
// anyone else.
struct XPosixProcessLauncher::TimeoutWatch {
    // Held across the whole look that may reap, and by the timer from its test to its kill, so
    // neither can slip in between the other's check and action.
    std::mutex lock;
    std::condition_variable wake;
    // The timer's wait tests this flag, so a spurious wake-up does not end the wait.
    bool cancelled = false;
    bool reaped = false;
    // Set by the timer thread just before it kills the group; Shutdown reads it to raise the
    // time-out error.
    bool timedOut = false;
};

namespace {

constexpr int32 kWaitForever = 2147483647;
constexpr uint32 kReadBlock = 4096;

// Children that a shutdown left running, reaped later.
std::mutex& WatchedLock()
{
    static std::mutex lock;
    return lock;
}
std::set<int>& WatchedChildren()
{
    static std::set<int> children;
    return children;
}

// The byte length of the UTF-8 sequence that starts at `pos`, never past
// the end.
size_t CharacterLength(const std::string& text, size_t pos)
{
    // Where char is signed, bytes from 0x80 up would be negative and fail every comparison below.
    // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up cannot start a sequence; they count
    // as one byte, so a scan still moves on.
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    size_t length = 1;
    if (lead >= 0xF0 && lead < 0xF8)
        length = 4;
    else if (lead >= 0xE0)
        length = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0)
        length = 2;
    // A cut-off sequence is shortened: 0xE2 as the last byte promises 3 bytes but gives 1.
    return std::min(length, text.size() - pos);
}

VString FromUTF8(const std::string& text)
{
    VString result;
    result.FromBlock(text.data(), text.size(), VTC_UTF_8);
    return result;
}

// Splits a command line (see CreateArgumentsFromFullCommandLine), one whole
// character at a time so that letters of several bytes stay whole.
std::vector<std::string> SplitCommandLine(const std::string& text)
{
    std::vector<std::string> arguments;
    const size_t n = text.size();
    size_t i = 0;
    // Takes one whole character without looking at its meaning; the callers check i < n and deal
    // with quotes and backslashes first.
    const auto take = [&](std::string& argument) {
        const size_t length = CharacterLength(text, i);
        argument.append(text, i, length);
        i += length;
    };
    while (i < n) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        // A quote mark has this meaning only at the start of an argument; further in, it is
        // ordinary text. An empty pair of quotes gives an empty argument.
        if (c == '"' || c == '\'') {
            const char quote = c;
            ++i;
            // This comes before the backslash test, so a leading backslash stays: "\a" gives \a,
            // while "a\b" gives ab.
            if (i < n && text[i] != quote)
                take(argument);  // the first character is taken as it is
            while (i < n && text[i] != quote) {
                if (text[i] == '\\') {
                    ++i;
                    if (i >= n)
                        break;
                }
                take(argument);
            }
            if (i < n) {
                ++i;  // the closing quote
                if (i < n)
                    i += CharacterLength(text, i);  // what follows it is skipped
            }
        } else {
            take(argument);  // the first character is taken as it is
            while (i < n && text[i] != ' ') {
                if (text[i] == '\\') {
                    ++i;
                    if (i >= n)
                        break;
                }
                take(argument);
            }
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

platform::ChildStatus Look(int32 pid)
{
    // This may reap the child, after which its PID can be given to another process. For the
    // launcher's own child the caller must therefore hold the watch lock.
    return platform::CheckChildProcess(pid, false);
}

bool HasEnded(const platform::ChildStatus& status)
{
    return status.state == platform::ChildState::Exited || status.state == platform::ChildState::Signalled;
}

bool IsGone(const platform::ChildStatus& status)
{
    // In both states no exit status can be had any more, so callers stop tracking the child
    // instead of looking again.
    return status.state == platform::ChildState::NotChild || status.state == platform::ChildState::Failed;
}

}  // namespace

// The watch exists before any start because Shutdown locks it even when no child was ever started.
XPosixProcessLauncher::XPosixProcessLauncher() : fWatch(std::make_shared<TimeoutWatch>()) {}

XPosixProcessLauncher::~XPosixProcessLauncher()
{
    if (fRunning) {
        if (fPid <= 0 || _CheckChild() == Check::Running) {
            // Nobody reads or writes any more: a child blocked on a full pipe
            // must not keep the wait below from ending.
            _CloseChannels();
            platform::CloseDescriptor(fOutput.read);
            platform::CloseDescriptor(fError.read);
            CloseStandardInput();
            // With a positive wait time this blocks until the child has ended; otherwise a child
            // that is still alive goes to the watched set.
            Shutdown(false, false);
        }
    }
    // The timer tests the process handle, so it must be joined before that handle is closed. A
    // std::thread destroyed while still joinable would end the program.
    _StopTimer();
    _CloseChannels();
    _ClosePipes();
    platform::CloseDescriptor(fProcessHandle);
}

void XPosixProcessLauncher::SetBinaryPath(const VString& path)
{
    if (path.IsEmpty()) {
        fBinaryPath.clear();
        return;
    }
    fBinaryPath = to_string(path);
    // Argument 0 follows the binary path. Set the path before adding arguments: a later call
    // overwrites whatever argument stands first.
    if (fArguments.empty())
        fArguments.push_back(path);
    else
        fArguments.front() = path;
}

void XPosixProcessLauncher::CreateArgumentsFromFullCommandLine(const VString& commandLine)
{
    ClearArguments();
    // An empty line clears the arguments but keeps the binary path; Start then answers ENOENT
    // until an argument is added.
    if (commandLine.IsEmpty())
        return;
    for (const std::string& argument : SplitCommandLine(to_string(commandLine)))
        fArguments.push_back(FromUTF8(argument));
    // A copy is passed because SetBinaryPath assigns to this same first element.
    if (!fArguments.empty())
        SetBinaryPath(VString(fArguments.front()));
}

void XPosixProcessLauncher::AddArgument(const VString& argument, bool quote)
{
    if (argument.IsEmpty())
        return;
    if (!quote) {
        fArguments.push_back(argument);
        return;
    }
    // The marks become part of the argument, as no shell strips them: a b reaches the child as
    // five characters, quotes included.
    VString quoted("\"");
    quoted += argument;
    quoted += VString("\"");
    fArguments.push_back(quoted);
}

void XPosixProcessLauncher::ClearArguments()
{
    fArguments.clear();
}

void XPosixProcessLauncher::SetDefaultDirectory(const VFilePath& folder)
{
    VString posix;
    if (!folder.IsEmpty())
        folder.GetPosixPath(posix);
    // A folder that yields no POSIX path counts as no folder at all.
    fHasDefaultFolder = !posix.IsEmpty();
    fDefaultFolder = fHasDefaultFolder ? to_string(posix) : std::string();
}

void XPosixProcessLauncher::SetEnvironmentVariable(const VString& name, const VString& value)
{
    if (!name.IsEmpty())
        fEnvironment[name] = value;
}

void XPosixProcessLauncher::SetEnvironmentVariables(const VProcessEnvironment& variables)
{
    // Replaces the whole set, including variables stored one by one before.
    fEnvironment = variables;
}

bool XPosixProcessLauncher::_DoesBinaryExist(const char* path)
{
    platform::FileMode mode;
    return path != nullptr && platform::ReadFileMode(path, mode) && mode.regularFile;
}

// Only a bare name is looked up, and the path found replaces fBinaryPath, so the next start does
// not search again; argument 0 keeps the name as it was given. True does not prove that the file
// exists: a path such as ./tool passes unchecked, and the spawn reports a missing file.
bool XPosixProcessLauncher::_FindBinary()
{
    if (fBinaryPath.empty() || fBinaryPath.front() == '/')
        return true;
    // A path with a folder in it is taken as written.
    if (fBinaryPath.find('/') != std::string::npos)
        return true;
    // A bare name is never looked for in the current folder. "open" is the
    // project's own program, whose place the platform answers; other names
    // go through the absolute folders of PATH.
    if (fBinaryPath == "open") {
        const std::string program = platform::OpenProgramPath();
        if (!program.empty() && _DoesBinaryExist(program.c_str())) {
            fBinaryPath = program;
            return true;
        }
        return false;
    }
    VFilePath found;
    if (!VSystem::SearchExecutablePath(FromUTF8(fBinaryPath), found))
        return false;
    VString posix;
    found.GetPosixPath(posix);
    fBinaryPath = to_string(posix);
    return true;
}

int32 XPosixProcessLauncher::Start()
{
    return Start(fEnvironment);
}

// The given variables are used in place of the stored ones. What an earlier child left is released
// first, then the pipes are made and the spawn is tried. Each failure after that point closes the
// pipes again, so another start can follow.
int32 XPosixProcessLauncher::Start(const VProcessEnvironment& environment)
{
    if (fRunning)
        return -1;
    if (fBinaryPath.empty() || fArguments.empty())
        return ENOENT;
    // A bare name that is nowhere on the search path is not started from
    // the current folder either.
    if (!_FindBinary())
        return ENOENT;

    // The old timer is stopped while fWatch is still the one it waits on. With the watch replaced
    // first, the cancel would go to the new one and the join would last until the old limit ran
    // out.
    _StopTimer();
    _CloseChannels();
    _ClosePipes();
    platform::CloseDescriptor(fProcessHandle);
    // The flags must not carry over: an old timedOut would make Shutdown report a time-out for a
    // child that finished in time.
    fWatch = std::make_shared<TimeoutWatch>();

    if (fRedirectInput && platform::MakePipe(fInput) != 0) {
        _ClosePipes();
        return -1;
    }
    if (fRedirectOutput) {
        // The parent's read ends do not block, because the readers loop until a pipe is empty; a
        // blocking read there would stall the other stream.
        if (platform::MakePipe(fOutput) != 0 || platform::MakePipe(fError) != 0 ||
            platform::SetNonBlocking(fOutput.read) != 0 || platform::SetNonBlocking(fError.read) != 0) {
            _ClosePipes();
            return -1;
        }
    }

    platform::SpawnRequest request;
    request.binary = fBinaryPath;
    for (const VString& argument : fArguments)
        request.arguments.push_back(to_string(argument));
    request.folder = fHasDefaultFolder ? fDefaultFolder : std::string();
    request.standardInput = fInput.read;
    request.standardOutput = fOutput.write;
    request.standardError = fError.write;
    // The child leads a group whose ID equals its PID, so signals to the group reach its
    // descendants there but not this process.
    request.newProcessGroup = true;
    {
        // Children that earlier shutdowns left running are reaped here if they have ended since;
        // _CleanWatchSet expects its caller to hold this lock.
        std::lock_guard<std::mutex> guard(WatchedLock());
        _CleanWatchSet();
    }
    for (const auto& [name, value] : environment) {
        if (!name.IsEmpty())
            request.environment.push_back(to_string(name) + "=" + to_string(value));
    }
    // Decided after nameless entries are dropped, so a map that holds only an empty name counts as
    // no environment.
    request.ownEnvironment = !request.environment.empty();

    fRunning = true;
    int pid = 0;
    const int error = platform::SpawnProcess(request, pid);
    if (error != 0) {
        fRunning = false;
        _ClosePipes();
        // The spawn's preparation failing is the pipes' set-up failing.
        if (error != ENOENT && error != EACCES && error != ENOEXEC)
            platform::WriteSystemLogError("init_pipes error");
        return error;
    }
    fPid = pid;
    // Stored negative, and negated again for the group calls: PID 1234 is kept as -1234 and
    // signalled as group 1234. It stays set after the child is reaped, so Shutdown can still reach
    // what is left of the group.
    fProcessGroup = -pid;
    fExitStatus = 0;
    // The handle may be negative; the wait for the child's end then falls back to looking at it at
    // intervals.
    fProcessHandle = platform::OpenProcessHandle(pid);
    // While the parent held its copies of the write ends, the output pipes could never reach their
    // end and the reading loops would not finish.
    _ClosePipesOfChild();

    // The largest int32 means a wait without limit, so it gets no timer. With 0 or less Shutdown
    // does not wait at all, and there is no limit to enforce.
    if (fWaitTime >= 1 && fWaitTime < kWaitForever)
        _StartTimer(fWaitTime);
    return 0;
}

void XPosixProcessLauncher::_StartTimer(int32 milliseconds)
{
    // The thread gets copies and its own share of the watch, not the launcher, so it never reads
    // launcher fields that another thread may be changing.
    std::shared_ptr<TimeoutWatch> watch = fWatch;
    const int handle = fProcessHandle;
    const int group = -fProcessGroup;
    fTimer = std::thread([watch, handle, group, milliseconds]() {
        std::unique_lock<std::mutex> guard(watch->lock);
        // The lock is released during the wait and held again afterwards. True means cancelled;
        // false means that the limit has passed.
        if (watch->wake.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return watch->cancelled; }))
            return;
        // A child that has ended but is not yet reaped also counts as finished in time, so no
        // time-out is reported for it.
        if (watch->reaped || platform::ProcessHandleEnded(handle))
            return;
        watch->timedOut = true;
        platform::SignalProcessGroup(group, platform::ProcessSignal::Kill);
    });
}

void XPosixProcessLauncher::_StopTimer()
{
    if (!fTimer.joinable())
        return;
    {
        // Setting the flag under the lock keeps the wake-up from falling between the timer's test
        // and its wait. The lock is released before the join, since the timer needs it to leave
        // that wait.
        std::lock_guard<std::mutex> guard(fWatch->lock);
        fWatch->cancelled = true;
    }
    fWatch->wake.notify_all();
    fTimer.join();
}

void XPosixProcessLauncher::_ClosePipes()
{
    for (platform::PipeEnds* pipe : {&fInput, &fOutput, &fError}) {
        platform::CloseDescriptor(pipe->read);
        platform::CloseDescriptor(pipe->write);
    }
}

void XPosixProcessLauncher::_ClosePipesOfChild()
{
    platform::CloseDescriptor(fInput.read);
    platform::CloseDescriptor(fOutput.write);
    platform::CloseDescriptor(fError.write);
}

void XPosixProcessLauncher::_CloseChannels()
{
    platform::CloseDescriptor(fOutputChannel);
    platform::CloseDescriptor(fErrorChannel);
    // Clearing the handlers also releases whatever they captured.
    fOnOutput = nullptr;
    fOnError = nullptr;
}

// The caller holds the watch lock. A child ended by a signal gets -127, which no exit code from 0
// to 255 can equal. An end whose status could not be read is recorded as 0, so 0 alone does not
// prove a normal exit.
void XPosixProcessLauncher::_Record(const platform::ChildStatus& status)
{
    if (status.state == platform::ChildState::Exited)
        fExitStatus = status.value;
    else if (status.state == platform::ChildState::Signalled)
        fExitStatus = -127;
    else
        fExitStatus = 0;
    fWatch->reaped = true;
    fPid = 0;
    fRunning = false;
}

XPosixProcessLauncher::Check XPosixProcessLauncher::_CheckChild()
{
    if (fPid <= 0)
        return Check::Unknown;
    std::lock_guard<std::mutex> guard(fWatch->lock);
    const platform::ChildStatus status = Look(fPid);
    // A stopped or continued child is alive: it has not ended.
    if (HasEnded(status)) {
        _Record(status);
        return Check::Ended;
    }
    // The child may have been reaped elsewhere. Recording this clears the running flag, so loops
    // that wait for the end stop instead of looking for ever.
    if (IsGone(status)) {
        _Record(platform::ChildStatus{platform::ChildState::NotChild, 0});
        return Check::Unknown;
    }
    return Check::Running;
}

bool XPosixProcessLauncher::IsRunning()
{
    if (!fRunning)
        return false;
    if (fPid <= 0)
        return true;
    // This is more than a query: it can reap the child and set the exit status.
    return _CheckChild() == Check::Running;
}

int32 XPosixProcessLauncher::WriteToChild(const void* data, uint32 length, bool closeAfterwards)
{
    if (data == nullptr || !fRunning || fInput.write < 0)
        return -1;
    VTaskMgr::Yield();
    long written = 0;
    // There is a single write, so the count may be below length; compare the two, above all when
    // the input is closed straight afterwards.
    if (length > 0)
        written = platform::WriteDescriptor(fInput.write, data, length);
    if (closeAfterwards)
        CloseStandardInput();
    return static_cast<int32>(written);
}

void XPosixProcessLauncher::CloseStandardInput()
{
    platform::CloseDescriptor(fInput.write);
}

int32 XPosixProcessLauncher::WaitForData()
{
    if (fOutput.read < 0 && fError.read < 0 && fProcessHandle < 0)
        return 0;
    std::vector<platform::PollEntry> entries(3);
    entries[0].fd = fOutput.read;
    entries[0].wantRead = true;
    entries[1].fd = fError.read;
    entries[1].wantRead = true;
    // The end of the child also ends the wait, so that a child without
    // output pipes does not make this wait for ever.
    entries[2].fd = fRunning ? fProcessHandle : -1;
    entries[2].wantRead = true;
    // The process handle wakes the wait when the child ends, so SIGCHLD
    // need not interrupt it.
    const int ready = platform::PollDescriptors(entries, -1);
    // A wait that was interrupted or failed gives 0 while the child lives, so the caller can
    // simply wait again.
    if (ready < 0)
        return IsRunning() ? 0 : 4;
    // Both streams readable gives 3. The end is reported only when neither has data, so a caller
    // gets to read the remaining output first.
    int32 bits = (entries[0].readable ? 1 : 0) | (entries[1].readable ? 2 : 0);
    if (bits == 0 && entries[2].readable)
        bits = 4;
    return bits;
}

int32 XPosixProcessLauncher::_Read(int fd, char* buffer, uint32 size)
{
    if (fd < 0 || buffer == nullptr || size == 0)
        return -1;
    const long count = platform::ReadDescriptor(fd, buffer, size);
    VTaskMgr::Yield();
    if (count > 0)
        return static_cast<int32>(count);
    // Here 0 means that the pipe is open but empty, unlike read(), where 0 is the end of the data.
    return count == platform::kNothingYet ? 0 : -1;
}

int32 XPosixProcessLauncher::ReadFromChild(char* buffer, uint32 size)
{
    return _Read(fOutput.read, buffer, size);
}

int32 XPosixProcessLauncher::ReadErrorFromChild(char* buffer, uint32 size)
{
    return _Read(fError.read, buffer, size);
}

void XPosixProcessLauncher::ExchangeWithChild(const void* input, size_t length, VMemoryBuffer<>* output,
                                              VMemoryBuffer<>* error)
{
    const char* bytes = static_cast<const char*>(input);
    size_t offset = 0;
    const bool feeding = bytes != nullptr && length > 0 && fRunning && fInput.write >= 0;
    // A blocking write to a full pipe could wait for a child that is itself waiting for its output
    // to be read. Without anything to feed, the input is closed so that the child sees its end.
    if (feeding)
        platform::SetNonBlocking(fInput.write);
    else
        CloseStandardInput();
    bool outputOpen = fOutput.read >= 0, errorOpen = fError.read >= 0;
    char block[kReadBlock];
    // Reads what a pipe holds now; false at its end.
    const auto drain = [&](int fd, VMemoryBuffer<>* into) {
        for (;;) {
            const long count = platform::ReadDescriptor(fd, block, sizeof block);
            // True keeps the stream in the poll; a failed read is treated like the end and takes
            // it out.
            if (count == platform::kNothingYet)
                return true;
            if (count <= 0)
                return false;
            if (into != nullptr)
                into->AddData(block, static_cast<size_t>(count));  // a block that finds no memory is dropped
        }
    };
    std::vector<platform::PollEntry> entries(3);
    for (;;) {
        // The loop ends with the streams, not with the child. A descendant that inherited a write
        // end keeps it going, and a child that closed its outputs may still be running afterwards.
        const bool writing = fInput.write >= 0;
        if (!writing && !outputOpen && !errorOpen)
            break;
        entries[0].fd = writing ? fInput.write : -1;
        entries[0].wantWrite = true;
        entries[1].fd = outputOpen ? fOutput.read : -1;
        entries[1].wantRead = true;
        entries[2].fd = errorOpen ? fError.read : -1;
        entries[2].wantRead = true;
        if (platform::PollDescriptors(entries, -1) < 0)
            continue;  // interrupted
        if (entries[0].writable) {
            // A write may take only part: if 4096 of 10000 bytes fit, offset becomes 4096 and a
            // later round offers the remaining 5904. A failed write gives up the rest of the
            // input, but the output is still collected.
            const long written = platform::WriteDescriptor(fInput.write, bytes + offset, length - offset);
            if (written < 0)
                offset = length;  // the child no longer reads
            else
                offset += static_cast<size_t>(written);
            if (offset >= length)
                CloseStandardInput();
        }
        if (entries[1].readable)
            outputOpen = drain(fOutput.read, output);
        if (entries[2].readable)
            errorOpen = drain(fError.read, error);
        VTaskMgr::Yield();
    }
}

void XPosixProcessLauncher::ReadStd(VMemoryBuffer<>* output, VMemoryBuffer<>* error)
{
    // Both pipes are served together: a child that fills the one nobody
    // reads would otherwise wait for ever. The input is left as it is.
    const int input = fInput.write;
    // Hiding the descriptor keeps ExchangeWithChild from closing it. A child that reads until the
    // end of its input needs CloseStandardInput first, or this call can wait without end.
    fInput.write = -1;
    ExchangeWithChild(nullptr, 0, output, error);
    fInput.write = input;
}

int32 XPosixProcessLauncher::ReadFromChildAndShutdown(VProcessDataHandler onOutput, VProcessDataHandler onError)
{
    const auto open = [](platform::PipeEnds& pipe, int& channel, VProcessDataHandler& slot,
                         VProcessDataHandler& handler) {
        if (pipe.read < 0) {
            platform::WriteSystemLogError("Channel creation failed");
            return;
        }
        // Ownership moves to the channel; the -1 keeps _ClosePipes from closing the same
        // descriptor again.
        channel = pipe.read;
        pipe.read = -1;
        slot = std::move(handler);
    };
    open(fOutput, fOutputChannel, fOnOutput, onOutput);
    open(fError, fErrorChannel, fOnError, onError);
    // The handlers run on this thread, inside Shutdown, and only with a positive wait time, since
    // the channels are served in that wait alone.
    return Shutdown(false, false);
}

// Returns once the child has ended and both channels are closed. It has no limit of its own: when
// time runs out, the timer kills the group, which ends the child and so lets this loop finish.
void XPosixProcessLauncher::_WaitForEndAndChannels()
{
    char block[kReadBlock];
    std::vector<platform::PollEntry> entries(3);
    for (;;) {
        const bool childRunning =
            fRunning && fPid > 0 && fProcessHandle >= 0 && !platform::ProcessHandleEnded(fProcessHandle);
        if (!childRunning && fOutputChannel < 0 && fErrorChannel < 0)
            break;
        // An ended child's handle stays readable, so it leaves the poll; otherwise the loop would
        // spin while a channel is still open.
        entries[0].fd = childRunning ? fProcessHandle : -1;
        entries[0].wantRead = true;
        entries[1].fd = fOutputChannel;
        entries[1].wantRead = true;
        entries[2].fd = fErrorChannel;
        entries[2].wantRead = true;
        if (platform::PollDescriptors(entries, -1) < 0)
            continue;
        const auto serve = [&](int& channel, VProcessDataHandler& handler) {
            for (;;) {
                const long count = platform::ReadDescriptor(channel, block, sizeof block);
                if (count == platform::kNothingYet)
                    return;
                if (count <= 0) {
                    if (count == platform::kReadFailed)
                        platform::WriteSystemLogError("READ ERROR : " + platform::PosixErrorText(errno));
                    // Closing leaves the channel negative, which takes it out of the poll and lets
                    // the outer loop end.
                    platform::CloseDescriptor(channel);
                    return;
                }
                if (handler)
                    handler(block, static_cast<size_t>(count));
            }
        };
        if (entries[1].readable)
            serve(fOutputChannel, fOnOutput);
        if (entries[2].readable)
            serve(fErrorChannel, fOnError);
    }
    // Without a process handle the child is looked at now and then.
    while (fRunning && fPid > 0 && fProcessHandle < 0 && _CheckChild() == Check::Running)
        VTask::Sleep(10);
}

// Works in stages: wait if the wait time is positive, then force or hand over a child that still
// runs, then end what is left of its group. A positive wait time lasts until the child's end, so
// kill matters when that time is 0 or less.
int32 XPosixProcessLauncher::Shutdown(bool kill, bool killProcessTree)
{
    const int32 startedGroup = fProcessGroup;
    if (fWaitTime > 0) {
        _WaitForEndAndChannels();
        _CloseChannels();
    }
    bool timedOut;
    {
        std::lock_guard<std::mutex> guard(fWatch->lock);
        timedOut = fWatch->timedOut;
    }
    if (timedOut)
        _ThrowError(MakeVError(kSIGNATURE_VEMO, 8));

    if (fRunning && _CheckChild() == Check::Running) {
        // With the pipes closed, a child blocked on them can move on: its reads find the end of
        // the input and its writes fail.
        _CloseChannels();
        platform::CloseDescriptor(fOutput.read);
        platform::CloseDescriptor(fError.read);
        CloseStandardInput();
        if (kill) {
            // Each step runs only if the one before did not end the child. At 5000 ms each, a
            // child that outlasts all three signals holds this call for about 15 seconds.
            if (!_TerminateIndependantChildProcess(platform::ProcessSignal::Terminate, 5000, false) &&
                !_TerminateIndependantChildProcess(platform::ProcessSignal::Quit, 5000, false))
                _TerminateIndependantChildProcess(platform::ProcessSignal::Kill, 5000, false);
        }
        // Still not ended: the child is reaped at a later start.
        if (fRunning && fPid > 0 && _CheckChild() == Check::Running)
            _Watch(fPid);
        // This object lets go of the child here; from now on only the watched set can reap it.
        fPid = 0;
        fRunning = false;
    }
    _StopTimer();

    // The child's group outlives it: whatever the child left in it goes too,
    // unless the group has already ended (its ID may then be anyone's).
    if (killProcessTree && fKillProcessGroup && startedGroup != 0 && platform::ProcessGroupExists(-startedGroup))
        platform::SignalProcessGroup(-startedGroup, platform::ProcessSignal::Kill);
    return 0;
}

void XPosixProcessLauncher::_Watch(int32 pid)
{
    std::lock_guard<std::mutex> guard(WatchedLock());
    WatchedChildren().insert(pid);
}

bool XPosixProcessLauncher::_TerminateIndependantChildProcess(platform::ProcessSignal signal, int32 limitMilliseconds,
                                                              bool wholeGroup)
{
    const int error =
        wholeGroup ? platform::SignalProcessGroup(-fProcessGroup, signal) : platform::SignalProcess(fPid, signal);
    // ESRCH means that there is nothing left to signal, which counts as ended; another error
    // counts as failure.
    if (error != 0)
        return error == ESRCH;
    if (!fRunning)
        return true;
    // A limit of 0 becomes 30 ms, the length of one sleep: a look at once, a sleep, a second look,
    // and then the time is up.
    const int32 limit = limitMilliseconds <= 0 ? 30 : limitMilliseconds;
    const auto start = std::chrono::steady_clock::now();
    while (fRunning) {
        // An unknown state also counts as ended, because there is no child left to wait for.
        if (_CheckChild() != Check::Running)
            return true;
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(limit))
            break;
        VTask::Sleep(30);
        VTaskMgr::Yield();
    }
    return !fRunning || _CheckChild() != Check::Running;
}

bool XPosixProcessLauncher::KillProcess(int32 pid)
{
    // For kill(), 0 and negative numbers can address whole groups rather than one process. True
    // from this method means that the signal was sent, not that the process has ended.
    if (pid <= 0)
        return false;
    return platform::SignalProcess(pid, platform::ProcessSignal::Terminate) == 0;
}

void XPosixProcessLauncher::_blocksigchild(bool block)
{
    platform::BlockChildSignal(block);
}

void XPosixProcessLauncher::_SignalHandler(int)
{
    // If the lock is taken, the clean-up is skipped and left to the next Start, which does the
    // same work.
    std::unique_lock<std::mutex> guard(WatchedLock(), std::try_to_lock);
    if (guard.owns_lock())
        _CleanWatchSet();
}

void XPosixProcessLauncher::_CleanWatchSet()
{
    std::set<int>& children = WatchedChildren();
    for (auto it = children.begin(); it != children.end();) {
        const platform::ChildStatus status = Look(*it);
        // IDs that are no longer children are dropped too, or they would stay in the set for good.
        // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
        if (HasEnded(status) || IsGone(status))
            it = children.erase(it);
        else
            ++it;
    }
}

}  // namespace vemo

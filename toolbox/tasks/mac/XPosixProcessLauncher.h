#pragma once
// The POSIX half of the process launcher: a child started with posix_spawn,
// pipes to its standard streams, its end awaited through a process handle.

#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Processes.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VString.h"

namespace vemo {

class VFilePath;

using VProcessEnvironment = std::map<VString, VString, VStringLessCompareStrict>;
// Receives a block of a child's output on the thread that reads it.
using VProcessDataHandler = std::function<void(const void* data, size_t length)>;

class XPosixProcessLauncher : public VObject {
public:
    XPosixProcessLauncher();
    ~XPosixProcessLauncher() override;
    XPosixProcessLauncher(const XPosixProcessLauncher&) = delete;
    XPosixProcessLauncher& operator=(const XPosixProcessLauncher&) = delete;

    void SetBinaryPath(const VString& path);
    // Splits a command line into arguments; the first becomes the binary.
    void CreateArgumentsFromFullCommandLine(const VString& commandLine);
    void AddArgument(const VString& argument, bool quote = false);
    void ClearArguments();
    void SetDefaultDirectory(const VFilePath& folder);
    void SetEnvironmentVariable(const VString& name, const VString& value);
    void SetEnvironmentVariables(const VProcessEnvironment& variables);
    void SetWaitClosingChildProcess(int32 milliseconds) { fWaitTime = milliseconds; }
    void SetRedirectStandardInput(bool redirect) { fRedirectInput = redirect; }
    void SetRedirectStandardOutput(bool redirect) { fRedirectOutput = redirect; }
    void SetQuoteArgumentsIfNeeded(bool quote) { fQuoteArgumentsIfNeeded = quote; }
    void EnableProcessTreeKill() { fKillProcessGroup = true; }

    // 0 when started, else -1 or the system's error number.
    int32 Start();
    int32 Start(const VProcessEnvironment& environment);

    int32 WriteToChild(const void* data, uint32 length, bool closeAfterwards);
    void CloseStandardInput();
    // Bit 0: output readable, bit 1: error readable; 4: the child has ended.
    int32 WaitForData();
    // The count read, 0 when nothing is there yet, -1 at the end or on error.
    int32 ReadFromChild(char* buffer, uint32 size);
    int32 ReadErrorFromChild(char* buffer, uint32 size);
    int32 ReadFromChildAndShutdown(VProcessDataHandler onOutput, VProcessDataHandler onError);
    void ReadStd(VMemoryBuffer<>* output, VMemoryBuffer<>* error);
    // Feeds the input to the child and collects its output and error output
    // at the same time, so that neither side waits on a full pipe. A stream
    // without a buffer is drained and dropped. Closes the child's input.
    void ExchangeWithChild(const void* input, size_t length, VMemoryBuffer<>* output, VMemoryBuffer<>* error);

    bool IsRunning();
    int32 GetPid() const { return fPid; }
    int32 GetExitStatus() const { return fExitStatus; }
    int32 Shutdown(bool kill, bool killProcessTree);

    // SIGTERM to one process; false for an ID of 0 or less.
    static bool KillProcess(int32 pid);

    const std::vector<VString>& GetArguments() const { return fArguments; }
    // The binary as it will be (or was) started, UTF-8.
    const std::string& GetBinaryPath() const { return fBinaryPath; }

    bool _TerminateIndependantChildProcess(platform::ProcessSignal signal, int32 limitMilliseconds, bool wholeGroup);
    static bool _DoesBinaryExist(const char* path);
    static void _blocksigchild(bool block);
    // Reaps finished watched children when the watched set is free; meant for
    // SIGCHLD, though nothing installs it.
    static void _SignalHandler(int signal);
    // Reaps finished watched children; the caller holds the watched-set lock.
    static void _CleanWatchSet();

private:
    struct TimeoutWatch;
    enum class Check { Running, Ended, Unknown };

    // The binary's absolute path when it is found, see Start.
    bool _FindBinary();
    void _ClosePipes();
    void _ClosePipesOfChild();
    void _CloseChannels();
    // Looks at the child without waiting and records an end.
    Check _CheckChild();
    void _Record(const platform::ChildStatus& status);
    // Waits for the child's end, serving the channels meanwhile.
    void _WaitForEndAndChannels();
    void _StartTimer(int32 milliseconds);
    void _StopTimer();
    void _Watch(int32 pid);
    int32 _Read(int fd, char* buffer, uint32 size);

    std::string fDefaultFolder;
    bool fHasDefaultFolder = false;
    VProcessEnvironment fEnvironment;
    std::string fBinaryPath;
    std::vector<VString> fArguments;
    bool fRunning = false;
    int32 fExitStatus = 0;
    int32 fWaitTime = 2147483647;
    int32 fPid = 0;
    platform::PipeEnds fInput, fOutput, fError;
    bool fRedirectInput = true;
    bool fRedirectOutput = true;
    // The parent's read ends once asynchronous reads own them.
    int fOutputChannel = -1, fErrorChannel = -1;
    VProcessDataHandler fOnOutput, fOnError;
    std::shared_ptr<TimeoutWatch> fWatch;
    std::thread fTimer;
    int fProcessHandle = -1;
    bool fQuoteArgumentsIfNeeded = true;
    bool fKillProcessGroup = false;
    int32 fProcessGroup = 0;
};

}  // namespace vemo

#pragma once
// Starts a child process from a binary and its arguments (or from one command
// line), with pipes to its standard streams; feeds its input, collects its
// output, waits for its end or stops it, and gives its exit status.

#include <vector>

#include "toolbox/tasks/mac/XPosixProcessLauncher.h"

namespace vemo {

class VFilePath;

class VProcessLauncher : public VObject {
public:
    // Flag of ExecuteCommandLine: start the child and return at once.
    static constexpr int32 kDoNotWait = 2;

    VProcessLauncher();
    ~VProcessLauncher() override;
    VProcessLauncher(const VProcessLauncher&) = delete;
    VProcessLauncher& operator=(const VProcessLauncher&) = delete;

    void SetBinaryPath(const VString& path) { fImpl->SetBinaryPath(path); }
    void CreateArgumentsFromFullCommandLine(const VString& commandLine)
    {
        fImpl->CreateArgumentsFromFullCommandLine(commandLine);
    }
    // With `quote`, the argument is wrapped in double quotes that become part
    // of it.
    void AddArgument(const VString& argument, bool quote = false) { fImpl->AddArgument(argument, quote); }
    void ClearArguments() { fImpl->ClearArguments(); }
    void SetDefaultDirectory(const VFilePath& folder) { fImpl->SetDefaultDirectory(folder); }
    void SetEnvironmentVariable(const VString& name, const VString& value)
    {
        fImpl->SetEnvironmentVariable(name, value);
    }
    void SetEnvironmentVariables(const VProcessEnvironment& variables) { fImpl->SetEnvironmentVariables(variables); }
    // 0: Shutdown waits for nothing; 2147483647 (the default): it waits for
    // the child's end; in between, the child's process group is killed after
    // that many milliseconds.
    void SetWaitClosingChildProcess(int32 milliseconds) { fImpl->SetWaitClosingChildProcess(milliseconds); }
    void SetRedirectStandardInput(bool redirect) { fImpl->SetRedirectStandardInput(redirect); }
    // Standard output and standard error together.
    void SetRedirectStandardOutput(bool redirect) { fImpl->SetRedirectStandardOutput(redirect); }
    void SetQuoteArgumentsIfNeeded(bool quote) { fImpl->SetQuoteArgumentsIfNeeded(quote); }
    void EnableProcessTreeKill() { fImpl->EnableProcessTreeKill(); }

    int32 Start() { return fImpl->Start(); }
    int32 Start(const VProcessEnvironment& environment) { return fImpl->Start(environment); }

    int32 WriteToChild(const void* data, uint32 length, bool closeAfterwards = false)
    {
        return fImpl->WriteToChild(data, length, closeAfterwards);
    }
    void CloseStandardInput() { fImpl->CloseStandardInput(); }
    int32 WaitForData() { return fImpl->WaitForData(); }
    int32 ReadFromChild(char* buffer, uint32 size) { return fImpl->ReadFromChild(buffer, size); }
    int32 ReadErrorFromChild(char* buffer, uint32 size) { return fImpl->ReadErrorFromChild(buffer, size); }
    int32 ReadFromChildAndShutdown(VProcessDataHandler onOutput, VProcessDataHandler onError)
    {
        return fImpl->ReadFromChildAndShutdown(std::move(onOutput), std::move(onError));
    }
    void ReadStd(VMemoryBuffer<>* output, VMemoryBuffer<>* error) { fImpl->ReadStd(output, error); }

    bool IsRunning() { return fImpl->IsRunning(); }
    int32 GetPid() const { return fImpl->GetPid(); }
    int32 GetExitStatus() const { return fImpl->GetExitStatus(); }
    int32 Shutdown(bool kill = false, bool killProcessTree = false) { return fImpl->Shutdown(kill, killProcessTree); }

    static bool KillProcess(int32 pid) { return XPosixProcessLauncher::KillProcess(pid); }

    const std::vector<VString>& GetArguments() const { return fImpl->GetArguments(); }

    // A whole run in one call: split the command line, start, feed the input,
    // collect the output, wait. With `outLauncher`, the caller receives the
    // launcher (and deletes it) and nothing is awaited. The extra arguments
    // are added whole after the command line's. 0, or what Start answered.
    static int32 ExecuteCommandLine(const VString& commandLine, int32 flags, VMemoryBuffer<>* input = nullptr,
                                    VMemoryBuffer<>* output = nullptr, VMemoryBuffer<>* error = nullptr,
                                    const VProcessEnvironment* environment = nullptr,
                                    const VFilePath* defaultFolder = nullptr, int32* exitStatus = nullptr,
                                    VProcessLauncher** outLauncher = nullptr,
                                    const std::vector<VString>* extraArguments = nullptr,
                                    bool quoteArgumentsIfNeeded = true, bool killProcessTree = false);

private:
    XPosixProcessLauncher* fImpl;
};

}  // namespace vemo

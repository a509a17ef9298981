/*
 * Wraps the platform launcher and adds a one-call run on top of it. ExecuteCommandLine configures
 * a launcher, starts the child, passes the input, and then either collects output and waits or
 * hands the live launcher to the caller. Everything that shapes the child is set before Start.
 */
#include "toolbox/tasks/VProcessLauncher.h"

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VMemoryBuffer.h"

namespace vemo {

VProcessLauncher::VProcessLauncher() : fImpl(new XPosixProcessLauncher()) {}

VProcessLauncher::~VProcessLauncher()
{
    delete fImpl;
}

int32 VProcessLauncher::ExecuteCommandLine(const VString& commandLine, int32 flags, VMemoryBuffer<>* input,
                                           VMemoryBuffer<>* output, VMemoryBuffer<>* error,
                                           const VProcessEnvironment* environment, const VFilePath* defaultFolder,
                                           int32* exitStatus, VProcessLauncher** outLauncher,
                                           const std::vector<VString>* extraArguments, bool quoteArgumentsIfNeeded,
                                           bool killProcessTree)
{
    VProcessLauncher* launcher = new VProcessLauncher();
    launcher->CreateArgumentsFromFullCommandLine(commandLine);
    if (environment != nullptr)
        launcher->SetEnvironmentVariables(*environment);
    if (defaultFolder != nullptr)
        launcher->SetDefaultDirectory(*defaultFolder);
    // kDoNotWait is tested as a bit: flags 2 or 3 give no waiting, flags 0 or 1 wait. The close
    // time of 0 set below keeps the later Shutdown from blocking.
    const bool wait = (flags & kDoNotWait) == 0;
    if (!wait)
        launcher->SetWaitClosingChildProcess(0);
    launcher->SetQuoteArgumentsIfNeeded(quoteArgumentsIfNeeded);
    if (extraArguments != nullptr) {
        for (const VString& argument : *extraArguments)
            launcher->AddArgument(argument);
    }
    if (killProcessTree)
        launcher->EnableProcessTreeKill();

    int32 result = launcher->Start();
    if (result == 0) {
        const void* bytes = input != nullptr ? input->GetDataPtr() : nullptr;
        const size_t length = input != nullptr ? static_cast<size_t>(input->GetDataSize()) : 0;
        // A waiting call takes the combined exchange unless the caller wants the launcher and gave
        // no output buffer. In that case, or without waiting, the input is written and closed, so
        // that the child sees its end.
        if (wait && (output != nullptr || error != nullptr || outLauncher == nullptr)) {
            // Input and output go together, so a child that writes while it
            // reads never waits on us while we wait on it.
            launcher->fImpl->ExchangeWithChild(bytes, length, output, error);
        } else {
            if (bytes != nullptr && length > 0)
                launcher->WriteToChild(bytes, static_cast<uint32>(length));
            launcher->CloseStandardInput();
        }
        result = outLauncher == nullptr ? launcher->Shutdown(false, killProcessTree) : 0;
        if (exitStatus != nullptr && result == 0)
            *exitStatus = launcher->GetExitStatus();
    }
    // The launcher is handed over even when Start failed, so the caller has one to delete in both
    // cases.
    if (outLauncher != nullptr) {
        *outLauncher = launcher;
    } else {
        delete launcher;
    }
    return result;
}

}  // namespace vemo

#pragma once
// The process object of programs without a user interface of their own. On
// top of the process start-up, Init hands the program's arguments (less
// those beginning with "-psn_") to a command-line parser through
// DoParseCommandLine, makes SIGTERM, SIGINT and SIGQUIT ask the process to
// quit, and creates the sleep notifier and, with kFileSystemNotifierFlag, the
// file-system change notifier. DoRun runs the main task's messages until the
// process is told to quit. It holds the exit status the program returns.

#include <memory>

#include "toolbox/tasks/VProcess.h"

namespace vemo {

class VCommandLineParser;
class VFileSystemNotifier;
class VSleepNotifier;
class XPosixProcessIPC;

class VProcessIPC : public VProcess {
public:
    // Results of DoParseCommandLine.
    static constexpr int kCommandLineGoOn = 0;
    static constexpr int kCommandLineError = 1;
    static constexpr int kCommandLineStop = 2;  // help or version printed

    // Exit status 1 until Init says otherwise; registers as sInstance.
    VProcessIPC();
    ~VProcessIPC() override;

    // The process start-up, the command line, the signals and the notifiers;
    // answers the stored result when called again after the command line.
    bool Init(uint32 flags) override;

    static VProcessIPC* Get() { return sInstance; }

    int32 GetExitStatus() const { return fExitStatus; }
    void SetExitStatus(int32 status) { fExitStatus = status; }

    VSleepNotifier* GetSleepNotifier() const { return fSleepNotifier.get(); }
    VFileSystemNotifier* GetFileSystemNotifier() const { return fFileSystemNotifier.get(); }

protected:
    // Runs the main task's messages, 100 ms at a time, while IsRunning.
    void DoRun() override;
    // Declares and parses the options; 0 goes on, 2 stops without error,
    // anything else stops with a command-line error. The default goes on.
    virtual int DoParseCommandLine(VCommandLineParser& parser);

private:
    static VProcessIPC* sInstance;

    bool fIPCInitAttempted = false;
    bool fIPCInitResult = false;
    std::unique_ptr<XPosixProcessIPC> fSignals;
    std::unique_ptr<VFileSystemNotifier> fFileSystemNotifier;
    std::unique_ptr<VSleepNotifier> fSleepNotifier;
    int32 fExitStatus = 1;
};

}  // namespace vemo

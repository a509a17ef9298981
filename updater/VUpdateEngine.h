#pragma once
// The updater's process object. Started by the application it updates, it
// waits for that application to quit, renames the installed (outdated) bundle
// to a backup name, copies the up-to-date bundle into its place (putting the
// backup back when the copy fails), prepares a client build's server link
// file, writes one log file per run, relaunches the application and moves the
// backup to the Trash. The whole run happens in DoRun, on the main task; the
// last error of the main task decides the exit status (UpdaterMain).

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/logging/ILogger.h"
#include "toolbox/tasks/VProcessIPC.h"

namespace vemo {

class VErrorContext;
class VFolder;
class VJSONObject;
class VLocalizationManager;
class VLog4jMsgFileLogger;

// The updater's own errors.
inline constexpr VError VE_UPOT_CALLER_STILL_RUNNING = MakeVError(kSIGNATURE_UPOT, 1);
inline constexpr VError VE_UPOT_UPTODATE_APP_NOT_FOUND = MakeVError(kSIGNATURE_UPOT, 2);
inline constexpr VError VE_UPOT_OUTDATED_APP_NOT_FOUND = MakeVError(kSIGNATURE_UPOT, 3);
inline constexpr VError VE_UPOT_FILE_COPY_FAILED = MakeVError(kSIGNATURE_UPOT, 8);
inline constexpr VError VE_UPOT_BACKUP_RENAME_RETRIED = MakeVError(kSIGNATURE_UPOT, 11);
inline constexpr VError VE_UPOT_INSTALL_FOLDER_NOT_CREATED = MakeVError(kSIGNATURE_UPOT, 12);
inline constexpr VError VE_UPOT_INSTALL_COPY_FAILED = MakeVError(kSIGNATURE_UPOT, 13);
inline constexpr VError VE_UPOT_SAME_OR_NESTED_BUNDLES = MakeVError(kSIGNATURE_UPOT, 14);
inline constexpr VError VE_UPOT_BAD_CLIENT_INFO = MakeVError(kSIGNATURE_UPOT, 41);
inline constexpr VError VE_UPOT_INSTALL_FAILED = MakeVError(kSIGNATURE_UPOT, 100);
inline constexpr VError VE_UPOT_LOG_NOT_STARTED = MakeVError(kSIGNATURE_UPOT, 101);
inline constexpr VError VE_UPOT_RESTART_FAILED = MakeVError(kSIGNATURE_UPOT, 120);

// Names of the client-information file's properties.
extern const char* const BABuildServerPlatform;
extern const char* const BABuildInfoIPAdress;
extern const char* const BABuildInfoIPPort;
extern const char* const BABuildInfoPublishName;
extern const char* const BABuildCacheFolderNameClient;

class VUpdateEngine : public VProcessIPC {
public:
    VUpdateEngine();
    ~VUpdateEngine() override;

    // The process start-up and the command line; then the localization.
    bool Init(uint32 flags) override;

    // Logging with the component signature OTUP; level 4 entries carry no
    // "level" attribute. Dropped without a process logger.
    static void Log(EMessageLevel level, const char* format, va_list arguments);
    static void LogError(const char* format, ...);
    static void LogInfo(const char* format, ...);
    static void LogDebug(const char* format, ...);

    // Push an error of the code (nothing for 0) with its path parameters,
    // in native form; answer the code.
    static VError ThrowErrorWithPath(VError code, const VFilePath& path);
    static VError ThrowErrorWithPaths(VError code, const VFilePath& source, const VFilePath& destination);
    static VError ThrowServiceError(VError code, const VString& serviceName);

    // Logs every error of the context (newest first when asked), one line
    // each with its description, or its error string when that is empty.
    static void DumpErrorStack(const VErrorContext* context, bool newestFirst);

    // A "Debug" alert with the message; the answer is not used.
    static void DisplayMessage(const char* message);

    // File helpers: copy a file making its folder; copy a folder's contents
    // making the destination; find a file by extension.
    static VError RobustCopyFile(const VFilePath& source, const VFilePath& destination, uint32 options);
    static bool RobustCopyFolderContent(const VFolder& source, VFolder& destination, uint32 options);
    static bool RobustCopyFolderContent(const VFilePath& source, const VFilePath& destination, uint32 options);
    static VError FindFileByExt(const VFolder& folder, const VString& extension, VFilePath& found);
    static VError FindFileByExt(const VFilePath& folder, const VString& extension, VFilePath& found);

    // The path for an absent text, else the text with a final '/' as a full
    // path of that style (invalid unless it is one).
    static void FixFolderPathSpec(const VString& text, FilePathStyle style, VFilePath& path);

    // `result` becomes the source folder path whose name (less its
    // extension) is followed by "_<suffix>0001" (or "0001" without a
    // suffix), the first counter up to 9999 at whose name nothing exists (no
    // file, folder or link); false when all are taken (the result is then
    // the 9999th).
    static bool _ComputeTempFolderPath(const VFilePath& source, VFilePath& result, const VString* suffix);

    // The relaunch command's text (for the log), and its program arguments
    // after "open": each path is one whole argument, whatever it holds.
    VString _BuildRelaunchCommand(const VFilePath& path, std::vector<VString>* arguments) const;

protected:
    int DoParseCommandLine(VCommandLineParser& parser) override;
    void DoRun() override;
    void DoQuit() override;

private:
    // Whether any item (a dangling link too) stands at the path.
    static bool _IsNameTaken(const VFilePath& path);

    bool _InitLocalizationManager();
    void _DeInitLog();
    void _LogError(const VRefPtr<VErrorBase>& error);

    bool _InitLog();
    void _ApplyUpdate();
    bool _FinishClientCustomization();
    bool _SetIPAdressOnClientPref(const VJSONObject& info, const VFilePath& bundle);
    bool _FinishMacClientCustomization(const VJSONObject& info);
    bool _WaitForPidToQuit();
    VFolder* _SwapApplications(VFolder& outdated, VFolder& upToDate, VFolder& install);
    bool _LaunchApplication(const VFilePath& path) const;
    void _LogProgressToCaller(const char* word, int number);
    void _ShowFailureAlert(const VErrorContext* context);
    void _CloseStandardStreams();

    VFilePath fLogFolderPath;
    VFilePath fClientInfoFilePath;
    VFilePath fOutdatedAppPath;
    VFilePath fUpToDateAppPath;
    VFilePath fInstallPath;
    std::unique_ptr<VLog4jMsgFileLogger> fFileLogger;
    VLocalizationManager* fLocalizationManager = nullptr;  // one reference
    int32 fCallerPid = -1;
    bool fCallerLog = false;
    bool fSilent = false;
    VFilePath fRestartParamsFilePath;
    bool fRestartHeadless = false;
};

// The program: the engine's start-up, run and shut-down; the exit status.
int UpdaterMain();

}  // namespace vemo

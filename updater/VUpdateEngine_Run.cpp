// The update run: the log file, the bundle checks, the wait for the caller,
// the swap with its backup and rollback, the relaunch, the Trash, and the
// failure alert.

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Files.h"
#include "toolbox/files/FileSystemObjectPaths.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileDesc.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/foundation/VMemoryBuffer.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/logging/VLog4jMsgFileLogger.h"
#include "toolbox/tasks/VProcessLauncher.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VTime.h"
#include "toolbox/values/VValueBag.h"
#include "updater/VUpdateEngine.h"

namespace vemo {

namespace {

constexpr int32 kPollMilliseconds = 500;
constexpr uint32 kMaximumWaitMilliseconds = 60000;
constexpr int32 kPauseAfterQuitMilliseconds = 1000;
constexpr int32 kRenameRetries = 4;
constexpr int32 kRenameRetryMilliseconds = 3000;
// The backup names go from _old0001 to _old9999.
constexpr int32 kMaxBackupCounter = 9999;
// The staging folder beside the install path: "." + its name + this.
constexpr const char* kStagingSuffix = ".vmo-update";
// What an install path held, moved into the staging folder.
constexpr const char* kReplacedName = "replaced";

void CurrentDateAndTime(VString& date, VString& time)
{
    VTime now;
    VTime::Now(now);
    now.FormatByOS(date, time, false);
}

}  // namespace

void VUpdateEngine::DoRun()
{
    StErrorContextInstaller scope(true, true);
    _InitLog();
    if (scope.GetLastError() != VE_OK)
        fSilent = false;

    VString date, time;
    CurrentDateAndTime(date, time);
    LogInfo("Updater starting - %S - %S", &date, &time);

    if (scope.GetLastError() == VE_OK)
        _ApplyUpdate();

    DumpErrorStack(scope.GetContext(), true);

    CurrentDateAndTime(date, time);
    if (scope.GetLastError() != VE_OK) {
        LogInfo("Update failed - %S - %S", &date, &time);
        if (!fSilent)
            _ShowFailureAlert(scope.GetContext());
    } else {
        LogInfo("Update successful - %S - %S", &date, &time);
    }
}

bool VUpdateEngine::_InitLog()
{
    if (!fLogFolderPath.IsValid() || !fLogFolderPath.IsFolder())
        return false;
    VRefPtr<VFolder> folder(new VFolder(fLogFolderPath));
    if (!folder->Exists() && folder->CreateRecursive(false) != VE_OK)
        return false;

    VTime now;
    VTime::Now(now);
    int16 year, month, day, hour, minute, second, millisecond;
    now.GetLocalTime(year, month, day, hour, minute, second, millisecond);
    VString name;
    name.Printf("%04d-%02d-%02d_%02d-%02d-%02d_log", year, month, day, hour, minute, second);

    fFileLogger = std::make_unique<VLog4jMsgFileLogger>(folder.Get(), name);
    fFileLogger->Start();
    const bool started = fFileLogger->IsStarted();
    if (!started)
        _ThrowError(VE_UPOT_LOG_NOT_STARTED);
    return started;
}

void VUpdateEngine::_ApplyUpdate()
{
    StErrorContextInstaller scope(true, true);

    VRefPtr<VFolder> outdated(new VFolder(fOutdatedAppPath));
    VRefPtr<VFolder> upToDate(new VFolder(fUpToDateAppPath));
    if (!outdated->Exists())
        ThrowErrorWithPath(VE_UPOT_OUTDATED_APP_NOT_FOUND, fOutdatedAppPath);
    // An update that could not start is no update: the executable that its
    // Info.plist names must be there, as the open program will look for it.
    if (!upToDate->Exists() || !platform::BundleExecutablePath(file_system_object::PosixItemPath(fUpToDateAppPath)))
        ThrowErrorWithPath(VE_UPOT_UPTODATE_APP_NOT_FOUND, fUpToDateAppPath);
    if (scope.GetLastError() != VE_OK)
        return;

    // A client-information path that names a folder is passed over.
    if (fClientInfoFilePath.IsValid() && fClientInfoFilePath.IsFile()) {
        VFilePath asFolder;
        VString posix;
        fClientInfoFilePath.GetPosixPath(posix);
        FixFolderPathSpec(posix, FPS_POSIX, asFolder);
        VRefPtr<VFolder> folder(new VFolder(asFolder));
        if (!folder->Exists()) {
            _FinishClientCustomization();
            if (scope.GetLastError() != VE_OK)
                return;
        }
    }

    if (fCallerLog) {
        std::printf("%s,%d\n", "waitquit", -1);
        std::fflush(stdout);
        _CloseStandardStreams();
        fCallerLog = false;
    }

    LogInfo("Waiting for external process to quit");
    _WaitForPidToQuit();
    if (scope.GetLastError() != VE_OK) {
        LogError("External process wait failed");
        _ThrowError(VE_UPOT_CALLER_STILL_RUNNING);
        return;
    }

    LogInfo("Proceeding with up-to-date application install...");
    VRefPtr<VFolder> install(new VFolder(fInstallPath));
    VRefPtr<VFolder> backup(_SwapApplications(*outdated, *upToDate, *install));
    if (scope.GetLastError() != VE_OK) {
        LogError("Up-to-date application install failed");
        _ThrowError(VE_UPOT_INSTALL_FAILED);
        return;
    }

    LogInfo("Proceeding with up-to-date application restart...");
    _LaunchApplication(fInstallPath);
    if (scope.GetLastError() != VE_OK) {
        LogError("Up-to-date application restart failed");
        return;
    }

    LogInfo("Up-to-date application restarted");
    if (backup != nullptr) {
        backup->MoveToTrash();
        if (scope.GetLastError() != VE_OK)
            backup->DeleteForced();
    }
}

void VUpdateEngine::_CloseStandardStreams()
{
    // The three streams are closed for the caller, and at once opened again
    // on /dev/null under the same descriptors, so that nothing written later
    // (by this process or a library) lands in a file that reuses them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::freopen("/dev/null", "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
}

void VUpdateEngine::_LogProgressToCaller(const char* word, int number)
{
    if (!fCallerLog)
        return;
    std::printf("%s,%d\n", word, number);
    std::fflush(stdout);
}

bool VUpdateEngine::_WaitForPidToQuit()
{
    if (fCallerPid < 0) {
        LogInfo("Skipping process wait (negative pid)");
        return true;
    }
    LogInfo("Waiting for process %d to quit", fCallerPid);
    const uint32 start = VSystem::GetCurrentTime();
    bool running = true;
    uint32 elapsed = 0;
    while (running && elapsed < kMaximumWaitMilliseconds) {
        std::vector<int> pids;
        VSystem::GetProcessList(pids);
        // A list that cannot be read says nothing: the caller may still run.
        running = pids.empty();
        for (const int pid : pids) {
            if (pid == fCallerPid) {
                running = true;
                break;
            }
        }
        VTask::Sleep(kPollMilliseconds);
        elapsed = VSystem::GetCurrentTime() - start;
    }
    if (running && elapsed >= kMaximumWaitMilliseconds) {
        LogError("Process %d still exists after maximum wait time. Giving up.", fCallerPid);
        _ThrowError(VE_UPOT_CALLER_STILL_RUNNING);
        return false;
    }
    VTask::Sleep(kPauseAfterQuitMilliseconds);
    LogInfo("Process %d has quit. Proceeding.", fCallerPid);
    return true;
}

bool VUpdateEngine::_IsNameTaken(const VFilePath& path)
{
    // Anything at the name takes it: a file, a folder, a link, even one that
    // leads nowhere. A name that cannot be looked at is not free either.
    platform::ItemStatus status;
    return platform::ReadItemStatus(file_system_object::PosixItemPath(path).c_str(), false, status) != ENOENT;
}

bool VUpdateEngine::_ComputeTempFolderPath(const VFilePath& source, VFilePath& result, const VString* suffix)
{
    VString baseName;
    source.GetFolderName(baseName, false);
    bool taken = true;
    for (int32 counter = 1; counter <= kMaxBackupCounter && taken; ++counter) {
        VString name(baseName);
        if (suffix != nullptr && !suffix->IsEmpty())
            name.AppendPrintf("_%S%04d", suffix, counter);
        else
            name.AppendPrintf("%04d", counter);
        result = source;
        result.SetFolderName(name, false);
        taken = _IsNameTaken(result);
    }
    return !taken;
}

VFolder* VUpdateEngine::_SwapApplications(VFolder& outdated, VFolder& upToDate, VFolder& install)
{
    if (outdated.IsSameFolder(&upToDate) || upToDate.GetPath().IsChildOf(outdated.GetPath())) {
        ThrowErrorWithPath(VE_UPOT_SAME_OR_NESTED_BUNDLES, outdated.GetPath());
        return nullptr;
    }

    VFilePath backupPath;
    const VString suffix("old");
    _ComputeTempFolderPath(outdated.GetPath(), backupPath, &suffix);
    VString backupName;
    backupPath.GetName(backupName);
    VString outdatedName;
    outdated.GetName(outdatedName);
    VString installName;
    install.GetName(installName);

    // The install path holds a whole bundle at every instant but between
    // two renames: the update is copied beside it first, into a hidden
    // staging folder of the same file system, and only a complete copy is
    // renamed into place once the installed bundle has its backup name.
    VRefPtr<VFolder> parent(install.RetainParentFolder());
    if (parent == nullptr || (!parent->Exists() && parent->CreateRecursive(false) != VE_OK)) {
        ThrowErrorWithPath(VE_UPOT_INSTALL_FOLDER_NOT_CREATED,
                           parent != nullptr ? parent->GetPath() : install.GetPath());
        LogInfo("Rolling back up-to-date application install");
        return nullptr;
    }
    VString stagingName(".");
    stagingName.AppendString(installName);
    stagingName.AppendCString(kStagingSuffix);
    VRefPtr<VFolder> staging(new VFolder(*parent, stagingName, FPS_NATIVE));
    // What a run killed before it finished left there goes first.
    if (_IsNameTaken(staging->GetPath()))
        staging->DeleteForced();

    VFolder* copyPointer = nullptr;
    VError copied = staging->Create();
    if (copied == VE_OK)
        copied = upToDate.CopyTo(*staging, installName, &copyPointer, kFileOptionReplace);
    VRefPtr<VFolder> copy(copyPointer);
    // The update could not be put in place: UPOT 13, then the rollback.
    const auto pushInstallCopyFailed = [&] {
        auto* error = new VErrorBase(VE_UPOT_INSTALL_COPY_FAILED);
        error->SetString(VString("from"), upToDate.GetPath().GetPath());
        error->SetString(VString("to"), install.GetPath().GetPath());
        _PushRetainedError(error);
        LogInfo("Rolling back up-to-date application install");
    };
    if (copied != VE_OK) {
        pushInstallCopyFailed();
        staging->DeleteForced();
        return nullptr;
    }

    VFolder* backup = nullptr;
    if (outdated.Rename(backupName, &backup) != VE_OK) {
        for (int32 retry = 0; retry < kRenameRetries && backup == nullptr; ++retry) {
            auto* error = new VErrorBase(VE_UPOT_BACKUP_RENAME_RETRIED);
            error->SetString(VString("srcPath"), outdated.GetPath().GetPath());
            error->SetString(VString("dstPath"), backupPath.GetPath());
            VTask::Sleep(kRenameRetryMilliseconds);
            outdated.Rename(backupName, &backup);
            _PushRetainedError(error);
        }
        if (backup == nullptr) {
            staging->DeleteForced();
            return nullptr;
        }
    }

    // An install path other than the installed bundle may hold an item of
    // its own: it moves aside into the staging folder, and goes with it.
    VRefPtr<VFolder> replaced;
    VError placed = VE_OK;
    if (_IsNameTaken(install.GetPath())) {
        VFolder* aside = nullptr;
        placed = install.Move(*staging, VString(kReplacedName), &aside);
        replaced.Adopt(aside);
    }
    if (placed == VE_OK)
        placed = copy->Move(*parent, installName, nullptr);
    if (placed != VE_OK) {
        pushInstallCopyFailed();
        if (replaced != nullptr)
            replaced->Move(*parent, installName, nullptr);
        backup->Rename(outdatedName, nullptr);
        backup->Release();
        staging->DeleteForced();
        return nullptr;
    }
    {
        // The staging folder is empty now, or holds what the install path
        // held: removing it is no part of the update's outcome.
        StErrorContextInstaller ignored(false, true);
        staging->DeleteForced();
    }
    return backup;
}

VString VUpdateEngine::_BuildRelaunchCommand(const VFilePath& path, std::vector<VString>* arguments) const
{
    VString installPosix;
    path.GetPosixPath(installPosix);
    // The launcher receives the folder without its final '/', as the open
    // program names a bundle.
    if (installPosix.GetLength() > 1 && installPosix.EndsWithRawString(VString("/")))
        installPosix.Truncate(installPosix.GetLength() - 1);
    VString command("open -a \"");
    command.AppendString(installPosix);
    command.AppendUniChar(u'"');
    if (arguments != nullptr) {
        arguments->clear();
        arguments->push_back(VString("-a"));
        arguments->push_back(installPosix);
    }
    if (fRestartParamsFilePath.IsValid()) {
        VString paramsPosix;
        fRestartParamsFilePath.GetPosixPath(paramsPosix);
        command.AppendCString(" --args \"");
        command.AppendString(paramsPosix);
        command.AppendUniChar(u'"');
        if (arguments != nullptr) {
            arguments->push_back(VString("--args"));
            arguments->push_back(paramsPosix);
        }
        if (fRestartHeadless) {
            command.AppendCString(" --headless");
            if (arguments != nullptr)
                arguments->push_back(VString("--headless"));
        }
    } else if (fRestartHeadless) {
        command.AppendCString(" --args --headless");
        if (arguments != nullptr) {
            arguments->push_back(VString("--args"));
            arguments->push_back(VString("--headless"));
        }
    }
    return command;
}

bool VUpdateEngine::_LaunchApplication(const VFilePath& path) const
{
    std::vector<VString> arguments;
    const VString command = _BuildRelaunchCommand(path, &arguments);
    LogInfo("Restarting installed application (%S)...", &command);
    // The program is named alone and every other piece is handed over as a
    // whole argument: no character of a path is read as command syntax.
    VMemoryBuffer<> output;
    VMemoryBuffer<> error;
    int32 status = 0;
    const int32 result = VProcessLauncher::ExecuteCommandLine(VString("open"), 0, nullptr, &output, &error, nullptr,
                                                              nullptr, &status, nullptr, &arguments, true, false);
    if (result != 0) {
        LogError("Failed to restart updated application (returned error %d - exit status %d)", result, status);
        _ThrowError(VE_UPOT_RESTART_FAILED);
        return false;
    }
    LogInfo("Updated application restarted, returned %d", status);
    return true;
}

void VUpdateEngine::_ShowFailureAlert(const VErrorContext* context)
{
    VString message;
    if (context != nullptr && context->GetLast() != nullptr) {
        context->GetLast()->GetErrorDescription(message);
        if (message.IsEmpty())
            context->GetLast()->GetErrorString(message);
    }
    VString logFilePath;
    if (fFileLogger != nullptr) {
        VFilePath folder;
        fFileLogger->GetLogFolderPath(folder);
        VString name;
        fFileLogger->GetLogName(name);
        name.AppendCString("_1.txt");
        VFilePath file(folder);
        file.ToSubFile(name);
        file.GetPosixPath(logFilePath);
        VString hint = LocalizeString(VString("MoreInformationsAvailableInLogFile"),
                                      "More information is available in the log file '{LogFilePath}'");
        if (!hint.IsEmpty()) {
            VRefPtr<VValueBag> bag(new VValueBag());
            bag->SetString(VValueBag::StKey("LogFilePath"), logFilePath);
            hint.Format(bag.Get(), true);
            message.AppendPrintf("\r\n%S", &hint);
        }
    }
    ENotificationResponse answer = ERN_None;
    VSystem::DisplayNotification(VString(), message, kNotificationYesNo, &answer);
    if (answer == ERN_Yes && !logFilePath.IsEmpty()) {
        // The desktop's own opener shows the log file; nothing is awaited.
        const std::vector<VString> arguments = {logFilePath};
        VProcessLauncher::ExecuteCommandLine(VString("xdg-open"), VProcessLauncher::kDoNotWait, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, &arguments);
    }
}

}  // namespace vemo

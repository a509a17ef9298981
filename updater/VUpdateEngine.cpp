/*
 * Gives the updater process its start-up, localized error texts, logging, error raising and copy
 * helpers. UpdaterMain makes one engine, initialises and runs it, and turns the task's last error
 * into the exit status. Init starts the inherited process and then shares one localization manager
 * with the process, the UTI registry and the error registry; the destructor undoes this. Log
 * messages become bags for the process logger, and DoQuit flushes and stops the log. The Throw
 * helpers push an error and return its code, so a caller can raise and return in one statement.
 */
#include "updater/VUpdateEngine.h"

#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileIterator.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VErrorContext.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/logging/VLog4jMsgFileLogger.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/tasks/VComponentManager.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/VLocalizationManager.h"
#include "toolbox/xml/VUTIManager.h"

namespace vemo {

namespace {

// Marks every log entry written through Log as coming from this component.
constexpr uint32 kSIGNATURE_OTUP = static_cast<uint32>(MakeOsType("OTUP"));

// Logger on, file-system notifier on.
constexpr uint32 kUpdaterInitFlags = VProcess::kLoggerFlag | VProcess::kFileSystemNotifierFlag;

// The component signatures whose error texts the updater's localization
// gives, in the order they are registered.
constexpr uint32 kLocalizedSignatures[] = {kSIGNATURE_VEMO, kSIGNATURE_XMLC, kSIGNATURE_PW32, kSIGNATURE_UPOT};

}  // namespace

VUpdateEngine::VUpdateEngine() = default;

VUpdateEngine::~VUpdateEngine()
{
    if (fLocalizationManager != nullptr) {
        // The error registry and the process do not own the localizer: take
        // it out of both before it goes.
        for (const uint32 signature : kLocalizedSignatures) {
            // Only a registration that still points to this manager is removed; a localizer that
            // someone else has put in its place stays.
            if (VErrorBase::GetLocalizer(signature) == fLocalizationManager)
                VErrorBase::UnregisterLocalizer(signature);
        }
        if (GetLocalizer() == fLocalizationManager)
            SetLocalizer(nullptr);
        if (VUTIManager* registry = VUTIManager::GetUTIManager())
            registry->SetLocalizationManager(nullptr);
        // Gives up the reference from the new in _InitLocalizationManager. It comes last, because
        // the comparisons and removals above need the manager alive.
        fLocalizationManager->Release();
        fLocalizationManager = nullptr;
    }
}

bool VUpdateEngine::Init(uint32 flags)
{
    // Run calls Init again and gets the stored answer: the localization is
    // loaded once.
    const bool result = VProcessIPC::Init(flags);
    // Runs only after the process has started, and the null test keeps a second Init from making
    // and registering another manager.
    if (result && fLocalizationManager == nullptr)
        _InitLocalizationManager();
    return result;
}

bool VUpdateEngine::_InitLocalizationManager()
{
    // May be null. Otherwise it is a reference of this method's own, released at the end.
    VFolder* bundle = RetainFolder(kFolderBundle);
    const uint32 language = VComponentManager::GetLocalizationLanguage(bundle, true, 0);
    fLocalizationManager = new VLocalizationManager(language);
    // Without a bundle folder no texts are loaded here, yet the manager is still made and
    // registered, so the rest of the program finds one.
    if (bundle != nullptr)
        fLocalizationManager->LoadDefaultLocalizationFoldersForComponentOrPlugin(bundle);
    // Whatever is registered from here on must also be taken out in the destructor, as these
    // places do not own the manager.
    SetLocalizer(fLocalizationManager);
    if (VUTIManager* registry = VUTIManager::GetUTIManager())
        registry->SetLocalizationManager(fLocalizationManager);
    for (const uint32 signature : kLocalizedSignatures)
        VErrorBase::RegisterLocalizer(signature, fLocalizationManager);
    if (bundle != nullptr)
        bundle->Release();
    return true;
}

void VUpdateEngine::DoQuit()
{
    _DeInitLog();
}

void VUpdateEngine::_DeInitLog()
{
    // The log file's write and flush errors (a full disk, say) are not the
    // update's: the run's outcome is already decided and stays as it is.
    StErrorContextInstaller ignored(false, true);
    // Flushed before the file logger stops, so that entries still waiting can reach the file.
    if (VLogger* logger = GetLogger())
        logger->Flush();
    // The pointer is reset after the stop, so a second call finds nothing left to stop.
    if (fFileLogger != nullptr) {
        fFileLogger->Stop();
        fFileLogger.reset();
    }
}

// ---- Logging ---------------------------------------------------------------

void VUpdateEngine::Log(EMessageLevel level, const char* format, va_list arguments)
{
    // The text is formatted before a logger is looked for. With no process or no logger the
    // message is dropped without an error.
    VString text;
    text.VPrintf(format, arguments);
    VProcess* process = VProcess::Get();
    VLogger* logger = process != nullptr ? process->GetLogger() : nullptr;
    if (logger == nullptr)
        return;
    auto* bag = new VValueBag();
    ILoggerBagKeys::message.Set(*bag, text);
    // Information entries carry no level key, so a missing level stands for information.
    if (level != EML_Information)
        ILoggerBagKeys::level.Set(*bag, level);
    ILoggerBagKeys::component_signature.Set(*bag, kSIGNATURE_OTUP);
    logger->LogBag(bag);
    bag->Release();
}

void VUpdateEngine::LogError(const char* format, ...)
{
    // Variable arguments cannot be passed on as they are, so each of these wrappers opens a
    // va_list for Log and closes it after the call.
    va_list arguments;
    va_start(arguments, format);
    Log(EML_Error, format, arguments);
    va_end(arguments);
}

void VUpdateEngine::LogInfo(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Log(EML_Information, format, arguments);
    va_end(arguments);
}

void VUpdateEngine::LogDebug(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Log(EML_Debug, format, arguments);
    va_end(arguments);
}

void VUpdateEngine::_LogError(const VRefPtr<VErrorBase>& error)
{
    if (error == nullptr)
        return;
    VString text;
    error->GetErrorDescription(text);
    // Falls back to the error string when the error has no description, so the log line is not
    // left blank.
    if (text.IsEmpty())
        error->GetErrorString(text);
    // Here %S takes the address of a VString, unlike in the standard printf. Passing the text as
    // an argument also keeps a percent sign in it from being read as a format.
    LogError("%S", &text);
}

void VUpdateEngine::DumpErrorStack(const VErrorContext* context, bool newestFirst)
{
    if (context == nullptr)
        return;
    const size_t count = context->GetErrorCount();
    for (size_t i = 0; i < count; ++i) {
        // The context holds its oldest error at index 0. With three errors, newestFirst visits 2,
        // 1, 0, otherwise 0, 1, 2.
        const VErrorBase* error = context->GetErrorAt(newestFirst ? count - 1 - i : i);
        if (error == nullptr)
            continue;
        VString text;
        error->GetErrorDescription(text);
        if (text.IsEmpty())
            error->GetErrorString(text);
        LogError("%S", &text);
    }
}

// ---- Errors ----------------------------------------------------------------

VError VUpdateEngine::ThrowErrorWithPath(VError code, const VFilePath& path)
{
    // VE_OK passes through and pushes nothing, so a result can be handed in without a test before
    // it.
    if (code != VE_OK) {
        auto* error = new VErrorBase(code);
        error->SetString(VString("path"), path.GetPath());
        // The reference from new goes along with the error, so there is no Release here.
        _PushRetainedError(error);
    }
    return code;
}

VError VUpdateEngine::ThrowErrorWithPaths(VError code, const VFilePath& source, const VFilePath& destination)
{
    if (code != VE_OK) {
        auto* error = new VErrorBase(code);
        // The source and destination go under separate keys, so an error text can name both.
        error->SetString(VString("srcPath"), source.GetPath());
        error->SetString(VString("dstPath"), destination.GetPath());
        _PushRetainedError(error);
    }
    return code;
}

VError VUpdateEngine::ThrowServiceError(VError code, const VString& serviceName)
{
    if (code != VE_OK) {
        auto* error = new VErrorBase(code);
        error->SetString(VString("ServiceName"), serviceName);
        _PushRetainedError(error);
    }
    return code;
}

void VUpdateEngine::DisplayMessage(const char* message)
{
    // The call wants somewhere to put the answer, but the message offers no choice and the answer
    // is not used.
    ENotificationResponse answer = ERN_None;
    VSystem::DisplayNotification(VString("Debug"), VString(message), 0, &answer);
}

// ---- File helpers ----------------------------------------------------------

VError VUpdateEngine::RobustCopyFile(const VFilePath& source, const VFilePath& destination, uint32 options)
{
    // The destination's parent folder is created first when it is missing. A failure there is
    // reported with that folder's path and its own error code.
    VFilePath folderPath;
    destination.GetFolder(folderPath);
    VRefPtr<VFolder> folder(new VFolder(folderPath));
    if (!folder->Exists()) {
        if (const VError error = folder->CreateRecursive(false); error != VE_OK)
            return ThrowErrorWithPath(error, folderPath);
    }
    VRefPtr<VFile> file(new VFile(source));
    // CopyTo can hand back a reference to the new file. It is not needed and is released whether
    // or not the copy succeeded.
    VFile* copy = nullptr;
    const VError error = file->CopyTo(destination, &copy, options);
    if (copy != nullptr)
        copy->Release();
    // The caller gets one code for a failed copy, whatever CopyTo answered, with both paths
    // attached.
    if (error != VE_OK)
        return ThrowErrorWithPaths(VE_UPOT_FILE_COPY_FAILED, source, destination);
    return VE_OK;
}

bool VUpdateEngine::RobustCopyFolderContent(const VFolder& source, VFolder& destination, uint32 options)
{
    // Tested before the destination is created, so a missing source does not leave an empty folder
    // behind.
    if (!source.Exists()) {
        ThrowErrorWithPath(VE_FOLDER_NOT_FOUND, source.GetPath());
        return false;
    }
    if (!destination.Exists()) {
        if (const VError error = destination.CreateRecursive(false); error != VE_OK) {
            ThrowErrorWithPath(error, destination.GetPath());
            return false;
        }
    }
    if (const VError error = source.CopyContentsTo(destination, options); error != VE_OK) {
        ThrowErrorWithPath(error, destination.GetPath());
        return false;
    }
    return true;
}

bool VUpdateEngine::RobustCopyFolderContent(const VFilePath& source, const VFilePath& destination, uint32 options)
{
    VRefPtr<VFolder> from(new VFolder(source));
    VRefPtr<VFolder> to(new VFolder(destination));
    return RobustCopyFolderContent(*from, *to, options);
}

VError VUpdateEngine::FindFileByExt(const VFolder& folder, const VString& extension, VFilePath& found)
{
    // Cleared first, so the caller never keeps an old path when nothing matches.
    found.Clear();
    for (VFileIterator it(&folder, 0x04); it.IsValid(); ++it) {
        VString own;
        it->GetPath().GetExtension(own);
        // The first match in the iterator's order wins; further files with the same extension are
        // not looked at.
        if (own.EqualToString(extension, false)) {
            found = it->GetPath();
            return VE_OK;
        }
    }
    // Only returned, not pushed as an error: the caller decides whether a missing file matters.
    return VE_FILE_NOT_FOUND;
}

VError VUpdateEngine::FindFileByExt(const VFilePath& folder, const VString& extension, VFilePath& found)
{
    if (!folder.IsValid() || !folder.IsFolder()) {
        found.Clear();
        return VE_INVALID_PARAMETER;
    }
    VRefPtr<VFolder> object(new VFolder(folder));
    return FindFileByExt(*object, extension, found);
}

// ---- The program -----------------------------------------------------------

int UpdaterMain()
{
    // Stops before any engine is made when there is no memory manager, with the same status 1 as a
    // failed process start.
    if (VObject::GetMainMemMgr() == nullptr)
        return 1;
    int status = 0;
    {
        // The inner block destroys the engine, and with it the localization and the process,
        // before the status is returned.
        VUpdateEngine engine;
        if (!engine.Init(kUpdaterInitFlags)) {
            status = engine.GetExitStatus();
        } else {
            engine.Run();
            const VError last = VTask::GetLastError();
            // 0 is success, 1 a process that could not start, 2 any other error; a last error of
            // VE_FILE_NOT_FOUND, for example, gives 2. The start-up code can turn up here because
            // Run calls Init again.
            status = last == VE_OK ? 0 : last == VE_PROCESS_INIT_FAILED ? 1 : 2;
        }
    }
    return status;
}

}  // namespace vemo

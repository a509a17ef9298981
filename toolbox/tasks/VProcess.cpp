/*
 * Starts and stops the toolbox around one registered process object, and answers questions about
 * the program's folders, version and activity. Init runs _Init once; a step that fails ends the
 * start-up there, and _DeInit later undoes what was begun, guided by the fStarted flags. Run
 * drives the application's hooks on the main task, and QuitAsynchronously asks for the end by
 * marking that task as dying. Folder lookups start from the executable's path, go through
 * RetainFolder, and from there serve RetainFile, the install folder check and the named file
 * systems. The version getters cut pieces out of fProductVersion, which the constructor reads.
 */
#include "toolbox/tasks/VProcess.h"

#include "platform/Bundle.h"
#include "platform/Files.h"
#include "platform/Signals.h"
#include "platform/VolumeCase.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileKindManager.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/files/VFileSystem.h"
#include "toolbox/files/VFileSystemNamespace.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/StErrorContextInstaller.h"
#include "toolbox/foundation/VDebugMgr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/logging/VMetricsManager.h"
#include "toolbox/logging/VProgressManager.h"
#include "toolbox/tasks/VActivityToken.h"
#include "toolbox/tasks/VBootLogListener.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VValueBag.h"

namespace vemo {

int sProcessCommandLineArgc = 0;
char** sProcessCommandLineArgv = nullptr;

// _Init and _DeInit change this by compare-exchange, so a second process object can neither
// replace the registered one nor unregister it.
std::atomic<VProcess*> VProcess::sInstance{nullptr};
void (*VProcess::sStepObserver)(const char* step) = nullptr;

namespace {

// The observer comes in as a parameter because sStepObserver is a private member that this free
// function may not read.
void Step(void (*observer)(const char*), const char* step)
{
    if (observer != nullptr)
        observer(step);
}

VString FromUTF8(const std::string& text)
{
    return VString(text.data(), text.size(), VTC_UTF_8);
}

// Trims spaces and tabs at both ends.
void TrimBlanks(VString& text)
{
    text.RemoveWhiteSpaces(true, true, nullptr, nullptr, nullptr);
}

// Position of "build " in the version (ignoring case), 0 when absent.
int32 FindBuild(const VString& version)
{
    // Positions in VString count from 1, which leaves 0 free to mean "absent"; callers test for >
    // 0.
    return version.Find(VString("build "), 1, false);
}

// Whether the kind has a product folder and, when it falls back, to which.
bool ProductFolderKind(ESystemFolderKind kind, ESystemFolderKind& fallback)
{
    // Machine-wide kinds name their per-user counterpart as fallback. The per-user kinds answer
    // eFK_None, so a fallback never leads to a second one. For other kinds the fallback is left as
    // the caller set it.
    switch (kind) {
        case eFK_CommonApplicationData: fallback = eFK_UserApplicationData; return true;
        case eFK_CommonPreferences: fallback = eFK_UserPreferences; return true;
        case eFK_CommonCache: fallback = eFK_UserCache; return true;
        case eFK_UserDocuments:
        case eFK_Temporary:
        case eFK_UserApplicationData:
        case eFK_UserPreferences:
        case eFK_UserCache:
        case eFK_UserHome: fallback = eFK_None; return true;
        default: return false;
    }
}

}  // namespace

// The idle clock starts at construction, so HasSomeActivityTokens also answers true for the given
// time after the object was made, before a token was ever registered.
VProcess::VProcess()
    : fIdleSince(VSystem::GetCurrentTime()), fFileSystemNamespace(new VFileSystemNamespace(nullptr)),
      fMetricsMgr(std::make_unique<VMetricsManager>())
{
    _ReadProductName(fProductName);
    _ReadProductVersion(fProductVersion);
    fProductFolderName = fProductName;
}

VProcess::~VProcess()
{
    // Members of a derived class are already destroyed at this point. A subclass whose members the
    // shut-down still needs has to call DeInit from its own destructor; this call then does
    // nothing.
    DeInit();
    // Releases a store that was set without any Init. After a full _DeInit the pointer is already
    // null and this has no effect.
    SetClassStore(nullptr);
    fMetricsMgr.reset();  // after DeInit, before the logger and the name space are cleared
    fBootLogListener.Clear();
    fLogger.Clear();
    fFileSystemNamespace.Clear();
    // _DeInit sets the pointer to null after its own release, so the test keeps the single
    // reference from being given back twice.
    if (fIntlMgr != nullptr) {
        fIntlMgr->Release();
        fIntlMgr = nullptr;
    }
    fTokenLock.Lock();
    fTokens.clear();
    fTokenLock.Unlock();
}

// ---- Start-up and shut-down ------------------------------------------------

bool VProcess::Init(uint32 flags)
{
    // The first result stays valid for the object's life: even after DeInit, a further Init starts
    // nothing and repeats the old answer.
    if (fInitAttempted)
        return fInitResult;
    // Set before the work begins, so that DeInit also cleans up after a start-up that failed
    // halfway, and so that a nested Init call answers false instead of starting again.
    fInitAttempted = true;
    fInitResult = _Init(flags);
    return fInitResult;
}

bool VProcess::_Init(uint32 flags)
{
    // Read once, so one start-up reports all its steps to the same observer.
    void (*const observer)(const char*) = sStepObserver;
    Step(observer, "system version");
    const bool versionOK = DoCheckSystemVersion(SystemVersion_MacOS_10_12);
    VProcess* expected = nullptr;
    // Registers before the subsystems start, so that Get() already finds the object during the
    // later steps. From here on a failure leaves the object registered until DeInit, and that
    // includes the failed version check tested below.
    if (!sInstance.compare_exchange_strong(expected, this, std::memory_order_acq_rel) && expected != this)
        return false;  // another process object runs
    fFibered = (flags & kFibersFlag) != 0;
    if (!versionOK)
        return false;

    Step(observer, "intl manager");
    VIntlMgr* intl = VIntlMgr::Create(0, 0, 1);  // the system's dialect
    if (fIntlMgr != nullptr)
        fIntlMgr->Release();
    fIntlMgr = intl;
    if (fIntlMgr == nullptr)
        return false;

    Step(observer, "file kinds");
    // Has to be read before the Init call, since afterwards a manager exists either way. True
    // means that this object started it and _DeInit must stop it.
    fStartedFileKinds = VFileKindManager::sManager == nullptr;
    VFileKindManager::Init();

    Step(observer, "install folder");
    if (!_CheckCaseInsensitiveInstallFolder())
        return false;

    Step(observer, "task manager");
    fStartedTaskMgr = !VTaskMgr::sInstanceInited.load();
    if (!VTaskMgr::Init(this)) {
        // The manager did not start, so the flag is taken back; otherwise _DeInit would stop
        // something that never ran.
        fStartedTaskMgr = false;
        return false;
    }

    Step(observer, "debug manager");
    VDebugMgr::Get()->Init();

    Step(observer, "progress manager");
    fStartedProgress = VProgressManager::Get() == nullptr;
    VProgressManager::Init();

    Step(observer, "file systems");
    if (!_Init_FileSystems())
        return false;

    Step(observer, "class store");
    VJSONClassStore::MakeProcessClassStore();

    if ((flags & kLoggerFlag) != 0) {
        Step(observer, "logger");
        fLogger.Adopt(new VLogger());
        fBootLogListener.Adopt(new VBootLogListener());
        // The listener is attached before Start, so it is in place for the first entries the
        // running logger hands out.
        fLogger->AddLogListener(fBootLogListener.Get());
        fLogger->Start();
    }
    return true;
}

void VProcess::DeInit()
{
    // Nothing to undo without an attempted Init, and the second test makes repeated calls
    // harmless, such as an explicit DeInit followed by the destructor's.
    if (fInitAttempted && !fDeInitDone)
        _DeInit();
}

void VProcess::_DeInit()
{
    fDeInitDone = true;
    VProcess* expected = this;
    // From here on Get() answers null, so code that runs during the steps below can no longer
    // reach the process object that way.
    if (!sInstance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
        return;  // never registered: nothing was started
    void (*const observer)(const char*) = sStepObserver;
    if (fLogger) {
        Step(observer, "logger");
        // Stop ends the logger's task and hands the entries still in the
        // ring to the listeners, so nothing logged before the end is lost.
        VRefPtr<VLogger> logger(std::move(fLogger));
        // The member was emptied by the move above, so GetLogger answers null while the logger
        // stops. The local reference keeps the logger alive until the end of this block.
        logger->Stop();
        logger->Flush();
    }
    Step(observer, "debug manager");
    VDebugMgr::Get()->DeInit();
    if (fStartedTaskMgr) {
        Step(observer, "task manager");
        VTaskMgr::DeInit();
        fStartedTaskMgr = false;
    }
    if (fStartedFileKinds) {
        Step(observer, "file kinds");
        VFileKindManager::DeInit();
        fStartedFileKinds = false;
    }
    if (fStartedProgress) {
        Step(observer, "progress manager");
        VProgressManager::Deinit();
        fStartedProgress = false;
    }
    Step(observer, "intl manager");
    if (fIntlMgr != nullptr) {
        fIntlMgr->Release();
        fIntlMgr = nullptr;
    }
    // Last: the objects that the stopped subsystems released have used
    // their classes until now.
    if (GetClassStore() != nullptr) {
        Step(observer, "class store");
        SetClassStore(nullptr);
    }
}

bool VProcess::DoCheckSystemVersion(SystemVersion version)
{
    if (VSystem::IsSystemVersionOrAbove(version))
        return true;
    // Any version but 10.12 gets the 10.7 text, so a check for a further version needs its own
    // message here.
    const char* message = version == SystemVersion_MacOS_10_12 ? "This application needs at least OS X 10.12"
                                                               : "This application needs at least OS X 10.7";
    VSystem::DisplayNotification(VString("Initialization failed"), VString(message), 0, nullptr);
    return false;
}

// Looks for the resources folder a second time with the case of its first letter flipped, as in
// "Resources" and "resources". Where case is ignored both names reach the same folder, so they
// exist together or not at all; a difference shows that the volume tells them apart, and the
// start-up ends.
bool VProcess::_CheckCaseInsensitiveInstallFolder() const
{
    // No resources folder object means there is nothing to compare, which counts as passed.
    VRefPtr<VFolder> resources(RetainFolder(kFolderResources));
    if (!resources)
        return true;
    VFilePath path = resources->GetPath();
    VString name;
    path.GetName(name);
    VFilePath parent = path;
    parent.ToParent();
    // Linux volumes compare names with case: the check is a rule of volumes
    // that do not, and passes everywhere else.
    VString parentPosix;
    parent.GetPosixPath(parentPosix);
    if (!platform::FolderIgnoresCase(to_string(parentPosix).c_str()))
        return true;
    if (name.IsEmpty())
        return true;
    VString flipped = name;
    const UniChar first = flipped.GetUniChar(1);
    // Just the ASCII letters are flipped. With any other first character both paths are equal, so
    // the comparison below finds no difference and the check passes.
    UniChar changed = first;
    if (first >= u'a' && first <= u'z')
        changed = static_cast<UniChar>(first - u'a' + u'A');
    else if (first >= u'A' && first <= u'Z')
        changed = static_cast<UniChar>(first - u'A' + u'a');
    flipped.Remove(1, 1);
    flipped.Insert(changed, 1);
    VFilePath otherPath = parent;
    otherPath.ToSubFolder(flipped);
    VRefPtr<VFolder> other(new VFolder(otherPath));
    // Compares the two answers instead of asking for existence, so a program without a resources
    // folder passes: both are false.
    if (resources->Exists() != other->Exists()) {
        VSystem::DisplayNotification(VString("Initialization failed"),
                                     VString("Please install the application on a case insensitive file system."), 0,
                                     nullptr);
        return false;
    }
    return true;
}

bool VProcess::_Init_FileSystems()
{
    VError error = VE_OK;
    // When no documents folder is returned, the name stays unregistered and the start-up goes on.
    // A failed registration, in contrast, ends it.
    if (VRefPtr<VFolder> documents(VFolder::RetainSystemFolder(eFK_UserDocuments, false)); documents)
        error = fFileSystemNamespace->RegisterFileSystem(VString(".USER_HOME_DIRECTORY"), documents.Get(),
                                                         kFileSystemPrivate);
    VRefPtr<VFolder> resources(RetainFolder(kFolderResources));
    if (resources && error == VE_OK)
        error = fFileSystemNamespace->RegisterFileSystem(VString(".PRODUCT_RESOURCES"), resources.Get(), 0);
    if (error != VE_OK)
        return false;
    if (!resources)
        return true;
    VRefPtr<VFile> definitions(resources->RetainRelativeFile(VString("fileSystems.json"), FPS_NATIVE));
    // The definition file is optional: its absence is a success, but one that exists and does not
    // load makes Init fail.
    if (definitions && definitions->Exists())
        return fFileSystemNamespace->LoadFromDefinitionFile(definitions.Get()) == VE_OK;
    return true;
}

void VProcess::Run()
{
    // The task manager must already be up when Run is called, through an earlier Init or started
    // by the program itself. Otherwise there is no main task and Run returns without reaching its
    // own Init call.
    VTask* main = VTaskMgr::sInstanceInited.load() ? VTaskMgr::Get()->GetMainTask() : nullptr;
    if (main == nullptr || VTask::GetCurrent() != main || main->GetState() != TS_RUNNING)
        return;
    // The virtual Init answers its stored result when it was attempted.
    if (!Init(kLoggerFlag | kFileSystemNotifierFlag)) {
        const VString text("VApplication::DoInit failed");
        _ThrowError(VE_PROCESS_INIT_FAILED, &text);
        return;
    }
    // Errors left over from a start-up that succeeded are flushed here, ahead of the application's
    // own code.
    VTask::FlushErrors();
    // The process's messages are tied to the main task before messaging starts, so they have a
    // task to go to from the first one on.
    SetMessagingTask(main->GetID());
    StartMessaging();
    DoRun();
    DoQuit();
    // DoRun may return without anyone having asked to quit, so the task is marked here too;
    // IsRunning answers false from now on.
    main->Kill();
    StopMessaging();
}

void VProcess::QuitAsynchronously(const VString* /*reason*/)
{
    if (!VTaskMgr::sInstanceInited.load())
        return;
    if (VTask* main = VTaskMgr::Get()->GetMainTask()) {
        // Mark first, wake second. In the other order the message loop could wake, find the task
        // still alive and go back to waiting with nothing left to wake it.
        main->Kill();
        main->SetMessageQueueEvent();
    }
}

bool VProcess::IsRunning() const
{
    if (!VTaskMgr::sInstanceInited.load())
        return false;
    const VTask* main = VTaskMgr::Get()->GetMainTask();
    return main != nullptr && !main->IsDying();
}

// ---- Shared services ---------------------------------------------------------

void VProcess::SetClassStore(VJSONClassStore* store)
{
    // The new store is retained before the old one is released, so setting the same store again
    // cannot drop its last reference in between.
    if (store != nullptr)
        store->Retain();
    if (VJSONClassStore* old = fClassStore.exchange(store, std::memory_order_acq_rel))
        old->Release();
}

VRefPtr<VJSONObject> VProcess::GetClassObject(const VString& storeName, const VString& className) const
{
    VJSONClassStore* store = GetClassStore();
    if (store == nullptr || !store->GetName().EqualToStringRaw(storeName))
        return {};
    return store->GetClassObject(className, false);
}

VLogger* VProcess::GetLogger(EMessageLevel level) const
{
    VLogger* logger = fLogger.Get();
    return logger != nullptr && logger->ShouldLog(level) ? logger : nullptr;
}

VString VProcess::GetLogSourceIdentifier() const
{
    return fProductName.IsEmpty() ? GetDefaultLogSourceIdentifier() : fProductName;
}

VString VProcess::GetDefaultLogSourceIdentifier()
{
    // A bundle name that is present but empty counts as missing, and the executable's name is used
    // instead.
    if (const auto name = platform::MainBundleInfoValue("CFBundleName"); name && !name->empty())
        return FromUTF8(*name);
    const std::string& path = platform::ExecutablePath();
    const size_t slash = path.rfind('/');
    // For "/usr/bin/tool" the last slash is at index 8, and the text from index 9 on is "tool". A
    // path without a slash is taken whole.
    return FromUTF8(slash == std::string::npos ? path : path.substr(slash + 1));
}

VFilePath VProcess::GetExecutableFilePath() const
{
    const std::string& path = platform::ExecutablePath();
    // An unknown executable path ends up as an invalid VFilePath. RetainFolder turns that into
    // null, which the install folder check and _Init_FileSystems treat as having no resources.
    if (path.empty())
        return VFilePath();
    return VFilePath(FromUTF8(path), FPS_POSIX);
}

VFile* VProcess::RetainExecutableFile() const
{
    return new VFile(GetExecutableFilePath());
}

VFilePath VProcess::GetExecutableFolderPath() const
{
    VFilePath path = GetExecutableFilePath();
    if (path.IsValid())
        path.ToParent();
    return path;
}

VFolder* VProcess::RetainFolder(uint32 kind) const
{
    const VFilePath executable = GetExecutableFolderPath();
    if (!executable.IsValid())
        return nullptr;
    // In a bundle the executable lies in Contents/MacOS; outside one its own
    // folder stands for the bundle and for its Contents folder.
    VFilePath contents = executable;
    VFilePath bundle = executable;
    // For an executable in X.app/Contents/MacOS, contents becomes X.app/Contents and bundle,
    // copied from it afterwards, X.app. The copy has to follow the first ToParent, or both would
    // end up at the same level.
    if (platform::IsInsideBundle()) {
        contents.ToParent();
        bundle = contents;
        bundle.ToParent();
    }
    VFilePath path;
    switch (kind) {
        case kFolderBundle: path = bundle; break;
        case kFolderExecutable: path = executable; break;
        case kFolderContents: path = contents; break;
        case kFolderResources:
            path = contents;
            path.ToSubFolder(VString("Resources"));
            break;
        case kFolderNativeComponents:
            path = contents;
            path.ToSubFolder(VString("Native Components"));
            break;
        case kFolderDTDs:
        case kFolderJSONSchemas:
        case kFolderXSDs:
        case kFolderXSLs: {
            path = contents;
            path.ToSubFolder(VString("Resources"));
            // The last branch catches whatever is left, so a kind added to the cases above needs
            // its own test here, or it would get the "XSL" folder.
            const char* name = kind == kFolderDTDs          ? "DTD"
                               : kind == kFolderJSONSchemas ? "JSONSchemas"
                               : kind == kFolderXSDs        ? "XSD"
                                                            : "XSL";
            path.ToSubFolder(VString(name));
            break;
        }
        default: return nullptr;
    }
    return new VFolder(path);
}

VFile* VProcess::RetainFile(uint32 kind, const VString& name, uint32 fallbackKind) const
{
    VFile* result = nullptr;
    if (VRefPtr<VFolder> folder(RetainFolder(kind)); folder) {
        VRefPtr<VFile> file(new VFile(*folder, name, FPS_POSIX));
        if (file->Exists())
            result = file.Forget();
    }
    // 0 stands for "no fallback"; none of the folder kinds has that value.
    if (result != nullptr || fallbackKind == 0)
        return result;
    VRefPtr<VFolder> fallback(RetainFolder(fallbackKind));
    if (!fallback)
        return nullptr;
    if (fallback->Exists()) {
        VRefPtr<VFile> file(new VFile(*fallback, name, FPS_NATIVE));
        if (file->Exists())
            result = file.Forget();
    }
    return result;
}

// Tries, in this order, a folder reached through an alias named like the product, then a plain
// folder of that name, then creating that folder, and for machine-wide kinds at last the user's
// folder. The caller owns the returned reference.
VFolder* VProcess::RetainProductSystemFolder(ESystemFolderKind kind, bool create) const
{
    ESystemFolderKind fallback = eFK_None;
    if (!ProductFolderKind(kind, fallback))
        return VFolder::RetainSystemFolder(kind, create);
    VRefPtr<VFolder> system(VFolder::RetainSystemFolder(kind, create));
    if (!system)
        return nullptr;
    VRefPtr<VFolder> candidate;
    {
        VRefPtr<VFile> alias(system->RetainRelativeFile(fProductFolderName, FPS_NATIVE));
        VFilePath target;
        if (alias && alias->Exists() && alias->IsAliasFile()) {
            // A broken alias is no error for the caller: its failure is kept quiet, candidate
            // stays empty and the plain folder below is used.
            StErrorContextInstaller quiet(false, false);
            if (alias->ResolveAlias(target) == VE_OK && target.IsFolder())
                candidate.Adopt(new VFolder(target));
        }
    }
    if (!candidate)
        candidate.Adopt(new VFolder(*system, fProductFolderName, FPS_NATIVE));
    if (candidate->Exists())
        return candidate.Forget();
    // The fallback belongs to creation. A lookup that finds no folder answers null without trying
    // the user's one.
    if (!create)
        return nullptr;
    if (fallback != eFK_None) {
        bool made = false;
        {
            // Failing here is an expected case, for instance for a user without rights to the
            // shared folder, so errors stay quiet while the fallback can still succeed.
            StErrorContextInstaller quiet(false, false);
            made = candidate->CreateRecursive(true) == VE_OK;
            if (made) {
                // Writable by all, and sticky, so that no user can remove or
                // rename another user's files in the shared folder.
                VString posix;
                candidate->GetPlatformPath(posix, FPS_POSIX);
                made = platform::SetPermissions(to_string(posix).c_str(), 01777, true) == 0;
            }
        }
        if (made)
            return candidate.Forget();
        // Goes one level deep at most. If eFK_CommonPreferences cannot be made, the call repeats
        // with eFK_UserPreferences, whose own fallback is eFK_None, so it passes this block and
        // ends at the creation below.
        return RetainProductSystemFolder(fallback, true);
    }
    if (candidate->CreateRecursive(false) == VE_OK)
        return candidate.Forget();
    return nullptr;
}

void VProcess::GetBuildNumber(VString& out) const
{
    out.Clear();
    const int32 at = FindBuild(fProductVersion);
    if (at <= 0)
        return;
    // Skips the 6 characters of "build ". In "7.1 build 7.123" the word starts at 5, so the text
    // is taken from 11 with length 15 - 11 + 1 = 5, giving "7.123".
    out = fProductVersion.GetSubString(at + 6, fProductVersion.GetLength() - (at + 6) + 1);
    TrimBlanks(out);
}

uint32 VProcess::GetChangeListNumber() const
{
    VString build;
    GetBuildNumber(build);
    // Searches backwards from the end. For the build "7.123" the dot is at 2, and the 5 - 2 = 3
    // characters after it give 123.
    const int32 dot = build.FindUniChar(u'.', build.GetLength(), true);
    if (dot <= 0)
        return 0;
    return static_cast<uint32>(build.GetSubString(dot + 1, build.GetLength() - dot).GetLong());
}

void VProcess::GetShortProductVersion(VString& out) const
{
    out = fProductVersion;
    const int32 at = FindBuild(fProductVersion);
    // With "7.1 build 7.123" this keeps the first 4 characters, "7.1 ", and the trim removes the
    // blank. A version without "build " is kept whole.
    if (at > 0)
        out.SubString(1, at - 1);
    TrimBlanks(out);
}

void VProcess::GetMainProductVersion(VString& out) const
{
    GetShortProductVersion(out);
    const int32 dot = out.FindUniChar(u'.', 1, false);
    // "7.1" becomes "7"; a version without a dot is left as it is.
    if (dot > 0)
        out.SubString(1, dot - 1);
}

void VProcess::_ReadProductName(VString& out) const
{
    // Without the key the output is not touched, so fProductName stays empty and
    // GetLogSourceIdentifier turns to the default name.
    if (const auto value = platform::MainBundleInfoValue("CFBundleName"))
        out = FromUTF8(*value);
}

void VProcess::_ReadProductVersion(VString& out) const
{
    if (const auto value = platform::MainBundleInfoValue("CFBundleShortVersionString"))
        out = FromUTF8(*value);
}

int32 VProcess::GetSystemID()
{
    return platform::CurrentProcessID();
}

bool VProcess::IsProcessRunning(int32 pid)
{
    return platform::IsProcessAlive(pid);
}

// ---- Activity tokens -----------------------------------------------------------

void VProcess::RegisterActivityToken(VActivityToken* token)
{
    fTokenLock.Lock();
    // The set holds plain pointers and each token once, however often it is registered. A token
    // has to be unregistered before it goes away, or its entry would keep the process looking
    // active.
    fTokens.insert(token);
    fTokenLock.Unlock();
}

void VProcess::UnregisterActivityToken(VActivityToken* token)
{
    fTokenLock.Lock();
    // The idle clock restarts when the last token is really removed. Unregistering an unknown
    // token leaves it alone, so it cannot lengthen the active period.
    if (fTokens.erase(token) != 0 && fTokens.empty())
        fIdleSince = VSystem::GetCurrentTime();
    fTokenLock.Unlock();
}

bool VProcess::HasSomeActivityTokens(uint32 milliseconds) const
{
    fTokenLock.Lock();
    // If the last token went at time 10000 and 5000 is asked for, the answer is true up to 14999
    // and false from 15000. With 0, just registered tokens count.
    const bool active = !fTokens.empty() || VSystem::GetCurrentTime() - fIdleSince < milliseconds;
    fTokenLock.Unlock();
    return active;
}

void VProcess::CleanBootLogListener()
{
    // Without a logger, as after the shut-down, the entries have nowhere to go and the listener is
    // simply dropped.
    if (fLogger && fBootLogListener) {
        for (const VValueBag* entry : fBootLogListener->RetainEntries()) {
            fLogger->LogBag(entry);
            // RetainEntries hands out each entry with a reference, which is given back once the
            // logger has been passed the entry.
            entry->Release();
        }
        fLogger->RemoveLogListener(fBootLogListener.Get());
    }
    fBootLogListener.Clear();
}

}  // namespace vemo

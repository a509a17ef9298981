#pragma once
// The process object: the one object per program that starts the toolbox,
// runs the application and shuts the toolbox down again. It holds what the
// whole process shares: the process logger, the process localizer, the
// default intl manager, the named file systems, the JSON class store, the
// metrics manager, the product name and version read from the main bundle,
// and the activity tokens of the running tasks. Applications derive from it.
//
// Start-up (Init) makes, in this order: the intl manager of the system
// language, the file kinds, the task manager with the calling thread as main
// task, the debug manager, the progress manager, the named file systems, the
// JSON class store "ostra" with its root classes and, with kLoggerFlag, the
// process logger. Shut-down runs in reverse, the class store last. A
// subsystem that was already running when Init reached it is left running
// by the shut-down, so a program (or a test) that started it keeps it.

#include <atomic>
#include <memory>
#include <set>

#include "toolbox/foundation/VCriticalSection.h"
#include "toolbox/foundation/VObject.h"
#include "toolbox/foundation/VRefPtr.h"
#include "toolbox/foundation/VString.h"
#include "toolbox/foundation/VSystem.h"
#include "toolbox/foundation/VTypes.h"
#include "toolbox/tasks/IMessageable.h"

namespace vemo {

class ILocalizer;
class VActivityToken;
class VBootLogListener;
class VFile;
class VFilePath;
class VFileSystemNamespace;
class VFolder;
class VIntlMgr;
class VJSONClassStore;
class VJSONObject;
class VLogger;
class VMetricsManager;
enum EMessageLevel : int32;
enum ESystemFolderKind : int32;

// The arguments of main, stored by the program's entry.
extern int sProcessCommandLineArgc;
extern char** sProcessCommandLineArgv;

class VProcess : public VObject, public virtual IMessageable {
public:
    // Bit of the Init flags that enables fibers.
    static constexpr uint32 kFibersFlag = 0x2;
    // Bit of the Init flags that creates and starts the process logger.
    static constexpr uint32 kLoggerFlag = 0x10;
    // Bit of the Init flags that makes the file-system change notifier
    // (read by VProcessIPC).
    static constexpr uint32 kFileSystemNotifierFlag = 0x40;

    // Folder kinds of RetainFolder.
    static constexpr uint32 kFolderBundle = MakeOsType("BNDL");
    static constexpr uint32 kFolderExecutable = MakeOsType("EXEC");
    static constexpr uint32 kFolderContents = MakeOsType("PLST");
    static constexpr uint32 kFolderResources = MakeOsType("RSRC");
    static constexpr uint32 kFolderNativeComponents = MakeOsType("NCMP");
    static constexpr uint32 kFolderDTDs = MakeOsType("DTDs");
    static constexpr uint32 kFolderJSONSchemas = MakeOsType("JSNs");
    static constexpr uint32 kFolderXSDs = MakeOsType("XSDs");
    static constexpr uint32 kFolderXSLs = MakeOsType("XSLs");

    // Reads the product name and version from the main bundle. Registers
    // nothing.
    VProcess();
    // Shuts down (when Init was attempted), then frees what the object owns.
    ~VProcess() override;
    VProcess(const VProcess&) = delete;
    VProcess& operator=(const VProcess&) = delete;

    // The registered process object, or null.
    static VProcess* Get() { return sInstance.load(std::memory_order_acquire); }

    // ---- Start-up and run --------------------------------------------------
    // Runs the start-up once; later calls answer the first result. False
    // when another process object is registered.
    virtual bool Init(uint32 flags);
    // Shuts down the start-up's work (once; the destructor calls it).
    void DeInit();
    // On the running main task: Init(0x50) when it was never attempted, then
    // DoRun and DoQuit with the process's messaging started.
    void Run();
    // Marks the main task as dying and wakes its message loop. Safe from any
    // thread; the signal handling calls it from its own thread.
    virtual void QuitAsynchronously(const VString* reason);
    // True while a main task exists and is not dying.
    bool IsRunning() const;

    // ---- Shared services ---------------------------------------------------
    // Borrowed; null before Init.
    VIntlMgr* GetIntlManager() const { return fIntlMgr; }
    bool IsFibered() const { return fFibered; }
    // Owned by the process object, for its whole life.
    VMetricsManager* GetMetricsManager() const { return fMetricsMgr.get(); }
    // The process logger (borrowed), null without kLoggerFlag or once the
    // shut-down began.
    VLogger* GetLogger() const { return fLogger.Get(); }
    // The logger when there is one and it logs that level, else null.
    VLogger* GetLogger(EMessageLevel level) const;
    // The source of log entries that name none: the product name.
    virtual VString GetLogSourceIdentifier() const;
    // The product name: the main bundle's "CFBundleName", else the
    // executable's file name.
    static VString GetDefaultLogSourceIdentifier();

    // The process localizer (not owned), null until the application sets it.
    ILocalizer* GetLocalizer() const { return fLocalizer.load(std::memory_order_acquire); }
    void SetLocalizer(ILocalizer* localizer) { fLocalizer.store(localizer, std::memory_order_release); }
    // The process's named file systems (borrowed).
    VFileSystemNamespace* GetFileSystemNamespace() const { return fFileSystemNamespace.Get(); }

    // The JSON class store (borrowed), null before the start-up made it and
    // after the shut-down released it. The JSON class model reaches it
    // through VJSONClassStore::GetProcessClassStore.
    VJSONClassStore* GetClassStore() const { return fClassStore.load(std::memory_order_acquire); }
    // Makes the store (retained; null for none) the class store, releasing
    // the previous one. The start-up sets its own (see
    // VJSONClassStore::MakeProcessClassStore); a test may lend another one
    // for a while. Not to be called while other tasks use the store.
    void SetClassStore(VJSONClassStore* store);
    // The class object of that name in the class store when the store bears
    // that name (both compared exactly); else null.
    virtual VRefPtr<VJSONObject> GetClassObject(const VString& storeName, const VString& className) const;

    // A new folder for the kind (the constants above; it need not exist), or
    // null for another kind. Outside an application bundle the executable's
    // folder stands for the bundle and its Contents folder.
    virtual VFolder* RetainFolder(uint32 kind) const;
    // The file `name` (a POSIX relative path) in the folder of `kind` when it
    // exists; else, with a fallback kind, the file of that name (native
    // style) in the fallback folder when it exists; else null.
    VFile* RetainFile(uint32 kind, const VString& name, uint32 fallbackKind) const;
    // The product's own folder in a system folder (for the kinds that have
    // one), or the system folder itself; created when asked. A machine-wide
    // product folder is made writable by all with the sticky bit, and falls
    // back to the user's own folder when it cannot be made.
    VFolder* RetainProductSystemFolder(ESystemFolderKind kind, bool create) const;

    VFilePath GetExecutableFilePath() const;
    VFile* RetainExecutableFile() const;
    VFilePath GetExecutableFolderPath() const;

    // Product name and version from the main bundle's Info.plist.
    const VString& GetProductName() const { return fProductName; }
    const VString& GetProductVersion() const { return fProductVersion; }
    const VString& GetProductFolderName() const { return fProductFolderName; }
    // The text after "build " in the version, trimmed; empty without one.
    void GetBuildNumber(VString& out) const;
    // The build number's part after its last '.', 0 without one.
    uint32 GetChangeListNumber() const;
    // The version before "build ", trimmed.
    void GetShortProductVersion(VString& out) const;
    // The short version before its first '.'.
    void GetMainProductVersion(VString& out) const;

    static int32 GetSystemID();
    static bool IsProcessRunning(int32 pid);

    // ---- Activity tokens ---------------------------------------------------
    void RegisterActivityToken(VActivityToken* token);
    void UnregisterActivityToken(VActivityToken* token);
    // True while a token is registered or for that long after the last went.
    bool HasSomeActivityTokens(uint32 milliseconds) const;

    // Hands the boot listener's entries to the logger again and drops it.
    void CleanBootLogListener();

protected:
    // Hooks of Run.
    virtual void DoRun() {}
    virtual void DoQuit() {}
    // Shows the "Initialization failed" alert and answers false when the
    // system is older than the version.
    virtual bool DoCheckSystemVersion(SystemVersion version);

    bool _Init(uint32 flags);
    void _DeInit();

    // Set by Run when it attempts Init itself.
    bool fInitAttempted = false;
    bool fInitResult = false;

private:
    friend struct VProcessTestAccess;

    bool _CheckCaseInsensitiveInstallFolder() const;
    bool _Init_FileSystems();
    void _ReadProductName(VString& out) const;
    void _ReadProductVersion(VString& out) const;

    static std::atomic<VProcess*> sInstance;
    // Test seam: told the name of each start-up and shut-down step as it
    // begins; null in production.
    static void (*sStepObserver)(const char* step);

    mutable VCriticalSection fTokenLock;
    std::set<VActivityToken*> fTokens;  // not retained
    uint32 fIdleSince;

    bool fFibered = false;
    bool fDeInitDone = false;
    // What the start-up started itself, and so stops again.
    bool fStartedFileKinds = false;
    bool fStartedTaskMgr = false;
    bool fStartedProgress = false;
    VIntlMgr* fIntlMgr = nullptr;  // one reference
    std::atomic<ILocalizer*> fLocalizer{nullptr};
    VRefPtr<VFileSystemNamespace> fFileSystemNamespace;
    VString fProductName;
    VString fProductVersion;
    VString fProductFolderName;
    VRefPtr<VLogger> fLogger;
    VRefPtr<VBootLogListener> fBootLogListener;
    std::unique_ptr<VMetricsManager> fMetricsMgr;
    std::atomic<VJSONClassStore*> fClassStore{nullptr};  // one reference, or null
};

}  // namespace vemo

// The process object: its start-up and shut-down, folders and files of the
// program, product version, activity tokens, the boot log listener, and the
// toolbox before a process object exists.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/Bundle.h"
#include "tests/support/ProcessTestAccess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestProcess.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFileKindManager.h"
#include "toolbox/files/VFileSystemNamespace.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VDebugMgr.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/foundation/VIntlMgr.h"
#include "toolbox/json/VJSONClassStore.h"
#include "toolbox/json/VJSONObject.h"
#include "toolbox/logging/VLogger.h"
#include "toolbox/logging/VProgressManager.h"
#include "toolbox/tasks/VActivityToken.h"
#include "toolbox/tasks/VBootLogListener.h"
#include "toolbox/tasks/VProcess.h"
#include "toolbox/tasks/VTask.h"
#include "toolbox/tasks/VTaskMgr.h"
#include "toolbox/values/VValueBag.h"
#include "toolbox/xml/ILocalizer.h"

namespace vemo {

namespace {

// What each step saw of the subsystems when it began.
struct StepRecord {
    // The step's name as the observer receives it; the order of these names is what the tests
    // compare.
    std::string step;
    // True when VProcess::Get() answered the watched object at that moment. The other process
    // fields are read through the object itself, so they stay readable while it is not registered.
    bool registered;
    bool intl;
    bool fileKinds;
    bool taskMgr;
    bool progress;
    bool logger;
    bool classStore;
};

// Shared by the tests that install the observer. Each of them clears it first, because steps are
// looked up by position and leftovers would shift every index.
std::vector<StepRecord> sSteps;
// Must be set before RecordStep is installed, since RecordStep dereferences it without a check. It
// dangles once the watched object's scope ends, so the observer has to be removed before another
// process object runs a step.
VProcess* sWatched = nullptr;

// Runs at the beginning of a step, so a subsystem shows as missing in the record of the step that
// makes it, and as present in the record of the step that ends it.
void RecordStep(const char* step)
{
    // The values are matched to the fields of StepRecord by position: a field added or moved there
    // must be added or moved here too. Several neighbours are bools, so the compiler would not
    // notice a swap.
    sSteps.push_back({step, VProcess::Get() == sWatched, sWatched->GetIntlManager() != nullptr,
                      VFileKindManager::sManager != nullptr, VTaskMgr::sInstanceInited.load(),
                      VProgressManager::Get() != nullptr, sWatched->GetLogger() != nullptr,
                      sWatched->GetClassStore() != nullptr});
}

// Joins the step names of the half-open range from `from` to `to` with commas: Names(0, 2) gives
// "system version,intl manager" after a full start.
std::string Names(size_t from, size_t to)
{
    std::string out;
    // The second condition keeps a wrong bound from reading past the end; too few steps then show
    // as a shorter text in the comparison.
    for (size_t i = from; i < to && i < sSteps.size(); ++i)
        out += (out.empty() ? "" : ",") + sSteps[i].step;
    return out;
}

TEST(VProcess, StartsAndStopsTheToolboxInOrder)
{
    // Has to come before the process object: Init answers false while the program's own process
    // object is registered. The next line checks that no task manager is left running either.
    test::StOwnProcess own;
    ASSERT_FALSE(VTaskMgr::sInstanceInited.load());
    sSteps.clear();
    size_t started = 0;
    {
        VProcess process;
        sWatched = &process;
        VProcessTestAccess::SetStepObserver(&RecordStep);
        ASSERT_TRUE(process.Init(VProcess::kLoggerFlag));
        // Marks the border between start-up and shut-down in the one list. With the ten names
        // expected below it is 10, so start-up fills indexes 0 to 9 and shut-down begins at 10.
        started = sSteps.size();
        EXPECT_EQ(Names(0, started),
                  "system version,intl manager,file kinds,install folder,task manager,debug manager,"
                  "progress manager,file systems,class store,logger");
        // Each step finds the ones before it done and the ones after it not.
        const StepRecord& taskStep = sSteps[4];
        EXPECT_TRUE(taskStep.registered && taskStep.intl && taskStep.fileKinds);
        EXPECT_FALSE(taskStep.taskMgr || taskStep.progress || taskStep.logger || taskStep.classStore);
        // Index 7 is "file systems", which follows the task manager (4) and the progress manager
        // (6).
        EXPECT_TRUE(sSteps[7].taskMgr && sSteps[7].progress);
        // Index 8 is the "class store" step itself. Its record is taken before the store is made,
        // so the store is still missing here and first shows at index 9.
        EXPECT_FALSE(sSteps[8].classStore || sSteps[8].logger);
        EXPECT_TRUE(sSteps[9].classStore);  // the logger comes after the class store
        EXPECT_FALSE(sSteps[9].logger);
        EXPECT_FALSE(sSteps[0].registered);  // the version check comes first
        EXPECT_TRUE(process.GetLogger()->IsStarted());
        // The store "ostra" with its root classes, the JSON class model's.
        VJSONClassStore* store = process.GetClassStore();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(VJSONClassStore::GetProcessClassStore(), store);
        EXPECT_EQ(to_string(store->GetName()), "ostra");
        EXPECT_EQ(store->GetCount(), 3u);
        const struct {
            const char* store;
            const char* name;
            bool found;
        } lookups[] = {
            {"ostra", "Object", true},  {"ostra", "Class", true},   {"ostra", "Function", true},
            {"ostra", "object", false}, {"Ostra", "Object", false}, {"", "Object", false},
        };
        for (const auto& row : lookups) {
            // Upper and lower case count in both names: "object" misses in "ostra", and "Object"
            // misses in "Ostra". A miss answers a null reference.
            VRefPtr<VJSONObject> found = process.GetClassObject(VString(row.store), VString(row.name));
            EXPECT_EQ(found.Get() != nullptr, row.found) << row.store << " " << row.name;
            if (row.found) {
                // The lookup by store name and the lookup in the store itself must give the very
                // same object, not an equal copy.
                EXPECT_EQ(found, store->GetClassObject(VString(row.name), false)) << row.name;
            }
        }
        // The thread that called Init has become the main task, although Run was not called.
        EXPECT_EQ(VTask::GetCurrent(), VTaskMgr::Get()->GetMainTask());
        EXPECT_TRUE(process.IsRunning());
    }
    // Removed only after the block, because the destructor's steps have to be recorded too, and
    // before anything else could call RecordStep with the dead sWatched.
    VProcessTestAccess::SetStepObserver(nullptr);
    // Shut-down is not the plain reverse of start-up: the file kinds go before the progress
    // manager, and the class store, made next to last, goes last.
    EXPECT_EQ(Names(started, sSteps.size()),
              "logger,debug manager,task manager,file kinds,progress manager,intl manager,class store");
    // Shut-down unregisters first: no step sees the process object, and the
    // logger is gone before anything else stops.
    for (size_t i = started; i < sSteps.size(); ++i)
        EXPECT_FALSE(sSteps[i].registered) << sSteps[i].step;
    EXPECT_FALSE(sSteps[started + 1].logger);
    // started + 2 is the "task manager" step, recorded before the manager stops; one step later,
    // at "file kinds", it is gone.
    EXPECT_TRUE(sSteps[started + 2].taskMgr);
    EXPECT_FALSE(sSteps[started + 3].taskMgr);
    // The class store outlives every other subsystem, so that the objects
    // they release still find their classes.
    for (size_t i = started; i < sSteps.size(); ++i)
        EXPECT_TRUE(sSteps[i].classStore) << sSteps[i].step;
    EXPECT_EQ(VProcess::Get(), nullptr);
    EXPECT_EQ(VJSONClassStore::GetProcessClassStore(), nullptr);
    EXPECT_FALSE(VTaskMgr::sInstanceInited.load());
    EXPECT_EQ(VFileKindManager::sManager, nullptr);
    EXPECT_EQ(VProgressManager::Get(), nullptr);
}

TEST(VProcess, SecondInitAnswersTheFirstAndMakesNothing)
{
    test::StOwnProcess own;
    VProcess process;
    ASSERT_TRUE(process.Init(0));
    VIntlMgr* intl = process.GetIntlManager();
    // The answer is true because the object already runs, but the new flags have no effect: the
    // logger asked for here is not made, and the managers of the first call stay in place.
    EXPECT_TRUE(process.Init(VProcess::kLoggerFlag));
    EXPECT_EQ(process.GetIntlManager(), intl);
    EXPECT_EQ(process.GetLogger(), nullptr);
}

TEST(VProcess, AnotherProcessObjectDoesNotStart)
{
    ASSERT_NE(test::ProgramProcess(), nullptr);
    {
        // The inner block makes the destructor run before the last checks, so they see what the
        // end of an object that failed to start leaves behind.
        VProcess second;
        EXPECT_FALSE(second.Init(0));
        EXPECT_EQ(VProcess::Get(), test::ProgramProcess());
    }
    // Its end stopped nothing of the program's.
    EXPECT_EQ(VProcess::Get(), test::ProgramProcess());
    EXPECT_TRUE(VTaskMgr::sInstanceInited.load());
    EXPECT_NE(VTask::GetCurrent(), nullptr);
}

TEST(VProcess, RunWithoutAMainTaskDoesNothing)
{
    VProcess* process = test::ProgramProcess();
    ASSERT_NE(process, nullptr);
    bool ran = false;
    // The new thread is not a task of the toolbox, so Run has to return at once instead of
    // entering the main loop. If it did not, join would wait forever.
    std::thread other([&] {
        process->Run();  // not the main task
        ran = true;
    });
    other.join();
    // Reading the plain bool is free of a race only because join comes before it.
    EXPECT_TRUE(ran);
    EXPECT_TRUE(process->IsRunning());
}

// Takes over the caller's reference and releases it, so it can be wrapped directly around a Retain
// call. A null folder gives "(null)", which lets tables expect a missing folder as text.
std::string Posix(VFolder* folder)
{
    if (folder == nullptr)
        return "(null)";
    VString text;
    folder->GetPlatformPath(text, FPS_POSIX);
    folder->Release();
    return to_string(text);
}

TEST(VProcess, FoldersOfTheProgram)
{
    const VProcess* process = test::ProgramProcess();
    ASSERT_NE(process, nullptr);
    // The slash at the end matters for the two parent_path calls below: from "/x/Contents/MacOS/"
    // the first strips just the slash and the second gives "/x/Contents".
    const std::string executable = platform::ExecutableFolder() + "/";
    // In a bundle (heap-mode runs) the executable lies in Contents/MacOS;
    // outside one its folder stands for the bundle and its Contents folder.
    const std::string contents = platform::IsInsideBundle()
                                     ? std::filesystem::path(executable).parent_path().parent_path().string() + "/"
                                     : executable;
    const std::string bundle = platform::IsInsideBundle() ? platform::MainBundleFolder() + "/" : executable;
    struct Row {
        uint32 kind;
        std::string expected;
    };
    // The last two rows are kinds the process does not know; it answers null for them rather than
    // some default folder.
    const Row rows[] = {
        {VProcess::kFolderBundle, bundle},
        {VProcess::kFolderExecutable, executable},
        {VProcess::kFolderContents, contents},
        {VProcess::kFolderResources, contents + "Resources/"},
        {VProcess::kFolderNativeComponents, contents + "Native Components/"},
        {VProcess::kFolderDTDs, contents + "Resources/DTD/"},
        {VProcess::kFolderJSONSchemas, contents + "Resources/JSONSchemas/"},
        {VProcess::kFolderXSDs, contents + "Resources/XSD/"},
        {VProcess::kFolderXSLs, contents + "Resources/XSL/"},
        {MakeOsType("ABCD"), "(null)"},
        {0, "(null)"},
    };
    for (const Row& row : rows) {
        VString kind;
        // The four-letter text of the kind serves only to name the row when a check fails.
        kind.FromOsType(row.kind);
        EXPECT_EQ(Posix(process->RetainFolder(row.kind)), row.expected) << to_string(kind);
    }
}

TEST(VProcess, RetainFileLooksInTheFolderThenTheFallback)
{
    const VProcess* process = test::ProgramProcess();
    ASSERT_NE(process, nullptr);
    // The process id keeps test programs that run at the same time from finding or removing each
    // other's file.
    const std::string name = "vemo-test-" + std::to_string(::getpid()) + ".prm";
    const std::string path = platform::ExecutableFolder() + "/" + name;
    EXPECT_EQ(process->RetainFile(VProcess::kFolderExecutable, VString(name.c_str()), 0), nullptr);
    // A file only in the fallback folder is not found without the fallback.
    const std::string missing = "vemo-test-missing-" + std::to_string(::getpid());
    EXPECT_EQ(process->RetainFile(VProcess::kFolderResources, VString(missing.c_str()), 0), nullptr);
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the lookup that has to find it.
    std::ofstream(path) << "{}";
    VFile* file = process->RetainFile(VProcess::kFolderExecutable, VString(name.c_str()), 0);
    ASSERT_NE(file, nullptr);
    VString text;
    file->GetPlatformPath(text, FPS_POSIX);
    EXPECT_EQ(to_string(text), path);
    file->Release();
    // The file is not in the resources folder, so it can only come from the fallback, the
    // executable folder.
    file = process->RetainFile(VProcess::kFolderResources, VString(name.c_str()), VProcess::kFolderExecutable);
    EXPECT_NE(file, nullptr);
    if (file != nullptr)
        file->Release();
    std::filesystem::remove(path);
}

TEST(VProcess, ProductVersionParts)
{
    struct Row {
        const char* version;
        const char* build;
        uint32 changeList;
        const char* shortVersion;
        const char* mainVersion;
    };
    // The word "build" splits the text, in either case. For " 20.4 Build \t12\t" the build is "12"
    // without its blanks and tabs, and the short version is "20.4". The change list is the number
    // after the build's last dot: 78 for "456.78", 3 for "1.2.3", and 0 for "12", which has no
    // dot. The main version ends at the first dot.
    const Row rows[] = {
        {"1.2.3 build 456.78", "456.78", 78, "1.2.3", "1"},
        {"1.2.3", "", 0, "1.2.3", "1"},
        {" 20.4 Build \t12\t", "12", 0, "20.4", "20"},
        {"7 build 1.2.3", "1.2.3", 3, "7", "7"},
        {"", "", 0, "", ""},
    };
    VProcess process;  // not started: only its version is read
    for (const Row& row : rows) {
        VProcessTestAccess::SetProductVersion(process, VString(row.version));
        // One string goes through all getters, so each must overwrite it even when its answer is
        // empty: in the second row the build number has to replace the "1" left by the first row.
        VString text;
        process.GetBuildNumber(text);
        EXPECT_EQ(to_string(text), row.build) << row.version;
        EXPECT_EQ(process.GetChangeListNumber(), row.changeList) << row.version;
        process.GetShortProductVersion(text);
        EXPECT_EQ(to_string(text), row.shortVersion) << row.version;
        process.GetMainProductVersion(text);
        EXPECT_EQ(to_string(text), row.mainVersion) << row.version;
    }
}

TEST(VProcess, ProductFolderInAUserFolder)
{
    test::TempFolder temp;
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards `saved`
    // is used only to tell an unset variable from an empty one.
    const std::string savedText = saved != nullptr ? saved : "";
    ::setenv("XDG_DATA_HOME", temp.Path().c_str(), 1);
    VProcess process;
    VProcessTestAccess::SetProductFolderName(process, VString("Produit"));
    const std::string expected = temp.Path().string() + "/Produit/";
    // Asked first without creation, the folder must be missing and stay so; the same call with
    // true then makes it.
    EXPECT_EQ(Posix(process.RetainProductSystemFolder(eFK_UserApplicationData, false)), "(null)");
    EXPECT_EQ(Posix(process.RetainProductSystemFolder(eFK_UserApplicationData, true)), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    // A link of the product's name stands for the folder it names.
    std::filesystem::remove(expected);
    std::filesystem::create_directory(temp.Path() / "elsewhere");
    // The answer below is the target's path, not the link's, so the link has been resolved.
    std::filesystem::create_directory_symlink(temp.Path() / "elsewhere", temp.Path() / "Produit");
    EXPECT_EQ(Posix(process.RetainProductSystemFolder(eFK_UserApplicationData, false)),
              temp.Path().string() + "/elsewhere/");
    // Kinds without a product folder answer the system folder itself.
    EXPECT_EQ(Posix(process.RetainProductSystemFolder(eFK_UserDesktop, false)),
              Posix(VFolder::RetainSystemFolder(eFK_UserDesktop, false)));
    // The environment belongs to the whole test program, so later tests would otherwise look for
    // user data in the removed temporary folder.
    if (saved != nullptr)
        ::setenv("XDG_DATA_HOME", savedText.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(VProcess, ActivityTokens)
{
    VProcess* process = test::ProgramProcess();
    ASSERT_NE(process, nullptr);
    VProcess idle;  // no task ever ran for it
    EXPECT_FALSE(idle.HasSomeActivityTokens(0));
    auto* token = new VActivityToken(VString("Running task test"));
    EXPECT_TRUE(process->HasSomeActivityTokens(0));
    process->RegisterActivityToken(token);  // once only
    token->Release();
    // The token is already released here. Asked with 60000, the process still answers true,
    // because an activity that ended a short while ago counts as well.
    EXPECT_TRUE(process->HasSomeActivityTokens(60000));  // it just went idle
}

TEST(VProcess, BootLogListenerKeepsTheNewestEntriesOnly)
{
    VRefPtr<VBootLogListener> listener(new VBootLogListener());
    std::vector<VValueBag*> made;
    // 500 entries more than fit, numbered from 0 in the order they are handed over. Entries 0 to
    // 499 have to be dropped, so the oldest one kept is number 500.
    for (int i = 0; i < static_cast<int>(VBootLogListener::kCapacity) + 500; ++i) {
        auto* bag = new VValueBag();
        bag->SetLong("n", i);
        made.push_back(bag);
    }
    // A vector of VValueBag* does not convert to a vector of const VValueBag*, hence the copy. The
    // listener must hold its own references, as the test gives up its own right after.
    listener->Put(std::vector<const VValueBag*>(made.begin(), made.end()));
    for (VValueBag* bag : made)
        bag->Release();
    ASSERT_EQ(listener->GetCount(), VBootLogListener::kCapacity);
    // The entries come with a reference each, which the loop at the end gives back.
    std::vector<const VValueBag*> kept = listener->RetainEntries();
    int32 first = -1;
    kept.front()->GetLong("n", first);
    EXPECT_EQ(first, 500);
    for (const VValueBag* bag : kept)
        bag->Release();
}

// Counts entries and keeps none of the bags, so it has no references to give back. The counter is
// atomic so that Put may run on another thread than the one that reads it.
class CountingListener : public VObject, public ILogListener {
public:
    void Put(const std::vector<const VValueBag*>& entries) override { fCount += static_cast<int>(entries.size()); }
    std::atomic<int> fCount{0};
};

TEST(VProcess, CleanBootLogListenerHandsTheEntriesOnce)
{
    test::StOwnProcess own;
    VProcess process;
    ASSERT_TRUE(process.Init(VProcess::kLoggerFlag));
    VLogger* logger = process.GetLogger();
    ASSERT_NE(logger, nullptr);
    logger->LogMessage(EML_Information, VString("one"), VString("test"));
    // Without this flush the message might still be waiting when `later` is added; it would then
    // reach that listener directly, and the count would no longer prove the handing over.
    logger->Flush();  // the boot listener keeps it
    VRefPtr<CountingListener> later(new CountingListener());
    logger->AddLogListener(later.Get());
    process.CleanBootLogListener();  // hands it to the logger again
    logger->Flush();
    EXPECT_EQ(later->fCount.load(), 1);
    process.CleanBootLogListener();  // the boot listener is gone
    logger->Flush();
    EXPECT_EQ(later->fCount.load(), 1);
    // Taken out before its reference goes. `later` is declared after `process`, so it is destroyed
    // first, while the logger is still alive.
    logger->RemoveLogListener(later.Get());
}

TEST(VProcess, LoggerIsGoneOnceTheShutDownBegan)
{
    test::StOwnProcess own;
    sSteps.clear();
    {
        VProcess process;
        sWatched = &process;
        ASSERT_TRUE(process.Init(VProcess::kLoggerFlag));
        ASSERT_NE(process.GetLogger(), nullptr);
        // Installed after Init, so the list holds shut-down steps alone and index 0 is "logger".
        VProcessTestAccess::SetStepObserver(&RecordStep);
    }
    VProcessTestAccess::SetStepObserver(nullptr);
    ASSERT_GE(sSteps.size(), 2u);
    EXPECT_TRUE(sSteps[0].logger);  // "logger": being stopped
    EXPECT_FALSE(sSteps[1].logger);
}

TEST(VProcess, ErrorsBeforeTheProcessObjectExist)
{
    test::StOwnProcess own;
    // Tasks without a process object: errors are not recorded.
    ASSERT_TRUE(VTaskMgr::Init(nullptr));
    EXPECT_FALSE(VErrorBase::ProcessExists());
    // Without a process object nothing is recorded for the task, so the last error stays VE_OK.
    _ThrowError(VE_STREAM_EOF);
    EXPECT_EQ(VTask::GetLastError(), VE_OK);
    VRefPtr<VErrorBase> error(new VErrorBase(VE_FILE_NOT_FOUND));
    char buffer[128];
    // Goes in as the room in the buffer and comes back as the length written, which the text is
    // then built from.
    int size = sizeof buffer;
    EXPECT_EQ(error->DebugDump(buffer, size), VTC_UTF_8);
    const std::string line(buffer, static_cast<size_t>(size));
    // rfind with position 0 tests for a prefix only: the task ID that follows differs from run to
    // run.
    EXPECT_EQ(line.rfind("Error code: 600, component: 'vemo', task ID: ", 0), 0u) << line;
    // Undoes the Init made by hand above; no process object is there to stop the task manager.
    VTaskMgr::DeInit();
}

TEST(VProcess, ErrorsAreRecordedOnceItExists)
{
    ASSERT_TRUE(VErrorBase::ProcessExists());
    _ThrowError(VE_STREAM_EOF);
    EXPECT_EQ(VTask::GetLastError(), VE_STREAM_EOF);
    // The error was recorded for the task that runs all the tests; left in place, it would show up
    // as the last error in a later one.
    VTask::FlushErrors();
}

// Knows a single key. For any other it answers false and leaves the text alone, which makes
// LocalizeString use the caller's fallback, or an empty text when the fallback is null.
class TableLocalizer : public ILocalizer {
public:
    bool LocalizeStringWithKey(const VString& key, VString& text) override
    {
        if (!key.EqualToStringRaw(VString("GREETING")))
            return false;
        text = VString("Bonjour");
        return true;
    }
};

TEST(VProcess, LocalizeStringAsksTheProcessLocalizer)
{
    VProcess* process = test::ProgramProcess();
    ASSERT_NE(process, nullptr);
    TableLocalizer localizer;
    struct Row {
        const char* key;
        const char* fallback;
        const char* expected;
    };
    const Row withLocalizer[] = {{"GREETING", "Hello", "Bonjour"}, {"OTHER", "Other", "Other"}, {"OTHER", nullptr, ""}};
    process->SetLocalizer(&localizer);
    for (const Row& row : withLocalizer)
        EXPECT_EQ(to_string(LocalizeString(VString(row.key), row.fallback)), row.expected) << row.key;
    // The localizer lives on this test's stack while the process object outlives the test, so it
    // must be taken out before the end. The same key then gives the fallback "Hello" instead of
    // "Bonjour".
    process->SetLocalizer(nullptr);
    EXPECT_EQ(to_string(LocalizeString(VString("GREETING"), "Hello")), "Hello");
}

TEST(VProcess, NamedFileSystemsOfTheProcess)
{
    VProcess* process = test::ProgramProcess();
    ASSERT_NE(process, nullptr);
    VRefPtr<VFolder> registered(
        process->GetFileSystemNamespace()->RetainFileSystemRootFolder(VString(".PRODUCT_RESOURCES"), 0));
    ASSERT_TRUE(registered);
    // Forget hands the reference over to Posix, which releases it. Passing the bare pointer of the
    // VRefPtr would release it twice.
    EXPECT_EQ(Posix(registered.Forget()), Posix(process->RetainFolder(VProcess::kFolderResources)));
    VRefPtr<VFolder> home(
        process->GetFileSystemNamespace()->RetainFileSystemRootFolder(VString(".USER_HOME_DIRECTORY"), 0));
    ASSERT_TRUE(home);
    // The name ".USER_HOME_DIRECTORY" leads to the folder of the kind eFK_UserDocuments.
    EXPECT_EQ(Posix(home.Forget()), Posix(VFolder::RetainSystemFolder(eFK_UserDocuments, false)));
}

}  // namespace

}  // namespace vemo

// The file-system change notifier on real folders: the changes reach the
// watching task (the main task here) as messages.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <utime.h>

#include "tests/support/TempFolder.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VErrorBase.h"
#include "toolbox/tasks/VFileSystemNotifier.h"
#include "toolbox/tasks/VTask.h"

namespace vemo {

namespace {

namespace fs = std::filesystem;
using Kind = VFileSystemNotifier::EventKind;

// One handler call: the kind and its paths.
struct Call {
    Kind kind;
    std::vector<std::string> paths;
};

// The calls are kept without a lock because the handler runs from the main task's messages, the
// same task that reads fCalls in the tests. Nothing is recorded while a test merely sleeps; it has
// to execute messages.
class Recorder : public VFileSystemNotifier::IEventHandler {
public:
    void DoFileSystemEvents(const std::vector<VFilePath>& paths, Kind kind) override
    {
        Call call{kind, {}};
        for (const VFilePath& path : paths) {
            VString text;
            path.GetPosixPath(text);
            call.paths.push_back(to_string(text));
        }
        fCalls.push_back(std::move(call));
    }
    // Every path reported with the kind.
    std::set<std::string> Paths(Kind kind) const
    {
        // The set merges all calls of one kind, so a path reported twice shows once and the order
        // is lost. Tests that care about either look at fCalls itself.
        std::set<std::string> out;
        for (const Call& call : fCalls) {
            if (call.kind == kind)
                out.insert(call.paths.begin(), call.paths.end());
        }
        return out;
    }
    std::vector<Call> fCalls;
};

// Executes the main task's messages until `done` or 20 s went by.
template <class Predicate>
bool ExecuteUntil(Predicate done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        // The condition is tested before the clock, so a condition that already holds returns true
        // without executing any message. The 20 s only bound a failing test; a passing one leaves
        // as soon as the condition holds.
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        VTask::ExecuteMessagesWithTimeout(20, false);
    }
    return true;
}

// Executes the messages for a while, for tests that something does not come.
void ExecuteFor(int milliseconds)
{
    // A plain sleep would prove nothing here: reports would stay in the queue and the recorder
    // would be empty for the wrong reason.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        VTask::ExecuteMessagesWithTimeout(20, false);
}

void Touch(const fs::path& path)
{
    // Append mode creates a missing file and keeps the content of an existing one. No byte is
    // written, so tests that need a modification use ShiftTime instead.
    std::ofstream(path, std::ios::app) << "";
}

// Moves the item's modification time one minute back or forth.
void ShiftTime(const fs::path& path, int seconds)
{
    struct stat status;
    // A failed ASSERT in a helper leaves only the helper, and the calling test goes on with its
    // next line.
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The access time is passed back as read, so that only the modification time moves. utimbuf
    // holds whole seconds; a shift of 60 is a clear change whatever fraction is dropped.
    utimbuf times{status.st_atime, status.st_mtime + seconds};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Every test starts from the same tree: old.txt, sub/ and sub/inner.txt exist before Watch is
// called, so they belong to the starting state and must not be reported as added.
class FileSystemNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The watched folder lies one level below the temporary folder, so a test can delete it or
        // make a sibling beside it.
        fRoot = fTemp.Path() / "watched";
        fs::create_directories(fRoot / "sub");
        Touch(fRoot / "old.txt");
        Touch(fRoot / "sub" / "inner.txt");
    }
    // Errors belong to the task, which outlives the fixture, so they are cleared here rather than
    // left for the next test.
    void TearDown() override { VTask::FlushErrors(); }

    VError Watch(Kind kinds, int latency = 50)
    {
        // The folder is kept in a member because tests pass the same one again to start further
        // watches or to stop this one.
        fFolder.Adopt(new VFolder(VString((fRoot.string() + "/").c_str()), FPS_POSIX));
        return fNotifier.StartWatchingForChanges(*fFolder, kinds, &fRecorder, latency);
    }
    std::string P(const fs::path& relative, bool folder = false) const
    {
        // Builds the text the recorder is expected to hold. P("made", true) gives the root's path
        // followed by "/made/", while P("new.txt") has no slash at its end.
        return (fRoot / relative).string() + (folder ? "/" : "");
    }

    test::TempFolder fTemp;
    fs::path fRoot;
    Recorder fRecorder;
    // Members are destroyed in reverse order, so the notifier goes before the recorder it reports
    // to and before the temporary folder. Keep it declared after both.
    VFileSystemNotifier fNotifier;
    VRefPtr<VFolder> fFolder;
};

const Kind kAll =
    VFileSystemNotifier::kFileModified | VFileSystemNotifier::kFileAdded | VFileSystemNotifier::kFileDeleted;

TEST_F(FileSystemNotifierTest, CreatedOnlyWatchReportsNothingElse)
{
    ASSERT_EQ(Watch(VFileSystemNotifier::kFileAdded), VE_OK);
    // The two unwanted changes come before the wanted one, so they have had their chance to be
    // reported by the time the new file is.
    fs::remove(fRoot / "old.txt");
    ShiftTime(fRoot / "sub" / "inner.txt", 60);
    Touch(fRoot / "new.txt");
    ASSERT_TRUE(ExecuteUntil([&] { return !fRecorder.fCalls.empty(); }));
    // The wait above ends at the first call. The extra time lets a second, unwanted call arrive
    // before the count is checked.
    ExecuteFor(200);
    ASSERT_EQ(fRecorder.fCalls.size(), 1u);
    EXPECT_EQ(fRecorder.fCalls[0].kind, VFileSystemNotifier::kFileAdded);
    EXPECT_EQ(fRecorder.fCalls[0].paths, std::vector<std::string>{P("new.txt")});
}

TEST_F(FileSystemNotifierTest, TouchingReportsFilesNotFolders)
{
    ASSERT_EQ(Watch(kAll), VE_OK);
    // Both items get a new time, but only the file may be reported. The exact set below would fail
    // on "sub" with or without its slash.
    ShiftTime(fRoot / "sub", 60);
    ShiftTime(fRoot / "sub" / "inner.txt", 60);
    ASSERT_TRUE(ExecuteUntil([&] { return !fRecorder.fCalls.empty(); }));
    ExecuteFor(200);
    EXPECT_EQ(fRecorder.Paths(VFileSystemNotifier::kFileModified), std::set<std::string>{P("sub/inner.txt")});
    EXPECT_TRUE(fRecorder.Paths(VFileSystemNotifier::kFileAdded).empty());
    EXPECT_TRUE(fRecorder.Paths(VFileSystemNotifier::kFileDeleted).empty());
}

TEST_F(FileSystemNotifierTest, ANewFolderEndsWithASlashAndDSStoreIsNeverReported)
{
    ASSERT_EQ(Watch(kAll), VE_OK);
    // This file is made first, so a report of it would land beside or before the one for the
    // folder and spoil the exact set.
    Touch(fRoot / ".DS_Store");
    fs::create_directory(fRoot / "made");
    ASSERT_TRUE(ExecuteUntil([&] { return !fRecorder.fCalls.empty(); }));
    ExecuteFor(200);
    EXPECT_EQ(fRecorder.Paths(VFileSystemNotifier::kFileAdded), std::set<std::string>{P("made", true)});
}

TEST_F(FileSystemNotifierTest, RunsOfOneKindInOrder)
{
    // Two files made and one deleted in one burst: one call for each kind.
    ASSERT_EQ(Watch(kAll, 400), VE_OK);
    // The latency of 400 ms is meant to span all three changes, so that they are gathered before
    // anything is delivered.
    Touch(fRoot / "a.txt");
    Touch(fRoot / "b.txt");
    fs::remove(fRoot / "old.txt");
    ASSERT_TRUE(ExecuteUntil([&] { return fRecorder.fCalls.size() >= 2; }));
    ExecuteFor(200);
    ASSERT_EQ(fRecorder.fCalls.size(), 2u);
    // The deletion was made last but is delivered first. Comparing vectors instead of sets also
    // fixes the order within a call: a.txt before b.txt.
    EXPECT_EQ(fRecorder.fCalls[0].kind, VFileSystemNotifier::kFileDeleted);
    EXPECT_EQ(fRecorder.fCalls[0].paths, std::vector<std::string>{P("old.txt")});
    EXPECT_EQ(fRecorder.fCalls[1].kind, VFileSystemNotifier::kFileAdded);
    EXPECT_EQ(fRecorder.fCalls[1].paths, (std::vector<std::string>{P("a.txt"), P("b.txt")}));
}

TEST_F(FileSystemNotifierTest, RenameIsADeletionAndACreation)
{
    ASSERT_EQ(Watch(kAll), VE_OK);
    fs::rename(fRoot / "old.txt", fRoot / "sub" / "moved.txt");
    // The two halves have different kinds and so arrive in separate calls; waiting for just any
    // call could stop between them.
    ASSERT_TRUE(ExecuteUntil([&] {
        return !fRecorder.Paths(VFileSystemNotifier::kFileDeleted).empty() &&
               !fRecorder.Paths(VFileSystemNotifier::kFileAdded).empty();
    }));
    EXPECT_EQ(fRecorder.Paths(VFileSystemNotifier::kFileDeleted), std::set<std::string>{P("old.txt")});
    EXPECT_EQ(fRecorder.Paths(VFileSystemNotifier::kFileAdded), std::set<std::string>{P("sub/moved.txt")});
}

TEST_F(FileSystemNotifierTest, AWatchedFolderDeletedAndMadeAgainIsStillWatched)
{
    ASSERT_EQ(Watch(kAll), VE_OK);
    fs::remove_all(fRoot);
    // The contents are expected one by one, the subfolder with its slash. The watched folder
    // itself is not in the set, and the wait compares for equality, so a report of it would make
    // the test fail.
    const std::set<std::string> deleted{P("old.txt"), P("sub", true), P("sub/inner.txt")};
    ASSERT_TRUE(ExecuteUntil([&] { return fRecorder.Paths(VFileSystemNotifier::kFileDeleted) == deleted; }))
        << fRecorder.Paths(VFileSystemNotifier::kFileDeleted).size();
    fs::create_directories(fRoot);
    // The folder exists again for 200 ms before the file is made in it, and messages are executed
    // meanwhile.
    ExecuteFor(200);
    Touch(fRoot / "again.txt");
    ASSERT_TRUE(ExecuteUntil([&] { return fRecorder.Paths(VFileSystemNotifier::kFileAdded).count(P("again.txt")); }));
}

TEST_F(FileSystemNotifierTest, FilesInANewSubfolderAndABurstAreAllSeen)
{
    ASSERT_EQ(Watch(kAll, 100), VE_OK);
    std::set<std::string> expected;
    // Both levels are made in one go, so "deeper" and its first files may exist before the
    // notifier has dealt with "fresh".
    fs::create_directories(fRoot / "fresh" / "deeper");
    expected.insert(P("fresh", true));
    expected.insert(P("fresh/deeper", true));
    for (int i = 0; i < 1000; ++i) {
        // Even numbers go to the new subfolder and odd ones to the root: f0 becomes
        // fresh/deeper/f0 and f1 becomes ./f1. The normalizing below drops the "./" from the
        // expected path. With the two folders, 1002 paths are expected.
        const fs::path relative = fs::path(i % 2 == 0 ? "fresh/deeper" : ".") / ("f" + std::to_string(i));
        Touch(fRoot / relative);
        expected.insert(fs::path(P(relative)).lexically_normal().string());
    }
    // The wait accepts a surplus too, so that extra paths show up as a difference in the
    // comparison below and not as a timeout.
    ASSERT_TRUE(ExecuteUntil([&] {
        return fRecorder.Paths(VFileSystemNotifier::kFileAdded).size() >= expected.size();
    })) << fRecorder.Paths(VFileSystemNotifier::kFileAdded).size()
        << " of " << expected.size();
    ExecuteFor(200);
    EXPECT_EQ(fRecorder.Paths(VFileSystemNotifier::kFileAdded), expected);
    // Each was reported once.
    size_t reported = 0;
    // The set hides repeats, so the paths are added up over all calls: one path reported twice
    // would give 1003.
    for (const Call& call : fRecorder.fCalls)
        reported += call.kind == VFileSystemNotifier::kFileAdded ? call.paths.size() : 0;
    EXPECT_EQ(reported, expected.size());
}

TEST_F(FileSystemNotifierTest, WatchesAreKeptByExactPathAndHandler)
{
    ASSERT_EQ(Watch(kAll), VE_OK);
    // The same folder with the same handler is refused, while the same folder with another handler
    // is a watch of its own.
    EXPECT_EQ(fNotifier.StartWatchingForChanges(*fFolder, kAll, &fRecorder, 50), MakeVError(kSIGNATURE_VEMO, 659));
    Recorder other;
    EXPECT_EQ(fNotifier.StartWatchingForChanges(*fFolder, kAll, &other, 50), VE_OK);
    // A folder whose name differs only by case is another folder.
    fs::create_directories(fTemp.Path() / "Watched");
    VRefPtr<VFolder> upper(new VFolder(VString(((fTemp.Path() / "Watched").string() + "/").c_str()), FPS_POSIX));
    // The other folder is not watched yet, so stopping it must fail even though a watch exists for
    // the name in lower case.
    EXPECT_EQ(fNotifier.StopWatchingForChanges(*upper, &fRecorder), MakeVError(kSIGNATURE_VEMO, 650));
    EXPECT_EQ(fNotifier.StartWatchingForChanges(*upper, kAll, &fRecorder, 50), VE_OK);
    EXPECT_EQ(fNotifier.StopWatchingForChanges(*upper, &fRecorder), VE_OK);
    EXPECT_EQ(fNotifier.StopWatchingForChanges(*fFolder, &other), VE_OK);
    EXPECT_EQ(fNotifier.StopWatchingForChanges(*fFolder, &other), MakeVError(kSIGNATURE_VEMO, 650));
    EXPECT_EQ(VTask::GetLastError(), VE_OK);  // answered, not pushed
    // The remaining watch still reports; the stopped ones do not.
    Touch(fRoot / "late.txt");
    ASSERT_TRUE(ExecuteUntil([&] { return !fRecorder.fCalls.empty(); }));
    ExecuteFor(150);
    EXPECT_TRUE(other.fCalls.empty());
}

TEST_F(FileSystemNotifierTest, NothingArrivesOnceTheWatchStopped)
{
    ASSERT_EQ(Watch(kAll, 10), VE_OK);
    Touch(fRoot / "a.txt");
    // Whether or not the change's message is queued by now, it is delivered
    // to nobody once the watch stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The main task has executed no message since the file was made, so the recorder is still
    // empty here and anything queued would run in the next step.
    EXPECT_EQ(fNotifier.StopWatchingForChanges(*fFolder, &fRecorder), VE_OK);
    ExecuteFor(200);
    EXPECT_TRUE(fRecorder.fCalls.empty());

    // The same when the notifier itself is gone.
    Recorder other;
    {
        // The end of this block destroys the notifier with its watch still running; no stop is
        // called. The recorder is declared outside, so it can be checked afterwards.
        VFileSystemNotifier notifier;
        ASSERT_EQ(notifier.StartWatchingForChanges(*fFolder, kAll, &other, 10), VE_OK);
        Touch(fRoot / "b.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ExecuteFor(200);
    EXPECT_TRUE(other.fCalls.empty());
}

}  // namespace

}  // namespace vemo

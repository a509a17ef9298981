// The updater under faults: a copy that fails at a random file of a large
// bundle, the program killed at a random instant of the swap, a folder of
// the update it may not read, another file system, an install path that is
// a link, a full disk under the log, broken client information and broken
// update bundles. In every case the installed bundle survives whole, and a
// run reports success only when the new bundle is installed.

#include <dirent.h>

#include <random>
#include <thread>

#include "tests/support/OtherFileSystem.h"
#include "tests/updater/UpdaterFixture.h"

namespace vemo::test {
namespace {

class UpdaterFaults : public UpdaterTest {
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        fInstalled = fScratch.Path() / "Appli.app";
        fUpdate = fScratch.Path() / "update" / "Appli.app";
        fDataHome = fScratch.Path() / "data";
    }

    // Many runs over large trees: their folders go to memory when the
    // machine has a memory file system.
    ScratchFolder fScratch;
    std::mt19937 fRandom{std::random_device{}()};
};

TEST_F(UpdaterFaults, ACopyFailingAtAnyFileBringsTheInstalledBundleBack)
{
    constexpr int kFiles = 2000;
    constexpr int kRuns = 50;
    // The runs go in parallel, each worker on a pair of bundles of its own.
    constexpr int kWorkers = 5;
    struct Worker {
        fs::path installed, update, logs;
        std::vector<fs::path> files;
        std::string failure;
        unsigned seed = 0;
    };
    std::vector<Worker> workers(kWorkers);
    for (int i = 0; i < kWorkers; ++i) {
        Worker& worker = workers[static_cast<size_t>(i)];
        const fs::path folder = fScratch.Path() / ("worker" + std::to_string(i));
        worker.installed = folder / "Appli.app";
        worker.update = folder / "update" / "Appli.app";
        worker.logs = folder / "logs";
        worker.seed = fRandom();
        MakeAppliBundle(worker.installed, "old", kFiles);
        MakeAppliBundle(worker.update, "new", kFiles);
        for (const auto& entry : fs::recursive_directory_iterator(worker.update)) {
            if (entry.is_regular_file() && !entry.is_symlink())
                worker.files.push_back(entry.path());
        }
        ASSERT_GE(worker.files.size(), static_cast<size_t>(kFiles));
    }
    const TreeSnapshot before = Snapshot(workers[0].installed);

    RunOptions options = Options();
    // Writing more than this fails: the one large file of each run is where
    // the copy breaks.
    options.fileSizeLimit = 16 * 1024;
    const std::string large(64 * 1024, 'X');
    std::vector<std::thread> threads;
    for (Worker& worker : workers) {
        threads.emplace_back([&worker, &before, &options, &large] {
            std::mt19937 random(worker.seed);
            std::uniform_int_distribution<size_t> pick(0, worker.files.size() - 1);
            for (int run = 0; run < kRuns / kWorkers && worker.failure.empty(); ++run) {
                const fs::path& victim = worker.files[pick(random)];
                const std::string kept = ReadWholeFile(victim);
                WriteWholeFile(victim, large);
                const RunResult result = RunProgram({"--silent", "--log-dir=" + worker.logs.string(),
                                                     worker.installed.string(), worker.update.string()},
                                                    options);
                WriteWholeFile(victim, kept);
                const std::string difference = Difference(before, Snapshot(worker.installed));
                if (result.status != 2 || !difference.empty() ||
                    fs::exists(worker.installed.parent_path() / "Appli_old0001.app")) {
                    worker.failure = victim.string() + ": status " + std::to_string(result.status) + ", " + difference;
                }
                // Nothing but the bundle, its update and the logs remain beside it.
                size_t items = 0;
                for ([[maybe_unused]] const auto& entry : fs::directory_iterator(worker.installed.parent_path()))
                    ++items;
                if (worker.failure.empty() && items != 3)
                    worker.failure = victim.string() + ": " + std::to_string(items) + " items beside the bundle";
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const Worker& worker : workers)
        EXPECT_EQ(worker.failure, "");
}

TEST_F(UpdaterFaults, AKillDuringTheSwapNeverLeavesAPartialBundle)
{
    // Small enough to be made again for each run, large enough for a swap
    // that takes a while.
    constexpr int kFiles = 600;
    constexpr int kRuns = 60;
    MakeAppliBundle(fInstalled, "old", kFiles);
    MakeAppliBundle(fUpdate, "new", kFiles);
    const TreeSnapshot before = Snapshot(fInstalled);
    const TreeSnapshot update = Snapshot(fUpdate);
    const fs::path backup = fScratch.Path() / "Appli_old0001.app";
    const std::vector<std::string> arguments = {"--silent", fInstalled.string(), fUpdate.string()};

    // A whole run, and a run that only starts and stops, to aim the kills
    // at the time in between.
    const RunResult whole = RunProgram(arguments, Options());
    ASSERT_EQ(whole.status, 0) << whole.err;
    const RunResult startAndStop = RunProgram({"--version"}, Options());
    const int span = std::max(1, static_cast<int>(whole.seconds * 1000));
    const int start = std::min(span - 1, static_cast<int>(startAndStop.seconds * 1000 / 2));
    std::uniform_int_distribution<int> instant(start, span);

    int seenOld = 0, seenNew = 0, seenNothing = 0;
    for (int run = 0; run < kRuns; ++run) {
        // What a killed run left beside the bundle stays: the next run
        // clears it itself.
        fs::remove_all(fInstalled);
        fs::remove_all(backup);
        fs::remove_all(fDataHome);
        MakeAppliBundle(fInstalled, "old", kFiles);

        RunOptions options = Options();
        options.killAfterMilliseconds = instant(fRandom);
        RunProgram(arguments, options);

        const std::string when = "killed after " + std::to_string(*options.killAfterMilliseconds) + " ms";
        const TreeSnapshot installed = Snapshot(fInstalled);
        if (fs::exists(fInstalled)) {
            const bool isOld = installed == before;
            const bool isNew = installed == update;
            ASSERT_TRUE(isOld || isNew) << when << ": " << Difference(update, installed);
            seenOld += isOld;
            seenNew += isNew;
        } else {
            ASSERT_EQ(Difference(before, Snapshot(backup)), "") << when;
            ++seenNothing;
        }
    }
    std::printf("kills: %d old, %d new, %d backup only\n", seenOld, seenNew, seenNothing);
    // The install path is empty only between two renames.
    EXPECT_LE(seenNothing, 1);

    // A whole run after the kills leaves nothing of theirs beside the bundle.
    fs::remove_all(fInstalled);
    fs::remove_all(backup);
    MakeAppliBundle(fInstalled, "old", kFiles);
    const RunResult last = RunProgram(arguments, Options());
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(Difference(update, Snapshot(fInstalled)), "");
    for (const auto& entry : fs::directory_iterator(fScratch.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Appli.app" || name == "update" || name == "data") << name;
    }
}

// The number of regular files below a folder (0 without one).
size_t CountFiles(const fs::path& root)
{
    size_t count = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file(error))
            ++count;
    }
    return count;
}

TEST_F(UpdaterFaults, AKillHalfWayThroughTheCopyKeepsTheInstalledBundle)
{
    constexpr int kFiles = 4000;
    MakeAppliBundle(fInstalled, "old", 10);
    MakeAppliBundle(fUpdate, "new", kFiles);
    const TreeSnapshot before = Snapshot(fInstalled);
    const TreeSnapshot update = Snapshot(fUpdate);
    const std::vector<std::string> arguments = {"--silent", fInstalled.string(), fUpdate.string()};
    const fs::path staging = fScratch.Path() / ".Appli.app.vmo-update";

    RunOptions options = Options();
    options.killWhen = [&](pid_t) { return CountFiles(staging) >= kFiles / 2; };
    const RunResult killed = RunProgram(arguments, options);
    ASSERT_EQ(killed.status, 128 + SIGKILL) << "the run ended before half of the copy";
    // The installed bundle is where it was, whole, with no backup beside it.
    EXPECT_EQ(Difference(before, Snapshot(fInstalled)), "");
    EXPECT_FALSE(fs::exists(fScratch.Path() / "Appli_old0001.app"));
    EXPECT_TRUE(fs::exists(staging));

    // The next run clears the half copy and updates.
    const RunResult again = RunProgram(arguments, Options());
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Difference(update, Snapshot(fInstalled)), "");
    EXPECT_EQ(Difference(before, Snapshot(Trashed("Appli_old0001.app"))), "");
    EXPECT_FALSE(fs::exists(staging));
}

// The end-to-end cases that need nothing of the scratch folder.
class UpdaterEdges : public UpdaterTest {
protected:
    std::vector<std::string> Run(const std::vector<std::string>& extra, const RunOptions& options, RunResult& result)
    {
        std::error_code ignored;
        fs::remove_all(fLogs, ignored);
        std::vector<std::string> arguments = {"--silent", "--log-dir=" + fLogs.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        result = RunProgram(arguments, options);
        return Messages(LogLines(fLogs));
    }
};

// The error dump's line for an updater error.
std::string UpotLine(int number)
{
    return ".*Error code: " + std::to_string(number) + " \\(UPOT\\).*";
}

TEST_F(UpdaterEdges, AFolderOfTheUpdateThatCannotBeReadFailsAndRollsBack)
{
    // The whole run as a user whom the update's folder refuses a listing.
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    WriteWholeFile(fUpdate / "Contents" / "Resources" / "Sealed" / "secret.txt", "s");
    fs::permissions(fTemp.Path(), fs::perms(0777));
    for (auto it = fs::recursive_directory_iterator(fTemp.Path()); it != fs::recursive_directory_iterator(); ++it)
        ::lchown(it->path().c_str(), kUnprivilegedUser, kUnprivilegedGroup);
    fs::permissions(fUpdate / "Contents" / "Resources" / "Sealed", fs::perms(0300));
    const TreeSnapshot before = Snapshot(fInstalled);

    RunOptions options = Options();
    options.unprivileged = true;
    RunResult result;
    const std::vector<std::string> messages = Run({fInstalled.string(), fUpdate.string()}, options, result);
    fs::permissions(fUpdate / "Contents" / "Resources" / "Sealed", fs::perms(0700));
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(Difference(before, Snapshot(fInstalled)), "");
    EXPECT_EQ(NamesIn(fTemp.Path()), (std::vector<std::string>{"Appli.app", "logs", "update"}));
    EXPECT_FALSE(fs::exists(fRecord));
    // Newest first: the install failure, then the copy's.
    EXPECT_EQ(MissingInOrder(messages,
                             {"Rolling back up-to-date application install", "Up-to-date application install failed",
                              UpotLine(100), UpotLine(13), "Update failed - .+"}),
              "");
}

// The trashed item whose info file records `recorded`, in the trash folder;
// empty when there is none.
fs::path TrashedFrom(const fs::path& trash, const std::string& recorded)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(trash / "info", error)) {
        if (ReadWholeFile(entry.path()).find("\nPath=" + recorded + "\n") != std::string::npos)
            return trash / "files" / entry.path().stem();
    }
    return fs::path();
}

TEST_F(UpdaterEdges, TheBackupOfABundleOnAnotherFileSystemGoesToThatFileSystemsTrash)
{
    OtherFileSystem other;
    if (other.Path().empty())
        GTEST_SKIP() << other.Reason();
    const fs::path apps = other.Path() / ("apps-" + std::to_string(::getpid()));
    fInstalled = apps / "Appli.app";
    fUpdate = apps / "update" / "Appli.app";
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot before = Snapshot(fInstalled);
    const TreeSnapshot update = Snapshot(fUpdate);

    RunResult result;
    const std::vector<std::string> messages = Run({fInstalled.string(), fUpdate.string()}, Options(), result);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Difference(update, Snapshot(fInstalled)), "");
    EXPECT_FALSE(fs::exists(apps / "Appli_old0001.app"));
    const fs::path top = other.Mounted() ? other.Path() : fs::path("/dev/shm");
    const fs::path trash = top / (".Trash-" + std::to_string(::geteuid()));
    const fs::path trashed = TrashedFrom(trash, fs::relative(fs::canonical(apps) / "Appli_old0001.app", top).string());
    ASSERT_FALSE(trashed.empty());
    EXPECT_EQ(Difference(before, Snapshot(trashed)), "");
    EXPECT_EQ(MissingInOrder(messages, {"Up-to-date application restarted", "Update successful - .+"}), "");
    std::error_code ignored;
    fs::remove_all(apps, ignored);
    fs::remove_all(trashed, ignored);
    fs::remove(trash / "info" / (trashed.filename().string() + ".trashinfo"), ignored);
}

TEST_F(UpdaterEdges, AnInstallPathThatIsALinkIsUpdated)
{
    // The application's path leads to the version it runs.
    const fs::path version = fTemp.Path() / "versions" / "Appli-1.0.app";
    MakeAppliBundle(version, "old");
    fs::create_directory_symlink("versions/Appli-1.0.app", fInstalled);
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot before = Snapshot(version);
    const TreeSnapshot update = Snapshot(fUpdate);

    RunResult result;
    Run({fInstalled.string(), fUpdate.string()}, Options(), result);
    EXPECT_EQ(result.status, 0) << result.err;
    // The path now holds the new bundle itself; the version it led to is
    // untouched, and the link went to the Trash as the backup.
    EXPECT_FALSE(fs::is_symlink(fInstalled));
    EXPECT_EQ(Difference(update, Snapshot(fInstalled)), "");
    EXPECT_EQ(Difference(before, Snapshot(version)), "");
    EXPECT_TRUE(fs::is_symlink(Trashed("Appli_old0001.app")));
    EXPECT_EQ(RelaunchArguments(), (std::vector<std::string>{"detached"}));
}

TEST_F(UpdaterEdges, ACutClientInformationFileChangesNothing)
{
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new", 6, 0644);
    const TreeSnapshot before = Snapshot(fInstalled);
    const TreeSnapshot update = Snapshot(fUpdate);
    const fs::path info = fTemp.Path() / "client.json";
    WriteWholeFile(info, R"({"ServerPlatform":"x","BuildIPAdress":"10.0.0.5","BuildIPPort":"19)");

    RunResult result;
    const std::vector<std::string> messages =
        Run({"--client-info=" + info.string(), fInstalled.string(), fUpdate.string()}, Options(), result);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Difference(update, Snapshot(fUpdate)), "");
    EXPECT_EQ(Difference(before, Snapshot(fInstalled)), "");
    EXPECT_FALSE(fs::exists(fRecord));
    // The client-information error comes after the JSON layer's.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(MissingInOrder(messages, {UpotLine(41), ".*Error code: .+", "Update failed - .+"}), "");
    EXPECT_EQ(std::find(messages.begin(), messages.end(), "Waiting for external process to quit"), messages.end());
}

TEST_F(UpdaterEdges, AFullDiskUnderTheLogDoesNotFailTheUpdate)
{
    OtherFileSystem full("64k", true);
    if (full.Path().empty())
        GTEST_SKIP() << full.Reason();
    // Nothing more can be written there.
    std::error_code ignored;
    fs::create_directories(full.Path() / "logs");
    {
        std::ofstream filler(full.Path() / "filler", std::ios::binary);
        const std::string block(4096, 'F');
        for (int i = 0; i < 64 && filler; ++i)
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    MakeAppliBundle(fInstalled, "old");
    MakeAppliBundle(fUpdate, "new");
    const TreeSnapshot update = Snapshot(fUpdate);
    const RunResult result =
        RunProgram({"--log-dir=" + (full.Path() / "logs").string(), fInstalled.string(), fUpdate.string()}, Options());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Difference(update, Snapshot(fInstalled)), "");
    EXPECT_EQ(RelaunchArguments(), (std::vector<std::string>{"detached"}));
    EXPECT_EQ(result.err.find("Alert: "), std::string::npos) << result.err;
}

TEST_F(UpdaterEdges, ABrokenUpdateIsRefusedBeforeAnythingIsTouched)
{
    struct Row {
        const char* name;
        std::function<void(const fs::path&)> spoil;
    } rows[] = {
        {"no Info.plist", [](const fs::path& bundle) { fs::remove(bundle / "Contents" / "Info.plist"); }},
        {"an executable named but absent",
         [](const fs::path& bundle) { fs::remove(bundle / "Contents" / "MacOS" / kExecutableName); }},
        {"no executable named",
         [](const fs::path& bundle) { WriteWholeFile(bundle / "Contents" / "Info.plist", InfoPlist("")); }},
        {"an Info.plist that is no property list",
         [](const fs::path& bundle) { WriteWholeFile(bundle / "Contents" / "Info.plist", "{ not a plist"); }},
    };
    for (const Row& row : rows) {
        fs::remove_all(fInstalled);
        fs::remove_all(fUpdate);
        fs::remove_all(fDataHome);
        MakeAppliBundle(fInstalled, "old");
        MakeAppliBundle(fUpdate, "new");
        row.spoil(fUpdate);
        const TreeSnapshot before = Snapshot(fInstalled);
        RunResult result;
        const std::vector<std::string> messages = Run({fInstalled.string(), fUpdate.string()}, Options(), result);
        EXPECT_EQ(result.status, 2) << row.name;
        EXPECT_EQ(Difference(before, Snapshot(fInstalled)), "") << row.name;
        EXPECT_EQ(NamesIn(fTemp.Path()), (std::vector<std::string>{"Appli.app", "logs", "update"})) << row.name;
        EXPECT_FALSE(fs::exists(fDataHome)) << row.name;
        EXPECT_FALSE(fs::exists(fRecord)) << row.name;
        EXPECT_EQ(MissingInOrder(messages, {UpotLine(2), "Update failed - .+"}), "") << row.name;
        EXPECT_EQ(std::find(messages.begin(), messages.end(), "Waiting for external process to quit"), messages.end())
            << row.name;
    }
}

}  // namespace
}  // namespace vemo::test

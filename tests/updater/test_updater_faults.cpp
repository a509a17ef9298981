// The updater under faults: a copy that fails at a random file of a large
// bundle, and the program killed at a random instant of the swap. In every
// case the installed bundle survives whole.

#include <random>
#include <thread>

#include "tests/updater/UpdaterFixture.h"

namespace vemo::test {
namespace {

// Many runs over large trees: their folders go to memory when the machine
// has a memory file system.
fs::path ScratchBase()
{
    std::error_code error;
    if (fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (ScratchBase() / "vemo-updater-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            fPath = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!fPath.empty())
            fs::remove_all(fPath, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& Path() const { return fPath; }

private:
    fs::path fPath;
};

class UpdaterFaults : public UpdaterTest {
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        ASSERT_FALSE(fScratch.Path().empty());
        fInstalled = fScratch.Path() / "Appli.app";
        fUpdate = fScratch.Path() / "update" / "Appli.app";
        fDataHome = fScratch.Path() / "data";
    }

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
        MakeBundle(worker.installed, "old", kFiles);
        MakeBundle(worker.update, "new", kFiles);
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
                const std::string kept = ReadFile(victim);
                WriteFile(victim, large);
                const RunResult result = RunProgram(
                    {"--silent", "--log-dir=" + worker.logs.string(), worker.installed.string(), worker.update.string()},
                    options);
                WriteFile(victim, kept);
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
    constexpr int kRuns = 30;
    MakeBundle(fInstalled, "old", kFiles);
    MakeBundle(fUpdate, "new", kFiles);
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
        fs::remove_all(fInstalled);
        fs::remove_all(backup);
        fs::remove_all(fDataHome);
        for (const auto& entry : fs::directory_iterator(fScratch.Path())) {
            if (entry.path().filename().string().rfind(".Appli.app.", 0) == 0)
                fs::remove_all(entry.path());
        }
        MakeBundle(fInstalled, "old", kFiles);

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
}

}  // namespace
}  // namespace vemo::test

// The whole update of a bundle of 2,000 files and 300 MiB by the built
// updater (rename to the backup, the copy into place, the relaunch, the
// backup to the Trash) against "cp -a" of the same tree, in the same run.
// Each iteration puts the installed bundle back and empties the Trash
// outside the timing; the ratio of the mean times is printed at the end.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/RunRecorder.h"
#include "tests/support/FileContent.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestBundle.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFiles = 2000;
constexpr size_t kTotalBytes = size_t{300} << 20;

struct Trees {
    vemo::test::TempFolder temp;
    fs::path root = temp.Path();
    fs::path update = root / "update/App.app";        // the up-to-date bundle
    fs::path installed = root / "installed/App.app";  // the bundle the updater replaces
    fs::path app = root / "App";                      // the bundles' executable
    Trees()
    {
        vemo::test::WriteWholeFile(app, "#!/bin/sh\nexit 0\n");
        fs::permissions(app, fs::perms(0755));
        MakeApp(update);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + 7);
        // Three large files carry most of the bytes; the rest are small.
        const size_t largeBytes = 90u << 20;
        fs::create_directories(update / "Contents/Frameworks");
        for (int i = 0; i < 3; ++i) {
            std::ofstream out(update / "Contents/Frameworks" / ("lib" + std::to_string(i) + ".so"), std::ios::binary);
            for (size_t done = 0; done < largeBytes; done += block.size())
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        const size_t smallBytes = (kTotalBytes - 3 * largeBytes) / (kFiles - 5);
        for (size_t i = 0; i < kFiles - 5; ++i) {
            const fs::path folder =
                update / "Contents/Resources" / ("group" + std::to_string(i % 40)) / ("sub" + std::to_string(i % 7));
            fs::create_directories(folder);
            std::ofstream out(folder / ("item" + std::to_string(i) + ".dat"), std::ios::binary);
            out.write(block.data(), static_cast<std::streamsize>(smallBytes));
        }
        fs::create_symlink("Frameworks/lib0.so", update / "Contents/current.so");
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    }
    // A bundle whose executable is the script App.
    void MakeApp(const fs::path& bundle) const
    {
        vemo::test::MakeBundle(bundle, vemo::test::PlistString("CFBundleExecutable", "App"), "App", app);
    }
    // An installed bundle to replace, and an empty Trash.
    void Reset() const
    {
        std::error_code ignored;
        fs::remove_all(installed, ignored);
        fs::remove_all(root / "data", ignored);
        fs::remove_all(root / "copy", ignored);
        MakeApp(installed);
        ::sync();
    }
};

Trees& Source()
{
    static Trees trees;
    return trees;
}

void BM_updater_WholeUpdate(benchmark::State& state)
{
    const Trees& trees = Source();
    const std::string command = std::string(VEMO_UPDATER_PROGRAM) + " --silent '" + trees.installed.string() + "' '" +
                                trees.update.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        trees.Reset();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("update failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTotalBytes));
}

void BM_cp_a_WholeTree(benchmark::State& state)
{
    const Trees& trees = Source();
    const std::string command = "cp -a '" + trees.update.string() + "' '" + (trees.root / "copy").string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        trees.Reset();
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTotalBytes));
}

// Interleaved so that both see the same state of the page cache.
BENCHMARK(BM_updater_WholeUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_cp_a_WholeTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_updater_WholeUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_cp_a_WholeTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return vemo::bench::RunAndPrintRatios(argc, argv, {{"BM_updater_WholeUpdate", "BM_cp_a_WholeTree"}},
                                          vemo::bench::RatioOf::kMeans);
}

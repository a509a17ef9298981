// Copying a bundle-shaped folder tree: VFolder::CopyTo replacing an existing
// copy (the updater's bundle swap) against "cp -a" on the same tree in the
// same run. The tree holds 2,000 files in nested folders, 300 MiB in all:
// a few large files and many small ones, with links. Each iteration removes
// the copy it made.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFolder.h"
#include "toolbox/foundation/VString.h"

namespace {

namespace fs = std::filesystem;
using vemo::FPS_POSIX;
using vemo::VFolder;
using vemo::VString;

constexpr size_t kFiles = 2000;
constexpr size_t kTotalBytes = size_t{300} << 20;

struct Bundle {
    vemo::test::TempFolder temp;
    fs::path root = temp.Path();
    fs::path app = root / "App.app";
    Bundle()
    {
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + 7);
        // Three large files carry most of the bytes; the rest are small.
        const size_t largeBytes = 90u << 20;
        for (int i = 0; i < 3; ++i) {
            fs::create_directories(app / "Contents/Frameworks");
            std::ofstream out(app / "Contents/Frameworks" / ("lib" + std::to_string(i) + ".so"), std::ios::binary);
            for (size_t done = 0; done < largeBytes; done += block.size())
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        const size_t smallBytes = (kTotalBytes - 3 * largeBytes) / (kFiles - 3);
        for (size_t i = 0; i < kFiles - 3; ++i) {
            const fs::path folder =
                app / "Contents/Resources" / ("group" + std::to_string(i % 40)) / ("sub" + std::to_string(i % 7));
            fs::create_directories(folder);
            std::ofstream out(folder / ("item" + std::to_string(i) + ".dat"), std::ios::binary);
            out.write(block.data(), static_cast<std::streamsize>(smallBytes));
        }
        fs::create_symlink("Frameworks/lib0.so", app / "Contents/current.so");
    }
};

Bundle& Source()
{
    static Bundle bundle;
    return bundle;
}

void BM_VFolder_CopyBundle(benchmark::State& state)
{
    const Bundle& bundle = Source();
    VFolder* source = new VFolder(VString((bundle.app.string() + "/").c_str()), FPS_POSIX);
    fs::create_directories(bundle.root / "dest");
    VFolder* dest = new VFolder(VString(((bundle.root / "dest").string() + "/").c_str()), FPS_POSIX);
    for (auto _ : state) {
        if (source->CopyTo(*dest, nullptr, vemo::kFileOptionReplace) != 0)
            state.SkipWithError("copy failed");
        state.PauseTiming();
        fs::remove_all(bundle.root / "dest/App.app");
        ::sync();
        state.ResumeTiming();
    }
    dest->Release();
    source->Release();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTotalBytes));
}

void BM_cp_a_CopyBundle(benchmark::State& state)
{
    const Bundle& bundle = Source();
    fs::create_directories(bundle.root / "dest");
    const std::string command = "cp -a " + bundle.app.string() + " " + (bundle.root / "dest/App.app").string();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
        state.PauseTiming();
        fs::remove_all(bundle.root / "dest/App.app");
        ::sync();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTotalBytes));
}

// Interleaved so that both see the same state of the page cache.
BENCHMARK(BM_VFolder_CopyBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_cp_a_CopyBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VFolder_CopyBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_cp_a_CopyBundle)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

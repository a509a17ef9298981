// Copying files: VFile::CopyTo against the cp command on the same data, a
// 1 GiB file and a folder of 10,000 small files (copied one by one by the
// toolbox, by one cp -r). Each iteration removes the copies it made.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "toolbox/files/VFile.h"
#include "toolbox/files/VFilePath.h"
#include "toolbox/foundation/VString.h"

namespace {

namespace fs = std::filesystem;
using vemo::FPS_POSIX;
using vemo::VFile;
using vemo::VFilePath;
using vemo::VString;

// Times two workloads, each copied once through VFile::CopyTo and once by a cp process started
// with std::system. The first benchmark to call Source() builds the data before its timed loop,
// and the others reuse it. Every copy goes to a fixed name under the same root and is deleted with
// the timer paused, so the next iteration, or the peer case using that name, starts without a
// target.
constexpr size_t kSmallFiles = 10000;

// The source data, made once for the run in the system's temporary folder.
struct Data {
    // Must stay declared before root: members are initialised in declaration order, and root reads
    // temp.Path().
    vemo::test::TempFolder temp;
    fs::path root = temp.Path();
    fs::path large;
    fs::path small;
    Data()
    {
        fs::create_directories(root / "small");
        large = root / "large.bin";
        std::vector<char> block(1 << 20);
        // Only the low byte is kept, so the pattern repeats every 256 bytes: 7, 138, then 269 -
        // 256 = 13.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 131 + 7);
        std::ofstream out(large, std::ios::binary);
        // 1024 blocks of 1 MiB give the 1 << 30 bytes that both large-file cases report per
        // iteration; change them together.
        for (int i = 0; i < 1024; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        small = root / "small";
        for (size_t i = 0; i < kSmallFiles; ++i) {
            std::string name = std::to_string(i);
            name.append(".txt");
            // The temporary stream closes at the end of the statement, so these files are never
            // open together.
            std::ofstream(small / name) << "small file " << i << '\n';
        }
    }
};

Data& Source()
{
    static Data data;
    return data;
}

VFilePath PathOf(const fs::path& path, bool folder = false)
{
    // A folder target gets a trailing '/', so "/t/small-copy" becomes "/t/small-copy/". The large
    // copy's target names the file itself and goes without.
    return VFilePath(VString((path.string() + (folder ? "/" : "")).c_str()), FPS_POSIX);
}

void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        std::abort();
}

void BM_VFile_CopyLargeFile(benchmark::State& state)
{
    const Data& data = Source();
    VFile* file = new VFile(PathOf(data.large));
    const VFilePath target = PathOf(data.root / "large-copy.bin");
    for (auto _ : state) {
        if (file->CopyTo(target, nullptr, 0) != 0)
            state.SkipWithError("copy failed");
        state.PauseTiming();
        fs::remove(data.root / "large-copy.bin");
        state.ResumeTiming();
    }
    file->Release();
    state.SetBytesProcessed(state.iterations() * (int64_t{1} << 30));
}

void BM_cp_CopyLargeFile(benchmark::State& state)
{
    const Data& data = Source();
    const std::string command = "cp " + data.large.string() + " " + (data.root / "large-copy.bin").string();
    for (auto _ : state) {
        Run(command);
        state.PauseTiming();
        fs::remove(data.root / "large-copy.bin");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t{1} << 30));
}

void BM_VFile_CopySmallFiles(benchmark::State& state)
{
    const Data& data = Source();
    std::vector<VFile*> files;
    // Listing the folder and making the VFile objects happens off the clock, whereas cp -r lists
    // the folder within its timed run.
    for (const auto& entry : fs::directory_iterator(data.small))
        files.push_back(new VFile(PathOf(entry.path())));
    const fs::path copies = data.root / "small-copy";
    const VFilePath target = PathOf(copies, true);
    for (auto _ : state) {
        // Timed on purpose, as cp -r also has to create its destination folder.
        fs::create_directory(copies);
        for (VFile* file : files) {
            if (file->CopyTo(target, nullptr, 0) != 0)
                state.SkipWithError("copy failed");
        }
        state.PauseTiming();
        fs::remove_all(copies);
        state.ResumeTiming();
    }
    for (VFile* file : files)
        file->Release();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSmallFiles));
}

void BM_cp_CopySmallFiles(benchmark::State& state)
{
    const Data& data = Source();
    const fs::path copies = data.root / "small-copy";
    // cp -r makes small-copy itself only while that name is absent; if it existed, the files would
    // land in small-copy/small. The removal after each run is therefore needed.
    const std::string command = "cp -r " + data.small.string() + " " + copies.string();
    for (auto _ : state) {
        Run(command);
        state.PauseTiming();
        fs::remove_all(copies);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSmallFiles));
}

// Wall-clock time is needed because cp works in a child process, whose CPU time is not counted for
// this one.
BENCHMARK(BM_VFile_CopyLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cp_CopyLargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VFile_CopySmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_cp_CopySmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
